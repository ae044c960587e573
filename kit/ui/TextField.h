#pragma once

#include <memory>
#include <string>

#include "kit/render/Forward.h"
#include "kit/ui/Control.h"
#include "kit/ui/Forward.h"

namespace kit {

// A one-line editable text. A tap asks the delegate whether editing may begin and then makes
// the field first responder (the keyboard shows). Typed text is appended at the end; every
// change sends EditingChanged. Secure fields show one dot per character. The cursor is drawn
// in the tint colour.
class TextField : public Control {
public:
    TextField();
    explicit TextField(const Rect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string);
    Font font() const { return m_font; }
    void setFont(const Font&);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    Color placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool);
    void setBackgroundImage(std::shared_ptr<Image>);
    // Space kept clear inside the bounds before the text starts (left, right).
    void setTextInsets(double left, double right);

    std::weak_ptr<TextFieldDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }
    bool isEditing() const { return isFirstResponder(); }

    // The text as it is shown (dots for a secure field).
    std::string displayedText() const;

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return true; }
    void insertText(const std::string&) override;
    void deleteBackward() override;
    void returnKey() override;

    void touchesEnded(const Touch&) override;
    void draw(Painter&) override;
    std::string visibleText() const override;

private:
    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    Color m_placeholderColor { Color::white(0.7) };
    TextAlignment m_alignment { TextAlignment::Left };
    bool m_secure { false };
    double m_insetLeft { 0 };
    double m_insetRight { 0 };
    std::shared_ptr<Image> m_background;
    std::weak_ptr<TextFieldDelegate> m_delegate;
};

// Removes the last character (a whole UTF-8 sequence) of text.
void removeLastCharacter(std::string& text);
size_t characterCount(std::string_view text);

}
