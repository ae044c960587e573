/*
 * Checks text measurement and the widgets built on it: line height, wrapping, height limits and
 * caching in TextLayout, then a label's sizeToFit and the position of a text view's caret.
 * Measured sizes are whole lines tall and as wide as the widest line. The widget tests compare
 * against the same measurements rather than fixed numbers.
 */
#include "UiTestSupport.h"

#include <cmath>

#include "kit/render/TextLayout.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"

namespace kit::test {

TEST(TextLayoutTest, MeasuresLikeLineFragmentLayout)
{
    const Font font = Font::systemFont(18);
    const double line = TextLayout::lineHeight(font);
    ASSERT_GT(line, 18);
    EXPECT_NE(line, std::round(line)) << "metrics are not rounded";

    const std::string sentence = "春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。";
    Size one = TextLayout::measure("春眠", font, { 1000, 10000 });
    EXPECT_DOUBLE_EQ(one.height, line);
    // Two characters at 18 points each: 2 x 18 = 36.
    EXPECT_NEAR(one.width, 36, 0.5) << "two full-width characters at 18 points";

    struct Case {
        const char* name;
        std::string text;
        Size max;
        int lines;
    };
    // A maximum height of 2.5 lines keeps only 2 whole lines, and a height of 1 still gives one
    // line.
    const Case cases[] = {
        { "fits on one line", sentence, { 1000, 10000 }, 1 },
        { "wraps at the width", sentence, { 100, 10000 }, 5 },
        { "line breaks count", "一\n二\n三", { 1000, 10000 }, 3 },
        { "only whole lines that fit the height", sentence, { 100, line * 2.5 }, 2 },
        { "at least one line", sentence, { 100, 1 }, 1 },
        // A size without a limit (MAXFLOAT points) is more than Pango's units hold.
        { "no limit", sentence + "\n" + sentence, { 3.40282347e+38, 3.40282347e+38 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Size size = TextLayout::measure(c.text, font, c.max);
        EXPECT_NEAR(size.height, line * c.lines, 1e-6);
        EXPECT_LE(size.width, c.max.width);
    }
    EXPECT_EQ(TextLayout::measure("", font, { 100, 100 }), (Size { 0, 0 }));
    Size wrapped = TextLayout::measure(sentence, font, { 100, 10000 });
    EXPECT_LT(wrapped.width, 100) << "the width is the widest line's, not the box's";
}

TEST(TextLayoutTest, RepeatedMeasurementComesFromTheCache)
{
    TextLayout::clearCache();
    // Measures once so the identical second call can come from the cache; an unchanged size shows
    // no entry was added.
    TextLayout::measure("缓存", Font::systemFont(13), { 200, 200 });
    size_t entries = TextLayout::cacheSize();
    Size again = TextLayout::measure("缓存", Font::systemFont(13), { 200, 200 });
    EXPECT_EQ(TextLayout::cacheSize(), entries);
    EXPECT_GT(again.width, 0);
}

using LabelTest = UiTest;

TEST_F(LabelTest, SizeToFitUsesTheMeasuredTextRoundedUpToPixels)
{
    auto label = make<Label>(Rect { 10, 10, 120, 20 });
    label->setFont(Font::systemFont(13));
    label->setText("这是一段需要换行显示的读后感文字");

    label->sizeToFit();
    Size single = TextLayout::measureLines(label->text(), label->font(), {}, 1, LineBreakMode::WordWrap);
    // The label's size is rounded up to half points: a width of 101.3 becomes ceil(202.6) / 2 =
    // 101.5.
    EXPECT_EQ(label->frame().width(), std::ceil(single.width * 2) / 2) << "one line: the full width, however wide the label was";
    EXPECT_EQ(label->frame().origin, (Point { 10, 10 }));

    label->setFrame({ 10, 10, 120, 20 });
    // Zero lines means no limit, so the text wraps at the 120-point width.
    label->setNumberOfLines(0);
    label->sizeToFit();
    Size wrapped = TextLayout::measure(label->text(), label->font(), { 120, 0 });
    EXPECT_EQ(label->frame().height(), std::ceil(wrapped.height * 2) / 2);
    EXPECT_GT(label->frame().height(), TextLayout::lineHeight(label->font()) * 1.5) << "wraps at its width";
    EXPECT_LE(label->frame().width(), 120);
}

}

namespace kit::test {

using TextViewTest = UiTest;

TEST_F(TextViewTest, CaretStandsAfterTheLastCharacter)
{
    const Font font = Font::systemFont(17);
    const double line = TextLayout::lineHeight(font);
    auto editor = make<TextView>(Rect { 20, 100, 256, 189 });
    editor->setFont(font);
    window->addSubview(editor);
    ASSERT_TRUE(editor->becomeFirstResponder());
    // The text area is inset 5 points on the left and right, and the first line starts 8 points
    // down.
    const double textWidth = 256 - 2 * 5;
    auto width = [&](const std::string& text) { return TextLayout::measure(text, font, { 10000, 10000 }).width; };

    struct Case {
        const char* name;
        std::string text;
        double x;
        int line;
    };
    const std::string wrapped = "春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。";
    Size wrappedSize = TextLayout::measure(wrapped, font, { textWidth, 10000 });
    int wrappedLines = int(std::lround(wrappedSize.height / line));
    ASSERT_GE(wrappedLines, 2);
    // An x of -1 marks the wrapped case, where the only check is that the caret stops short of the
    // widest line's end; after a trailing line break the caret starts the next, empty line at x 0.
    const Case cases[] = {
        { "empty", "", 0, 0 },
        { "one line", "好", width("好"), 0 },
        { "three lines, the last one short", "今天读了静夜思和春晓\n好\n读得很开心", width("读得很开心"), 2 },
        { "after a line break", "第一行\n", 0, 1 },
        { "wrapped", wrapped, -1, wrappedLines - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(c.text);
        Rect caret = editor->caretRect();
        // The caret is within 3 points of its line's top and ends before the next line begins.
        EXPECT_NEAR(caret.minY(), 8 + line * c.line, 3);
        EXPECT_LT(caret.maxY(), 8 + line * (c.line + 1));
        if (c.x >= 0)
            EXPECT_NEAR(caret.minX(), 5 + c.x, 0.5);
        else
            EXPECT_LT(caret.minX(), 5 + wrappedSize.width - 1) << "not at the widest line's end";
    }
}

}
