#pragma once

#include <memory>
#include <string>

#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// A multi-line editable text, wrapped at its width inside an inset of 8 points above and below
// and 5 on each side. A tap makes it first responder; the return key adds a line break; every
// change is reported to the delegate's textViewDidChange.
class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string);
    Font font() const { return m_font; }
    void setFont(const Font&);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    std::weak_ptr<TextViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return true; }
    void insertText(const std::string&) override;
    void deleteBackward() override;
    void returnKey() override { insertText("\n"); }

    // Where the caret is drawn while editing: after the last character, in view coordinates.
    Rect caretRect() const;

    void touchesBegan(const Touch&) override { }
    void touchesEnded(const Touch&) override;
    void draw(Painter&) override;
    std::string visibleText() const override { return m_text; }

private:
    Rect textArea() const;
    void changed();
    std::string m_text;
    Font m_font { Font::systemFont(12) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    bool m_editable { true };
    std::weak_ptr<TextViewDelegate> m_delegate;
};

}
