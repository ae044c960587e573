#include "home/StudentReadTableViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebImage.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/Settings.h"
#include "support/StarRatingView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

void moveBy(kit::View& view, double dx, double dy, double dw = 0, double dh = 0)
{
    auto frame = view.frame();
    view.setFrame({ frame.x() + dx, frame.y() + dy, frame.width() + dw, frame.height() + dh });
}

std::string textOf(const kit::Value& value)
{
    return value.isNil() ? std::string() : format("%@", value);
}

const kit::Value& field(const std::shared_ptr<Login>& record, kit::Value Login::*member)
{
    static const kit::Value nil;
    return record ? (*record).*member : nil;
}

}

StudentReadTableViewCell::StudentReadTableViewCell(kit::TableViewCellStyle style, std::string identifier)
    : kit::TableViewCell(style, std::move(identifier))
{
    const auto green = AddColor::navGreen();

    bgImageView = kit::make<kit::ImageView>();
    bgImageView->setBackgroundColor(kit::Color::white());
    bgImageView->setCornerRadius(10);
    bgImageView->setBorderWidth(0.5);
    bgImageView->setBorderColor(green);
    bgImageView->setClipsToBounds(false);
    contentView()->addSubview(bgImageView);

    headerImage = kit::make<kit::ImageView>();
    headerImage->setBackgroundColor(kit::Color::white());
    headerImage->setBorderWidth(2);
    headerImage->setBorderColor(green);
    contentView()->addSubview(headerImage);

    titleLabel = kit::make<kit::Label>();
    titleLabel->setTextAlignment(kit::TextAlignment::Center);
    bgImageView->addSubview(titleLabel);

    nicknameLabel = kit::make<kit::Label>();
    nicknameLabel->setTextAlignment(kit::TextAlignment::Center);
    nicknameLabel->setTextColor(kit::Color::gray());
    nicknameLabel->setFont(kit::Font::systemFont(13));
    bgImageView->addSubview(nicknameLabel);

    feelLabel = kit::make<kit::Label>();
    feelLabel->setTextAlignment(kit::TextAlignment::Center);
    feelLabel->setFont(kit::Font::systemFont(14));
    bgImageView->addSubview(feelLabel);

    const auto yellow = AddColor::colorFromHexCode("#ebde00");
    weiLabel = kit::make<kit::Label>();
    weiLabel->setText("未评分");
    weiLabel->setTextAlignment(kit::TextAlignment::Center);
    weiLabel->setFont(kit::Font::systemFont(13));
    weiLabel->setTextColor(yellow);
    weiLabel->setBorderWidth(0.5);
    weiLabel->setBorderColor(yellow);
    weiLabel->setCornerRadius(5);
    bgImageView->addSubview(weiLabel);

    starView = kit::make<StarRatingView>(kit::Rect {});
    bgImageView->addSubview(starView);

    logo = kit::make<kit::ImageView>();
    bgImageView->addSubview(logo);

    modeLabel = kit::make<kit::Label>();
    modeLabel->setFont(kit::Font::systemFont(11));
    bgImageView->addSubview(modeLabel);

    timeLabel = kit::make<kit::Label>();
    timeLabel->setFont(kit::Font::systemFont(12));
    timeLabel->setTextColor(kit::Color::gray());
    bgImageView->addSubview(timeLabel);
}

void StudentReadTableViewCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();

    bgImageView->setFrame({ w / 5, 3, 4 * w / 5 - 10, h - 6 });
    headerImage->setFrame({ 10, 4, h - 8, h - 8 });
    headerImage->setCornerRadius((h - 8) / 2);
    headerImage->setClipsToBounds(true);
    titleLabel->setFrame({ w / 5, h / f32(11.9), w / 2, h / f32(5.95) });
    nicknameLabel->setFrame({ w / 5, h / f32(3.96), w / 2, h / f32(5.95) });
    weiLabel->setFrame({ w / f32(3.4) + 35, h / f32(1.7), 50, 20 });
    starView->setFrame({ w / f32(3.4) + 10, h / f32(1.7), 100, 20 });
    starView->setHidden(rateIsZero);
    weiLabel->setHidden(!rateIsZero);
    feelLabel->setFrame({ w / 5, h / f32(2.38), w / 2, h / f32(5.95) });
    logo->setFrame({ w / f32(3.04), h / f32(1.27), 10, 10 });
    modeLabel->setFrame({ w / f32(2.71), h / f32(1.33), w / f32(6.81), h / 7 });
    timeLabel->setFrame({ w / f32(1.97), h / f32(1.33), w / 2.5, h / 7 });

    applyScreenCorrections();
    addValue();
}

void StudentReadTableViewCell::applyScreenCorrections()
{
    const auto screen = kit::Screen::main().size();
    if (screen == kit::Size { 320, 480 }) {
        for (auto* label : { titleLabel.get(), nicknameLabel.get(), feelLabel.get() })
            moveBy(*label, 0, -5);
        moveBy(*starView, -7, -3);
        moveBy(*logo, -6, 2);
        moveBy(*modeLabel, -5, 3);
        moveBy(*timeLabel, 0, 3);
        moveBy(*weiLabel, -10, -1);
    } else if (screen.width == 320) {
        for (auto* label : { titleLabel.get(), nicknameLabel.get(), feelLabel.get() })
            moveBy(*label, 0, -5);
        moveBy(*starView, -7, 0);
        moveBy(*logo, -5, 3);
        moveBy(*modeLabel, -5, 3);
        moveBy(*timeLabel, 0, 3);
        moveBy(*weiLabel, -7, 0);
    } else if (screen == kit::Size { 375, 667 }) {
        moveBy(*titleLabel, 0, -8);
        moveBy(*nicknameLabel, 0, -8);
        moveBy(*starView, 0, -4);
        moveBy(*feelLabel, 2, -10);
        moveBy(*weiLabel, 2, -4);
        moveBy(*logo, -5, -2, 5, 5);
        modeLabel->setFont(kit::Font::systemFont(13));
        moveBy(*modeLabel, -5, 0);
        timeLabel->setFont(kit::Font::systemFont(14));
    } else if (screen == kit::Size { 414, 736 }) {
        moveBy(*titleLabel, 0, -8);
        moveBy(*nicknameLabel, 0, -8);
        moveBy(*starView, 8, -4);
        moveBy(*feelLabel, 2, -10);
        moveBy(*weiLabel, 8, -4);
        moveBy(*modeLabel, -8, 0);
        modeLabel->setFont(kit::Font::systemFont(15));
        moveBy(*logo, -7, 0, 3, 3);
        timeLabel->setFont(kit::Font::systemFont(14));
    }
}

void StudentReadTableViewCell::addValue()
{
    // The path becomes an address as on the other reading lists.
    auto path = textOf(field(article, &Login::img_url));
    auto url = path.empty() ? std::string() : Settings::serverAddress(path);
    if (url != m_headerImageUrl) {
        m_headerImageUrl = url;
        kit::setImageWithURL(headerImage, url);
    }
    titleLabel->setText(textOf(field(article, &Login::title)));
    feelLabel->setText(format("%@  %@", field(student, &Login::team_class), field(student, &Login::name)));
    nicknameLabel->setText(format("%@%@", field(student, &Login::district), field(student, &Login::school)));
    logo->setImageNamed("icon_reader_Magenta");
    modeLabel->setText(textOf(field(reading, &Login::name)));
    timeLabel->setText(textOf(field(rec, &Login::created_at)));
    starView->setStarNumber(field(rec, &Login::rate).integerValue());
}

}
