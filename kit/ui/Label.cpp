/*
 * Draws text centred vertically in the bounds. draw caches its measurement for the current box.
 * Setters that change what is measured (text, font, line limit) clear that cache, and every setter
 * marks the label for redraw. The number of lines drawn is capped by both the line limit and how
 * many lines fit in the height.
 */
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
    forgetMeasure();
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_font = font;
    forgetMeasure();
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
    // Negative values clamp to 0, which means any number of lines.
    m_numberOfLines = std::max(0, lines);
    forgetMeasure();
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

static double ceilToPixel(double v)
{
    // Rounds up to a half point. For example, 20.1 becomes ceil(40.2)/2 = 20.5. The epsilon keeps
    // an exact 20.5 from becoming 21.
    return std::ceil(v * 2 - 1e-9) / 2;
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return { 0, 0 };
    // Single-line labels measure with width 0, as measuredIn also does, so sizing and drawing
    // agree.
    Size max { m_numberOfLines == 1 ? 0 : size.width, 0 };
    // Measuring always uses word wrap, whatever the label's own line-break mode.
    Size measured = TextLayout::measureLines(m_text, m_font, max, m_numberOfLines, LineBreakMode::WordWrap);
    return { ceilToPixel(measured.width), ceilToPixel(measured.height) };
}

const Label::Measured& Label::measuredIn(Size box)
{
    // Zeroing the width before the comparison lets a single-line label keep its cached measure
    // when only its width changes.
    if (m_numberOfLines == 1)
        box.width = 0;
    // Colour, alignment and line-break mode do not affect the measurement, so their setters leave
    // the cache alone.
    if (!m_measured.valid || m_measured.box != box) {
        m_measured.used = TextLayout::measureLines(m_text, m_font, box, m_numberOfLines, LineBreakMode::WordWrap);
        m_measured.lineHeight = TextLayout::lineHeight(m_font);
        m_measured.box = box;
        m_measured.valid = true;
    }
    return m_measured;
}

void Label::draw(Painter& painter)
{
    if (m_text.empty())
        return;
    Rect b = bounds();
    const Measured& measured = measuredIn(b.size);
    Size used = measured.used;
    double y = b.y() + (b.height() - used.height) / 2;
    double lineHeight = measured.lineHeight;
    // For example, a height of 50 with a line height of 20.3 gives floor(2.46) = 2 lines. At least
    // one line is always drawn. The epsilon lets a height of exactly 60 with 20-point lines give
    // 3.
    int fitting = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor(b.height() / lineHeight + 1e-6))) : 1;
    // A limit of 0 draws as many lines as fit.
    int lines = m_numberOfLines == 0 ? fitting : std::min(m_numberOfLines, fitting);
    painter.drawText(m_text, { b.x(), y, b.width(), used.height }, m_font, m_textColor, m_alignment, lines, m_lineBreakMode);
}

}
