/*
 * Builds a reading-mode tile from a picture view and a centred label, sizes them from the layout
 * attributes and fills them from a role record in setMode. The constructor subscribes to the
 * mode-chosen notification through the token it holds. Each post recolours the label by comparing
 * the posted object with the item index the owner last set on this cell.
 */
#include "studio/ChooseModeCollectionViewCell.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/CollectionViewLayoutAttributes.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "models/Slider.h"
#include "support/Notifications.h"
#include "support/Settings.h"

namespace tamsola {

ChooseModeCollectionViewCell::ChooseModeCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
{
    bgImageView = kit::make<kit::ImageView>();
    titleLabel = kit::make<kit::Label>();
    titleLabel->setTextAlignment(kit::TextAlignment::Center);
    contentView()->addSubview(bgImageView);
    contentView()->addSubview(titleLabel);
    // The closure captures this; the token in m_colorObserver ties the subscription to this cell.
    m_colorObserver = kit::NotificationCenter::defaultCenter().observe(notification::modeChosen, [this](const kit::Notification& n) {
        changeTextColor(n.object);
    });
}

void ChooseModeCollectionViewCell::applyLayoutAttributes(const kit::CollectionViewLayoutAttributes& attributes)
{
    double w = attributes.frame.width();
    double h = attributes.frame.height();
    // The picture takes the top four fifths and the label the bottom fifth. For example, a
    // 150-high tile gives a 120-high picture and a 30-high label at y 120.
    bgImageView->setFrame({ 0, 0, w, 4 * h / 5 });
    titleLabel->setFrame({ 0, 4 * h / 5, w, h / 5 });
}

void ChooseModeCollectionViewCell::setMode(std::shared_ptr<Slider> role)
{
    mode = std::move(role);
    // The tile picture's address is used as the server gives it.
    kit::setImageWithURL(bgImageView, Settings::serverAddress(kit::format("%@", mode ? mode->file_url : kit::Value())));
    // A null role clears the label; the picture gets the address built from an empty value.
    titleLabel->setText(mode ? mode->name.text() : std::string());
}

void ChooseModeCollectionViewCell::changeTextColor(const kit::Value& object)
{
    // Compares text: the item index formatted as decimal against the notification object's
    // description. A post of "3" therefore matches only the tile whose item is 3.
    bool chosen = kit::format("%ld", indexPath_item) == object.description();
    titleLabel->setTextColor(chosen ? kit::Color::rgb(0.5, 0, 0.5) : kit::Color::black());
}

}
