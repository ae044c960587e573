/*
 * Builds the shared picker views from fixed frames and the app's colours, and wires the footer and
 * the cover to actions the caller supplies. itemsWithIds turns a list reply into records.
 */
#include "studio/PickerParts.h"

#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Slider.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"

namespace tamsola {

std::shared_ptr<kit::Label> PickerParts::titleView(const std::string& text, double screenWidth)
{
    // Half the screen wide and 20 high, with the text centred in it.
    auto title = kit::make<kit::Label>(kit::Rect { 0, 0, screenWidth / 2, 20 });
    title->setText(text);
    title->setTextColor(kit::Color::white());
    title->setTextAlignment(kit::TextAlignment::Center);
    return title;
}

PickerParts::StyleStrip PickerParts::styleStrip(double screenWidth)
{
    StyleStrip parts;
    parts.strip = kit::make<kit::ImageView>(kit::Rect { 0, 64, screenWidth, 44 });
    parts.strip->setBackgroundColor(AddColor::readBgColor());
    // Turned on so touches inside the strip reach the button on it.
    parts.strip->setUserInteractionEnabled(true);

    parts.button = kit::make<CircleButton>(kit::Rect { 20, 9, 100, 34 });
    parts.button->bgImageView->setBackgroundColor(AddColor::navGreen());
    parts.button->bgImageView->setCornerRadius(15);
    parts.button->myLabel->setText(SaiView::allStylesName);
    parts.button->myLabel->setTextColor(kit::Color::white());
    auto label = parts.button->myLabel->frame();
    // Only the label's x changes, to 25; its y and size stay as they were.
    parts.button->myLabel->setFrame({ 25, label.y(), label.width(), label.height() });
    parts.strip->addSubview(parts.button);

    // In the button's coordinates: 65 from its left edge, inside its 100-point width.
    parts.triangle = kit::make<kit::ImageView>(kit::Rect { 65, 12, 10, 10 });
    parts.triangle->setImageNamed("icon_triangle");
    parts.button->addSubview(parts.triangle);
    return parts;
}

std::shared_ptr<kit::Button> PickerParts::footerButton(kit::Size screen, std::function<void()> action)
{
    // On 375 x 667 this is (7, 616, 361, 44), ending 7 above the bottom edge.
    auto button = kit::make<kit::Button>(kit::Rect { 7, screen.height - 51, screen.width - 14, 44 });
    button->setBackgroundColor(AddColor::navGreen());
    button->setTitle(nextTitle);
    button->setTitleColor(kit::Color::white());
    // The action is moved into the handler, which ignores the Control argument.
    button->addTarget(kit::ControlEvent::TouchUpInside, [action = std::move(action)](kit::Control&) { action(); });
    return button;
}

std::shared_ptr<kit::Control> PickerParts::cover(const kit::Rect& bounds, std::function<void()> action)
{
    auto cover = kit::make<kit::Control>(bounds);
    cover->setBackgroundColor(kit::Color { 0, 0, 0, 0.5 });
    cover->addTarget(kit::ControlEvent::TouchUpInside, [action = std::move(action)](kit::Control&) { action(); });
    return cover;
}

std::vector<std::shared_ptr<Slider>> PickerParts::itemsWithIds(const kit::Value& reply)
{
    std::vector<std::shared_ptr<Slider>> items;
    // A reply that is not an array gives a bound of 0 and so an empty list.
    for (size_t i = 0; i < (reply.isArray() ? reply.count() : 0); ++i) {
        if (!reply[i].isDictionary())
            continue;
        auto item = Slider::initWithDic(reply[i]);
        // Records whose idd is nil are dropped even when the element was an object.
        if (!item->idd.isNil())
            items.push_back(item);
    }
    return items;
}

}
