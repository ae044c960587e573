/*
 * Button turns its per-state tables into what is shown. primaryState reduces the control's state
 * bits to one key, lookup picks that key's entry or the Normal one, and updateContent pushes the
 * chosen title, colour and image into the label and image view. Every setter and every
 * highlighted, selected, enabled or tint change ends in updateContent, which marks layout and
 * display dirty. layoutSubviews centres image and title as one group, and draw paints only the
 * background image, since title and image are subviews.
 */
#include "kit/ui/Button.h"

#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

Button::Button(ButtonType type)
    : m_type(type)
{
    // The label and image view exist before updateContent runs below. The image view is added
    // first, so the title label sits above it.
    m_titleLabel = make<Label>();
    m_titleLabel->setFont(Font::systemFont(15));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_imageView = make<ImageView>();
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    updateContent();
}

Button::Button(const Rect& frame, ButtonType type)
    : Button(type)
{
    setFrame(frame);
}

// Looks for the exact state, then Normal, then returns a default-made T: an empty string or a null
// image.
template<typename T>
T Button::lookup(const std::map<ControlState, T>& table, ControlState state) const
{
    if (auto it = table.find(state); it != table.end())
        return it->second;
    if (auto it = table.find(ControlState::Normal); it != table.end())
        return it->second;
    return T {};
}

// Priority is Disabled over Highlighted over Selected, so Highlighted|Selected maps to
// Highlighted. Only these four single keys come out of it, so an entry stored under a combined
// state is reached only through the exact-state getters.
static ControlState primaryState(ControlState state)
{
    unsigned s = unsigned(state);
    if (s & unsigned(ControlState::Disabled))
        return ControlState::Disabled;
    if (s & unsigned(ControlState::Highlighted))
        return ControlState::Highlighted;
    if (s & unsigned(ControlState::Selected))
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::setTitle(const std::string& title, ControlState state)
{
    m_titles[state] = title;
    updateContent();
}

// Exact entry only, with no fall back to Normal, unlike currentTitle.
std::string Button::title(ControlState state) const
{
    auto it = m_titles.find(state);
    return it != m_titles.end() ? it->second : std::string();
}

std::string Button::currentTitle() const
{
    return lookup(m_titles, primaryState(state()));
}

void Button::setTitleColor(const Color& color, ControlState state)
{
    m_titleColors[state] = color;
    updateContent();
}

// The fallback order is the exact state, then Normal, then the tint colour for System buttons or
// white for Custom ones.
Color Button::titleColor(ControlState state) const
{
    if (auto it = m_titleColors.find(state); it != m_titleColors.end())
        return it->second;
    if (auto it = m_titleColors.find(ControlState::Normal); it != m_titleColors.end())
        return it->second;
    return m_type == ButtonType::System ? tintColor() : Color::white();
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state)
{
    m_images[state] = std::move(image);
    updateContent();
}

std::shared_ptr<Image> Button::image(ControlState state) const
{
    auto it = m_images.find(state);
    return it != m_images.end() ? it->second : nullptr;
}

// Background images are read only by draw and sizeThatFits, so this needs a redisplay but not
// updateContent.
void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state)
{
    m_backgroundImages[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const
{
    auto it = m_backgroundImages.find(state);
    return it != m_backgroundImages.end() ? it->second : nullptr;
}

std::shared_ptr<Image> Button::currentBackgroundImage() const
{
    return lookup(m_backgroundImages, primaryState(state()));
}

// A new font changes the label's natural size, so only a new layout is needed.
void Button::setFont(const Font& font)
{
    m_titleLabel->setFont(font);
    setNeedsLayout();
}

Font Button::font() const
{
    return m_titleLabel->font();
}

// Control records the new state first, so that updateContent reads it through state().
void Button::setHighlighted(bool highlighted)
{
    Control::setHighlighted(highlighted);
    updateContent();
}

void Button::setSelected(bool selected)
{
    Control::setSelected(selected);
    updateContent();
}

void Button::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    updateContent();
}

// Dimming applies only when no colour is set for that state. For a System button with an opaque
// tint that is highlighted, alpha becomes 0.2. When disabled, white at 0.55 replaces any earlier
// dimming. A disabled Custom button halves the alpha.
void Button::updateContent()
{
    ControlState s = primaryState(state());
    m_titleLabel->setText(lookup(m_titles, s));
    Color color = titleColor(s);
    if (m_type == ButtonType::System) {
        if (isHighlighted() && !m_titleColors.contains(ControlState::Highlighted))
            color = color.withAlpha(color.alpha * 0.2);
        if (!isEnabled() && !m_titleColors.contains(ControlState::Disabled))
            color = Color::white(0.55);
    } else if (!isEnabled() && !m_titleColors.contains(ControlState::Disabled)) {
        color = color.withAlpha(color.alpha * 0.5);
    }
    m_titleLabel->setTextColor(color);
    m_imageView->setImage(lookup(m_images, s));
    // A Custom button that is highlighted and has no highlighted image shows its image at 0.75
    // alpha, which matches the background dimming in draw.
    if (m_type == ButtonType::Custom && isHighlighted() && !m_images.contains(ControlState::Highlighted))
        m_imageView->setAlpha(0.75);
    else
        m_imageView->setAlpha(1);
    setNeedsLayout();
    setNeedsDisplay();
}

// The image is clipped to the bounds, and the title gets the width left over. The group is centred
// across and each part is centred vertically. With a width of 100, an image of 20 and a title of
// 40, the total is 60, so the image sits at x 20 and the title at x 40.
void Button::layoutSubviews()
{
    Rect b = bounds();
    Size imageSize = m_imageView->image() ? m_imageView->image()->size() : Size {};
    imageSize.width = std::min(imageSize.width, b.width());
    imageSize.height = std::min(imageSize.height, b.height());
    Size titleSize = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits({ 0, 0 });
    titleSize.width = std::min(titleSize.width, std::max(0.0, b.width() - imageSize.width));
    titleSize.height = std::min(titleSize.height, b.height());
    double total = imageSize.width + titleSize.width;
    double x = b.x() + (b.width() - total) / 2;
    m_imageView->setFrame({ x, b.y() + (b.height() - imageSize.height) / 2, imageSize.width, imageSize.height });
    m_titleLabel->setFrame({ x + imageSize.width, b.y() + (b.height() - titleSize.height) / 2, titleSize.width, titleSize.height });
}

// Ignores the proposed size. Width is image plus title and height is the taller of the two, both
// raised to the background image's size. System buttons are at least 30 high.
Size Button::sizeThatFits(Size) const
{
    Size imageSize = m_imageView->image() ? m_imageView->image()->size() : Size {};
    Size titleSize = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits({ 0, 0 });
    Size size { imageSize.width + titleSize.width, std::max(imageSize.height, titleSize.height) };
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    if (m_type == ButtonType::System)
        size.height = std::max(size.height, 30.0);
    return size;
}

void Button::draw(Painter& painter)
{
    if (auto background = currentBackgroundImage()) {
        bool dim = m_type == ButtonType::Custom && isHighlighted() && !m_backgroundImages.contains(ControlState::Highlighted);
        painter.drawImage(*background, bounds(), ContentMode::ScaleToFill, dim ? 0.75 : 1);
    }
}

}
