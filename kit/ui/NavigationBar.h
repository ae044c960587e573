#pragma once

#include <functional>
#include <memory>

#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// The bar on top of a navigation controller: 44 points high under the 20-point status area,
// whose background it also paints. Shows the top item's title or title view (centred), its
// right and left items, and a back button titled after the item below. A translucent bar lets
// what lies under it show through, blurred.
class NavigationBar : public View {
public:
    static constexpr double height = 44;
    static constexpr double statusHeight = 20;

    using View::View;
    void didCreate() override;

    Color barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const Color&);
    bool hasBarTintColor() const { return m_hasBarTint; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool);

    // Shows `item`; `backTitle` is set when a back button is wanted.
    void showItem(NavigationItem* item, const std::string* backTitle, std::function<void()> back);
    std::shared_ptr<Button> backButton() const { return m_backButton; }
    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;
    void draw(Painter&) override;
    // A translucent bar shows what is scrolled under it blurred, the status area included.
    Rect backdropBlurRect() const override;

private:
    Color m_barTintColor { Color::white(0.97) };
    bool m_hasBarTint { false };
    bool m_translucent { true };
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Button> m_backButton;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<View> m_rightView;
    std::shared_ptr<View> m_leftView;
    std::function<void()> m_back;
};

}
