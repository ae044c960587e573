/*
 * Tests layoutViolations, the checker the screen layout tests use, on small hand-built view trees.
 * Each tree breaks one invariant or none: a view outside its parent, texts over each other, or a
 * text cut. Each case builds on a white 320x568 root in a key window. Findings are compared in
 * order, each by its expected prefix, since the finding text may go on past it. A second test
 * checks that an allowance removes only the findings of its own kind whose subject matches its
 * pattern.
 */
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/Make.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "support/LayoutInvariants.h"

using kit::Rect;
using tamsola::test::LayoutAllowance;
using Kind = tamsola::test::LayoutAllowance::Kind;

namespace {

// Sets FONTCONFIG_FILE while the file loads, before any test runs; the 0 keeps any value already
// in the environment. The widths and line counts in the expected findings depend on the font.
const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

// The background defaults to clear, and a clear view does not hide the text beneath it.
std::shared_ptr<kit::View> box(Rect frame, kit::Color background = kit::Color::clear())
{
    auto view = kit::make<kit::View>(frame);
    view->setBackgroundColor(background);
    return view;
}

// With 15-point glyphs, ten characters measure 150 points, which is the figure the text-cut
// finding below reports.
std::shared_ptr<kit::Label> label(Rect frame, const std::string& text, kit::TextAlignment alignment = kit::TextAlignment::Left)
{
    auto view = kit::make<kit::Label>(frame);
    view->setText(text);
    view->setFont(kit::Font::systemFont(15));
    view->setTextAlignment(alignment);
    return view;
}

// A small view tree on a 320x568 window and the findings it must give.
struct Case {
    const char* name;
    std::function<void(kit::View& root)> build;
    std::vector<std::string> findings;
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case cases[] = {
    { "ChildInside", [](kit::View& root) { root.addSubview(box({ 10, 10, 100, 40 })); }, {} },
    { "ChildPastTheRightEdge",
        [](kit::View& root) {
            auto parent = box({ 10, 10, 100, 40 });
            // The child's right edge is at 110 in a 100-wide parent, so it is reported.
            parent->addSubview(box({ 60, 0, 50, 40 }, kit::Color::black()));
            root.addSubview(parent);
        },
        { "outside its parent: View in View: frame (60, 0, 50, 40) outside the bounds (0, 0, 100, 40)" } },
    { "ChildPastAClippingParent",
        [](kit::View& root) {
            auto parent = box({ 10, 10, 100, 40 });
            // A parent that clips makes an overhanging child no fault.
            parent->setClipsToBounds(true);
            parent->addSubview(box({ 60, 0, 50, 40 }, kit::Color::black()));
            root.addSubview(parent);
        },
        {} },
    { "HiddenChildOutside",
        [](kit::View& root) {
            auto parent = box({ 10, 10, 100, 40 });
            auto child = box({ 60, 30, 50, 40 });
            // A hidden child is left out of the check even when it lies outside its parent.
            child->setHidden(true);
            parent->addSubview(child);
            root.addSubview(parent);
        },
        {} },
    { "TextsOverEachOther",
        [](kit::View& root) {
            // An overlap is reported as the earlier-added text "over" the later one.
            root.addSubview(label({ 10, 10, 200, 30 }, "静夜思"));
            root.addSubview(label({ 20, 20, 200, 30 }, "李白"));
        },
        { "texts overlap: \"静夜思\" over \"李白\"" } },
    { "FramesOverlapTextsApart",
        [](kit::View& root) {
            root.addSubview(label({ 10, 10, 300, 30 }, "静夜思"));
            // The frames coincide, but left- and right-aligned short texts in 300 points have no
            // glyphs in common, so overlap is judged by the drawn text.
            root.addSubview(label({ 10, 10, 300, 30 }, "李白", kit::TextAlignment::Right));
        },
        {} },
    { "TextUnderAnOpaqueView",
        [](kit::View& root) {
            root.addSubview(label({ 10, 10, 200, 30 }, "静夜思"));
            // An opaque view between two texts hides the lower one, so the two texts do not count
            // as overlapping.
            root.addSubview(box({ 0, 0, 320, 100 }, kit::Color::white()));
            root.addSubview(label({ 20, 20, 200, 30 }, "李白"));
        },
        {} },
    { "TextPartlyUnderAnOpaqueView",
        [](kit::View& root) {
            // The lower text spans about 10 to 85 on screen, but the sheet from x = 40 covers all
            // of it past 40. The sheet's label starts at 50, clear of the part still in sight.
            root.addSubview(label({ 10, 10, 200, 30 }, "静夜思李白"));
            auto sheet = box({ 40, 0, 280, 100 }, kit::Color::white());
            sheet->addSubview(label({ 10, 10, 200, 30 }, "请为这次朗读评分"));
            root.addSubview(sheet);
        },
        {} },
    { "TextOverThePartInSight",
        [](kit::View& root) {
            root.addSubview(label({ 10, 10, 200, 30 }, "静夜思李白"));
            auto sheet = box({ 40, 0, 280, 100 }, kit::Color::white());
            // At x = -20 inside the sheet the label starts at 20 on screen, over the visible strip
            // from 10 to 40, and it also sticks out of its parent.
            sheet->addSubview(label({ -20, 10, 200, 30 }, "请为这次朗读评分"));
            root.addSubview(sheet);
        },
        { "outside its parent: Label \"请为这次朗读评分\" in View", "texts overlap: \"静夜思李白\" over \"请为这次朗读评分\"" } },
    { "TextUnderATranslucentView",
        [](kit::View& root) {
            root.addSubview(label({ 10, 10, 200, 30 }, "静夜思"));
            // A half-transparent view does not hide the text beneath it.
            root.addSubview(box({ 0, 0, 320, 100 }, kit::Color::white(1, 0.5)));
            root.addSubview(label({ 20, 20, 200, 30 }, "李白"));
        },
        { "texts overlap: \"静夜思\" over \"李白\"" } },
    { "TextWiderThanItsFrame", [](kit::View& root) { root.addSubview(label({ 10, 10, 40, 30 }, "黄鹤楼送孟浩然之广陵")); },
        { "text cut: Label \"黄鹤楼送孟浩然之广陵\" in View: a text 150 wide in a width of 40" } },
    { "LinesBeyondTheHeight",
        [](kit::View& root) {
            auto text = label({ 10, 10, 50, 30 }, "床前明月光疑是地上霜");
            // With 0 lines allowed, about three 15-point glyphs fit in each 50-point line, so ten
            // characters take 4 lines. Only one of them fits the 30-point height.
            text->setNumberOfLines(0);
            root.addSubview(text);
        },
        { "text cut: Label \"床前明月光疑是地上霜\" in View: 4 lines of which 1 show" } },
    { "TextCutByAClippingParent",
        [](kit::View& root) {
            // The 20-high clipping parent cuts the label, which runs from y 10 to 40.
            auto parent = box({ 0, 0, 320, 20 });
            parent->setClipsToBounds(true);
            parent->addSubview(label({ 10, 10, 200, 30 }, "静夜思"));
            root.addSubview(parent);
        },
        { "text cut: Label \"静夜思\" in View: the glyphs" } },
    { "RowScrolledPartlyOutOfSight",
        [](kit::View& root) {
            // A label partly scrolled out of sight in a scroll view is no fault.
            auto list = kit::make<kit::ScrollView>(Rect { 0, 0, 320, 20 });
            list->setContentSize({ 320, 400 });
            list->addSubview(label({ 10, 10, 200, 30 }, "静夜思"));
            root.addSubview(list);
        },
        {} },
};

class LayoutInvariantsTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        window = kit::make<kit::Window>();
        window->setFrame({ 0, 0, 320, 568 });
        root = box({ 0, 0, 320, 568 }, kit::Color::white());
        window->addSubview(root);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::View> root;
};

}

// The checker over trees made to break one invariant each: it names each fault, and only those.
TEST_P(LayoutInvariantsTest, FindsEachFaultAndOnlyThose)
{
    const Case& c = GetParam();
    c.build(*root);
    // Runs with no allowances.
    auto found = tamsola::test::layoutViolations(*window, {});
    ASSERT_EQ(found.size(), c.findings.size()) << testing::PrintToString(found);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].rfind(c.findings[i], 0), 0u) << found[i];
}

INSTANTIATE_TEST_SUITE_P(Trees, LayoutInvariantsTest, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(LayoutAllowanceTest, AnAllowanceCoversOnlyTheFindingsItMatches)
{
    auto window = kit::make<kit::Window>();
    window->setFrame({ 0, 0, 320, 568 });
    window->addSubview(label({ 10, 10, 40, 30 }, "黄鹤楼送孟浩然之广陵"));
    window->addSubview(label({ 10, 100, 40, 30 }, "山居秋暝 & 鸟鸣涧"));
    window->makeKeyAndVisible();
    // An allowance is a kind, a pattern over the finding's subject, and a reason. This one removes
    // only the first label's text-cut finding.
    auto found = tamsola::test::layoutViolations(*window, { { Kind::TextCut, "^Label \"黄鹤楼", "a long title ends in an ellipsis" } });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("text cut: Label \"山居秋暝 & 鸟鸣涧\"", 0), 0u) << found[0];
    // An allowance of another kind removes nothing, even when its pattern matches: both text-cut
    // findings remain.
    EXPECT_TRUE(tamsola::test::layoutViolations(*window, { { Kind::TextsOverlap, "黄鹤楼|山居", "" } }).size() == 2);
}
