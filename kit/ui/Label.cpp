#include "kit/ui/Label.h"

#include <cmath>

#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"

namespace kit {

Label::Label()
{
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

static double ceilToPixel(double v)
{
    return std::ceil(v * 2 - 1e-9) / 2;
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return { 0, 0 };
    Size max { m_numberOfLines == 1 ? 0 : size.width, 0 };
    Size measured = TextLayout::measureLines(m_text, m_font, max, m_numberOfLines, LineBreakMode::WordWrap);
    return { ceilToPixel(measured.width), ceilToPixel(measured.height) };
}

void Label::draw(Painter& painter)
{
    if (m_text.empty())
        return;
    Rect b = bounds();
    Size used = TextLayout::measureLines(m_text, m_font, { m_numberOfLines == 1 ? 0 : b.width(), b.height() }, m_numberOfLines, LineBreakMode::WordWrap);
    double y = b.y() + (b.height() - used.height) / 2;
    double lineHeight = TextLayout::lineHeight(m_font);
    int fitting = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor(b.height() / lineHeight + 1e-6))) : 1;
    int lines = m_numberOfLines == 0 ? fitting : std::min(m_numberOfLines, fitting);
    painter.drawText(m_text, { b.x(), y, b.width(), used.height }, m_font, m_textColor, m_alignment, lines, m_lineBreakMode);
}

}
