/*
 * Draws and edits a multi-line text view. The setters store a property and ask for a repaint.
 * insertText and deleteBackward change the text only while the view is editable, then changed()
 * repaints and tells the delegate. Becoming or resigning first responder asks and informs the
 * delegate around the View base calls. draw clips to bounds, wraps the text inside the inset text
 * area and, while first responder, fills the caret rect in the tint colour.
 */
#include "kit/ui/TextView.h"

#include <algorithm>

#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextViewDelegate.h"

namespace kit {

static constexpr double insetTop = 8;
static constexpr double insetSide = 5;

TextView::TextView()
{
    setBackgroundColor(Color::white());
}

TextView::TextView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::white());
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextView::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    // The delegate is asked only once there is a window. Without one, View::becomeFirstResponder
    // only records the wish and retries after the move to a window, and the delegate is asked
    // then.
    if (window()) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->textViewShouldBeginEditing(*this))
            return false;
    }
    if (!View::becomeFirstResponder())
        return false;
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidBeginEditing(*this);
    setNeedsDisplay();
    return true;
}

bool TextView::resignFirstResponder()
{
    // Captured before the base call, which clears the window's first responder. The end notice
    // goes out only when the view really was editing. The call always reports success.
    bool was = isFirstResponder();
    View::resignFirstResponder();
    if (was) {
        if (auto delegate = m_delegate.lock())
            delegate->textViewDidEndEditing(*this);
        setNeedsDisplay();
    }
    return true;
}

void TextView::changed()
{
    setNeedsDisplay();
    // Holds a strong reference while the delegate runs, in case its callback releases the view's
    // other owners.
    auto keep = weak_from_this().lock();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidChange(*this);
}

void TextView::insertText(const std::string& text)
{
    if (!m_editable || text.empty())
        return;
    m_text += text;
    changed();
}

void TextView::deleteBackward()
{
    if (!m_editable || m_text.empty())
        return;
    removeLastCharacter(m_text);
    changed();
}

void TextView::touchesEnded(const Touch&)
{
    if (m_editable && !isFirstResponder())
        becomeFirstResponder();
}

Rect TextView::textArea() const
{
    Rect b = bounds();
    // Worked example: bounds 100×30 at the origin give (5, 8, 90, 14). A height of 10 gives a text
    // height of 0, not −6.
    return { b.x() + insetSide, b.y() + insetTop, std::max(0.0, b.width() - 2 * insetSide), std::max(0.0, b.height() - 2 * insetTop) };
}

Rect TextView::caretRect() const
{
    Rect area = textArea();
    double lineHeight = TextLayout::lineHeight(m_font);
    Point end = TextLayout::endOfText(m_text, m_font, area.width(), m_alignment);
    // The 2-point caret is kept inside the area. For a width of 90, an end x of 95 is drawn at 88.
    // The caret is 4 points shorter than a line and starts 2 points below the line top.
    return { area.x() + std::clamp(end.x, 0.0, std::max(0.0, area.width() - 2)), area.y() + end.y + 2, 2, lineHeight - 4 };
}

void TextView::draw(Painter& painter)
{
    Rect area = textArea();
    painter.save();
    painter.clipRect(bounds());
    if (!m_text.empty())
        painter.drawText(m_text, { area.x(), area.y(), area.width(), 1e5 }, m_font, m_textColor, m_alignment, 0, LineBreakMode::WordWrap);
    if (isFirstResponder())
        painter.fillRect(caretRect(), tintColor());
    painter.restore();
}

}
