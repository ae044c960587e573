/*
 * Builds a title row from six subviews and lays them out from the row's size on each layout pass.
 * Each pass reads the title, name and count from the stored record.
 */
#include "studio/ReadTableViewCell.h"

#include "kit/core/Value.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Slider.h"

namespace tamsola {

using kit::f32;

ReadTableViewCell::ReadTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier)
    : kit::TableViewCell(style, reuseIdentifier)
{
    bgImageView = kit::make<kit::ImageView>();
    bgImageView->setBackgroundColor(kit::Color::white());
    titleLabel = kit::make<kit::Label>();
    nickname = kit::make<kit::Label>();
    logo = kit::make<kit::ImageView>();
    number = kit::make<kit::Label>();
    lineView = kit::make<kit::View>();
    // bgImageView goes in first, so the card lies under the labels, icon and line.
    for (auto view : std::initializer_list<std::shared_ptr<kit::View>> { bgImageView, titleLabel, nickname, logo, number, lineView })
        contentView()->addSubview(view);
}

void ReadTableViewCell::setRead(std::shared_ptr<Slider> record)
{
    read = std::move(record);
    setNeedsLayout();
}

void ReadTableViewCell::setIsFinall(bool finall)
{
    isFinall = finall;
    setNeedsLayout();
}

kit::Rect ReadTableViewCell::nicknameFrame(double w, double h, size_t nameLength)
{
    // On a 375 x 80 row the base frame is (140.4, 45, 75, 20); a 6-unit name moves it to x 90.4
    // and widens it to 125.
    kit::Rect frame { w / f32(2.67), h / 2 + 5, w / 5, h / 4 };
    // Names of 0 to 3 units keep the base frame.
    if (nameLength == 4 || nameLength == 5)
        frame.origin.x -= 20;
    else if (nameLength >= 6) {
        frame.origin.x -= 50;
        frame.size.width += 50;
    }
    return frame;
}

void ReadTableViewCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double w = bounds.width();
    double h = bounds.height();
    // White at half alpha serves as the gray of the name, the count and the line.
    auto gray = kit::Color::white(0.5);

    bgImageView->setFrame({ 7, 7, w - 14, h - 7 });
    bgImageView->setHidden(false);

    titleLabel->setFrame({ 0, h / 8 + 5, w, h / 4 });
    titleLabel->setTextAlignment(kit::TextAlignment::Center);
    // Colours are reset on every pass before the isFinall check. A reused row that was in the
    // white-on-dark form returns to the card form when isFinall is false.
    titleLabel->setTextColor(kit::Color::black());

    std::string name = read ? read->name.text() : std::string();
    // The length is counted in UTF-16 units, the unit nicknameFrame's thresholds use.
    nickname->setFrame(nicknameFrame(w, h, kit::utf16Length(name)));
    nickname->setFont(kit::Font::systemFont(13));
    nickname->setTextColor(gray);

    logo->setFrame({ w / 1.875, h / f32(1.86) + 5, 15, 15 });
    logo->setImageNamed("icon_reader_Magenta");

    number->setFrame({ w / f32(1.7), h / f32(1.86) + 4, w / 9.375, h / 4 });
    number->setFont(kit::Font::systemFont(13));
    number->setTextColor(gray);

    lineView->setFrame({ 20, h - 5, w - 40, 1 });
    lineView->setBackgroundColor(gray);

    titleLabel->setText(read ? read->title.text() : std::string());
    nickname->setText(name);
    number->setText(read ? textForm(read->count) : std::string());

    // Replaces the card with a full-size hidden background and turns every text and the line
    // white.
    if (isFinall) {
        bgImageView->setFrame({ 0, 0, w, h });
        bgImageView->setHidden(true);
        titleLabel->setTextColor(kit::Color::white());
        nickname->setTextColor(kit::Color::white());
        number->setTextColor(kit::Color::white());
        lineView->setBackgroundColor(kit::Color::white());
    }
}

std::string ReadTableViewCell::textForm(const kit::Value& value)
{
    // A nil value shows nothing; any other value shows its description.
    return value.isNil() ? std::string() : value.description();
}

}
