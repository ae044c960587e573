#pragma once

#include <memory>
#include <string>

#include "kit/render/Forward.h"
#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// A search field on a bar: a rounded white field with a magnifier, on the bar tint or the
// background image. First responder status and typing go to its field; each change of the text
// is reported to the delegate.
class SearchBar : public View {
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);
    void didCreate() override;

    std::string text() const;
    void setText(std::string);
    std::string placeholder() const;
    void setPlaceholder(std::string);
    Color barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const Color&);
    void setBackgroundImage(std::shared_ptr<Image>);
    std::shared_ptr<TextField> searchField() const { return m_field; }

    std::weak_ptr<SearchBarDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void layoutSubviews() override;
    void draw(Painter&) override;

protected:
    void didMoveToWindow() override;

private:
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<class ImageView> m_glyph;
    std::shared_ptr<class SearchFieldDelegate> m_fieldDelegate;
    std::shared_ptr<Image> m_background;
    Color m_barTintColor { Color::rgb255(201, 201, 206) };
    std::weak_ptr<SearchBarDelegate> m_delegate;
    bool m_pendingFocus { false };
};

}
