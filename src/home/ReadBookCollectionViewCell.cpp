/*
 * Builds one tile of the articles grid. The constructor makes the views once and adds them to the
 * content view. layoutSubviews places each view as a fraction of the tile's bounds, so the tile
 * scales with whatever size the grid gives it. setArt fills the cover, title, author and read
 * count from a Slider record, and empties them when given null.
 */
#include "home/ReadBookCollectionViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "models/Slider.h"
#include "studio/ReadTableViewCell.h"
#include "support/Settings.h"

namespace tamsola {

using kit::f32;

ReadBookCollectionViewCell::ReadBookCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
{
    // Half-white grey, shared by the author text and the divider line.
    auto gray = kit::Color::white(0.5);
    bgImageView = kit::make<kit::ImageView>();
    cover = kit::make<kit::ImageView>();
    cover->setContentMode(kit::ContentMode::ScaleAspectFill);
    cover->setClipsToBounds(true);
    nameLabel = kit::make<kit::Label>();
    nameLabel->setFont(kit::Font::systemFont(15));
    nickname = kit::make<kit::Label>();
    nickname->setFont(kit::Font::systemFont(13));
    nickname->setTextColor(gray);
    logo = kit::make<kit::ImageView>();
    logo->setImageNamed("icon_reader_green");
    number = kit::make<kit::Label>();
    number->setFont(kit::Font::systemFont(11));
    lineView = kit::make<kit::View>();
    lineView->setBackgroundColor(gray);
    for (auto view : std::initializer_list<std::shared_ptr<kit::View>> { bgImageView, cover, nameLabel, nickname, logo, number, lineView })
        contentView()->addSubview(view);
}

void ReadBookCollectionViewCell::layoutSubviews()
{
    kit::CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    bgImageView->setFrame({ 0, 0, w, h });
    // Each frame is a fraction of w and h. For a 150 x 200 tile the cover starts at x = 150 /
    // 9.375 = 16 and y ≈ 200 / 11.11 ≈ 18, and is about 118 wide and 97 high.
    cover->setFrame({ w / 9.375, h / f32(11.11), w / f32(1.27), h / f32(2.06) });
    nameLabel->setFrame({ w / f32(9.38), h / f32(1.56), w / 2 + 10, h / f32(9.38) });
    nickname->setFrame({ w / 9.375, h / f32(1.21), w / 2, h / f32(8.33) });
    logo->setFrame({ w / f32(1.38), h / f32(1.21), w / 12.5, h / f32(11.11) });
    number->setFrame({ w / f32(1.23), h / f32(1.19), w / 6.25, h / 16.75 });
    lineView->setFrame({ w / 9.375, h / f32(1.26), w / f32(1.27), 1 });
}

void ReadBookCollectionViewCell::setArt(std::shared_ptr<Slider> article)
{
    art = std::move(article);
    std::string path = art ? art->img_url.text() : std::string();
    // An empty path is passed on as an empty address rather than being joined to the server
    // address.
    kit::setImageWithURL(cover, path.empty() ? std::string() : Settings::serverAddress(path));
    nameLabel->setText(art ? art->title.text() : std::string());
    nickname->setText(art ? art->name.text() : std::string());
    // The count is formatted by ReadTableViewCell::textForm, as on the other reading lists.
    number->setText(art ? ReadTableViewCell::textForm(art->count) : std::string());
}

}
