/*
 * A navigation bar with a title label, optional custom views taken from a NavigationItem, and a
 * back button. showItem replaces the item views and decides whether the back button shows.
 * layoutSubviews places the back button or left view at the left and the right view at the right,
 * then centres the title in a width symmetric about the middle. The background is filled up into
 * the status area above the bounds.
 */
#include "kit/ui/NavigationBar.h"

#include "kit/core/Localization.h"
#include "kit/render/Painter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"

namespace kit {

namespace {

// What the back button says when the screen below has no title.
std::string defaultBackTitle()
{
    // Only Simplified Chinese has its own title. English falls through to "Back".
    switch (Localization::language()) {
    case Language::SimplifiedChinese:
        return "返回";
    case Language::English:
        break;
    }
    return "Back";
}

}

void NavigationBar::didCreate()
{
    m_titleLabel = make<Label>();
    m_titleLabel->setFont(Font::boldSystemFont(17));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_titleLabel);
    m_backButton = make<Button>(ButtonType::System);
    m_backButton->setFont(Font::systemFont(17));
    m_backButton->setHidden(true);
    // The callback is copied before the call, so it can replace m_back (through showItem) while it
    // runs.
    m_backButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
        if (auto back = m_back)
            back();
    });
    addSubview(m_backButton);
}

void NavigationBar::setBarTintColor(const Color& color)
{
    m_barTintColor = color;
    m_hasBarTint = true;
    setNeedsDisplay();
}

void NavigationBar::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    setNeedsDisplay();
    // Changing translucency also asks the superview to lay out again.
    if (superview())
        superview()->setNeedsLayout();
}

void NavigationBar::showItem(NavigationItem* item, const std::string* backTitle, std::function<void()> back)
{
    // Only views still inside this bar are detached. One already moved elsewhere is left where it
    // is.
    for (auto* view : { &m_titleView, &m_rightView, &m_leftView }) {
        if (*view && (*view)->superview() == this)
            (*view)->removeFromSuperview();
        view->reset();
    }
    m_back = std::move(back);
    m_titleLabel->setText(item ? item->title() : std::string());
    if (item) {
        m_titleView = item->titleView();
        if (auto right = item->rightBarButtonItem())
            m_rightView = right->customView();
        if (auto left = item->leftBarButtonItem())
            m_leftView = left->customView();
    }
    // A custom title view hides the plain title label.
    m_titleLabel->setHidden(m_titleView != nullptr);
    for (auto* view : { &m_titleView, &m_rightView, &m_leftView }) {
        if (*view)
            addSubview(*view);
    }
    // The back button needs a back title, no hidesBackButton on the item and no left view. An
    // empty back title is replaced by the default title, prefixed by a glyph and a space.
    bool showBack = backTitle && !(item && item->hidesBackButton()) && !m_leftView;
    m_backButton->setHidden(!showBack);
    if (showBack)
        m_backButton->setTitle("\u2039 " + (backTitle->empty() ? defaultBackTitle() : *backTitle));
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews()
{
    Rect b = bounds();
    // The side margin is 20 when the bar is 414 points or wider, and 16 otherwise.
    double margin = b.width() >= 414 ? 20 : 16;
    double leftEdge = 8;
    double rightEdge = b.width() - 8;
    if (!m_backButton->isHidden()) {
        Size size = m_backButton->sizeThatFits({});
        size.width = std::min(size.width, b.width() / 3);
        m_backButton->setFrame({ 8, (b.height() - size.height) / 2, size.width, size.height });
        // The back button's width always counts from x = 8, even if it was clamped to a third of
        // the bar.
        leftEdge = 8 + size.width;
    }
    if (m_leftView) {
        Rect f = m_leftView->frame();
        m_leftView->setFrame({ margin, (b.height() - f.height()) / 2, f.width(), f.height() });
        leftEdge = margin + f.width();
    }
    if (m_rightView) {
        Rect f = m_rightView->frame();
        m_rightView->setFrame({ b.width() - margin - f.width(), (b.height() - f.height()) / 2, f.width(), f.height() });
        rightEdge = b.width() - margin - f.width();
    }
    // For example, width 375, a back button 80 wide (leftEdge 88) and a 44-wide right view
    // (rightEdge 315) give min(99.5, 127.5) = 99.5, so available is 2 × 99.5 − 8 = 191.
    double available = std::max(0.0, 2 * std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2) - 8);
    if (m_titleView) {
        Rect f = m_titleView->frame();
        // A title view with zero width is sized through sizeThatFits within the available width. A
        // width it already has is kept, even if it is wider than available.
        double width = f.width() > 0 ? f.width() : m_titleView->sizeThatFits({ available, f.height() }).width;
        m_titleView->setFrame({ (b.width() - width) / 2, (b.height() - f.height()) / 2, width, f.height() });
    } else {
        Size size = m_titleLabel->sizeThatFits({});
        size.width = std::min(size.width, available);
        m_titleLabel->setFrame({ (b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height });
    }
}

Rect NavigationBar::backdropBlurRect() const
{
    if (!m_translucent)
        return {};
    // The blur area reaches statusHeight above the bar, matching the area draw fills.
    return { 0, -statusHeight, bounds().width(), bounds().height() + statusHeight };
}

void NavigationBar::draw(Painter& painter)
{
    Rect area { 0, -statusHeight, bounds().width(), bounds().height() + statusHeight };
    Color color = m_barTintColor;
    // Translucent bars mix 85% of the tint with 15% white at alpha 0.92. For example, black
    // becomes 0.15 grey.
    if (m_translucent)
        color = { color.red * 0.85 + 0.15, color.green * 0.85 + 0.15, color.blue * 0.85 + 0.15, 0.92 };
    painter.fillRect(area, color);
    // A half-point line runs along the bottom edge.
    painter.fillRect({ 0, bounds().height() - 0.5, bounds().width(), 0.5 }, Color::white(0, 0.3));
}

}
