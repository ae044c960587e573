/*
 * Holds the text as UTF-8 and edits it only at its end: insertText appends, deleteBackward drops
 * the last whole character, and a lone newline goes to returnKey instead. Becoming and resigning
 * first responder send EditingDidBegin and EditingDidEnd and tell the delegate; typing and
 * deleting send EditingChanged, while the setters only store a value and ask for a redraw. draw
 * paints the background image, then dots, text or placeholder clipped to the inset area, then the
 * cursor while editing. The two free functions count UTF-8 characters by skipping continuation
 * bytes.
 */
#include "kit/ui/TextField.h"

#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/Touch.h"

namespace kit {

void removeLastCharacter(std::string& text)
{
    if (text.empty())
        return;
    size_t i = text.size() - 1;
    // Steps back over continuation bytes (top bits 10) to the lead byte: for "aé", stored as 61 C3
    // A9, i moves from 2 to 1 and the erase leaves "a".
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    text.erase(i);
}

size_t characterCount(std::string_view text)
{
    size_t n = 0;
    for (unsigned char c : text) {
        // Only bytes that are not continuation bytes count, so "héllo" is 6 bytes but 5
        // characters.
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

TextField::TextField() = default;

TextField::TextField(const Rect& frame)
    : Control(frame)
{
}

void TextField::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setPlaceholderColor(const Color& color)
{
    m_placeholderColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    setNeedsDisplay();
}

void TextField::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

void TextField::setTextInsets(double left, double right)
{
    m_insetLeft = left;
    m_insetRight = right;
    setNeedsDisplay();
}

std::string TextField::displayedText() const
{
    if (!m_secure)
        return m_text;
    std::string dots;
    // One dot per character, not per byte, so a multi-byte character shows a single dot.
    for (size_t i = 0, n = characterCount(m_text); i < n; ++i)
        dots += "\u2022";
    return dots;
}

std::string TextField::visibleText() const
{
    return m_text.empty() ? m_placeholder : displayedText();
}

bool TextField::becomeFirstResponder()
{
    // An editing field reports success without sending the begin events again.
    if (isFirstResponder())
        return true;
    if (!isEnabled())
        return false;
    // The delegate is asked for permission only while the field is in a window.
    if (window()) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this))
            return false;
    }
    if (!Control::becomeFirstResponder())
        return false;
    // The strong reference keeps the field alive through the action targets and delegate
    // callbacks, even if one of them drops the field's last other owner.
    auto keep = weak_from_this().lock();
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidBeginEditing(*this);
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder()
{
    // The state is read before resigning so the end events fire only when the field really was
    // editing; the method returns true either way.
    bool was = isFirstResponder();
    Control::resignFirstResponder();
    if (was) {
        auto keep = weak_from_this().lock();
        sendActionsForControlEvents(ControlEvent::EditingDidEnd);
        if (auto delegate = m_delegate.lock())
            delegate->textFieldDidEndEditing(*this);
        setNeedsDisplay();
    }
    return true;
}

void TextField::insertText(const std::string& text)
{
    // Only text that is exactly a newline counts as the return key; longer text containing one is
    // appended as it is.
    if (text == "\n") {
        returnKey();
        return;
    }
    m_text += text;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::deleteBackward()
{
    // Deleting from empty text sends no EditingChanged.
    if (m_text.empty())
        return;
    removeLastCharacter(m_text);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::returnKey()
{
    auto keep = weak_from_this().lock();
    if (auto delegate = m_delegate.lock())
        delegate->textFieldShouldReturn(*this);
    // EditingDidEndOnExit goes out after the delegate's textFieldShouldReturn call.
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

void TextField::touchesEnded(const Touch& touch)
{
    // A touch that ends inside the bounds starts editing; one that ends outside, or on a field
    // already editing, does not.
    bool inside = touchIsNear(touch) && bounds().contains(touch.locationInView(this));
    Control::touchesEnded(touch);
    if (inside && !isFirstResponder())
        becomeFirstResponder();
}

void TextField::draw(Painter& painter)
{
    Rect b = bounds();
    if (m_background)
        painter.drawImage(*m_background, b);
    // The text area is the bounds minus both insets, never narrower than zero.
    Rect area { b.x() + m_insetLeft, b.y(), std::max(0.0, b.width() - m_insetLeft - m_insetRight), b.height() };
    bool showPlaceholder = m_text.empty();
    std::string shown = showPlaceholder ? m_placeholder : displayedText();
    double lineHeight = TextLayout::lineHeight(m_font);
    // One line, centred vertically in the area.
    double y = area.y() + (area.height() - lineHeight) / 2;
    double textWidth = 0;
    if (m_secure && !showPlaceholder) {
        // At 17 points the pitch is 10.2 and the radius 3.23, so five characters take 51 points,
        // capped at the area width; dots past the clip are cut off.
        double pitch = m_font.pointSize * 0.6;
        double radius = m_font.pointSize * 0.19;
        size_t count = characterCount(m_text);
        textWidth = std::min(area.width(), pitch * count);
        double x = area.x();
        if (m_alignment == TextAlignment::Center)
            x = area.midX() - textWidth / 2;
        else if (m_alignment == TextAlignment::Right)
            x = area.maxX() - textWidth;
        painter.save();
        painter.clipRect(area);
        for (size_t i = 0; i < count; ++i)
            painter.fillEllipse({ x + i * pitch + pitch / 2 - radius, area.midY() - radius, 2 * radius, 2 * radius }, m_textColor);
        painter.restore();
    } else if (!shown.empty()) {
        painter.save();
        painter.clipRect(area);
        painter.drawText(shown, { area.x(), y, area.width(), lineHeight }, m_font, showPlaceholder ? m_placeholderColor : m_textColor, m_alignment, 1, LineBreakMode::Clip);
        painter.restore();
        // Only real text is measured, so over a placeholder textWidth stays 0 and the cursor sits
        // at the start.
        if (!showPlaceholder)
            textWidth = std::min(area.width(), TextLayout::measureLines(shown, m_font, {}, 1, LineBreakMode::Clip).width);
    }
    if (isFirstResponder()) {
        double x = area.x() + textWidth;
        if (m_alignment == TextAlignment::Center)
            x = area.midX() + textWidth / 2;
        else if (m_alignment == TextAlignment::Right)
            x = area.maxX();
        // The cursor is 2 wide, inset 2 from the top and bottom of the line, and min keeps it
        // inside the area's right edge.
        painter.fillRect({ std::min(x + 1, area.maxX() - 2), y + 2, 2, lineHeight - 4 }, tintColor());
    }
}

}
