#pragma once

#include <string>

#include "kit/ui/View.h"

namespace kit {

// Read-only text: one font (system 17 by default), one colour, alignment, a line limit (1 by
// default, 0 = any) and a line-break mode. The text is centred vertically in the bounds. Takes
// no touches unless enabled.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string);
    Font font() const { return m_font; }
    void setFont(const Font&);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode);

    // Wraps at size.width when more than one line is allowed; sizes are rounded up to pixels.
    Size sizeThatFits(Size) const override;
    void draw(Painter&) override;
    std::string visibleText() const override { return m_text; }

private:
    // What draw() measured, kept until the text, the font, the line limit or the box changes.
    struct Measured {
        bool valid { false };
        Size box;
        Size used;
        double lineHeight { 0 };
    };
    const Measured& measuredIn(Size box);
    void forgetMeasure() { m_measured.valid = false; }

    std::string m_text;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    int m_numberOfLines { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::TruncateTail };
    Measured m_measured;
};

}
