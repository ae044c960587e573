#include "studio/ReadContentTableViewCell.h"

#include <algorithm>

#include "kit/core/Value.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Slider.h"
#include "support/Screen.h"

namespace tamsola {

ReadContentTableViewCell::ReadContentTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier)
    : kit::TableViewCell(style, reuseIdentifier)
{
    bgImageView = kit::make<kit::ImageView>();
    contentLabel = kit::make<kit::Label>();
    contentView()->addSubview(bgImageView);
    contentView()->addSubview(contentLabel);
}

void ReadContentTableViewCell::setRead(std::shared_ptr<Slider> record)
{
    read = std::move(record);
    setNeedsLayout();
}

void ReadContentTableViewCell::setIsFinall(bool finall)
{
    isFinall = finall;
    setNeedsLayout();
}

namespace {

// How far the text moves up on each screen: texts of 1501 UTF-16 units or more, and those of
// 498 to 1500.
struct TextLift {
    double longText { 0 };
    double mediumText { 0 };
};
constexpr PerScreen<TextLift> textLifts { .size320x480 = {}, .size320x568 = {}, .size375x667 = { 30, 10 }, .size414x736 = { 20, 0 }, .other = {} };

}

double ReadContentTableViewCell::liftForLength(size_t length, Screen screen)
{
    const auto& lift = textLifts.at(screen);
    if (length >= 1501)
        return lift.longText;
    if (length >= 498)
        return lift.mediumText;
    return 0;
}

kit::Rect ReadContentTableViewCell::labelFrame(const std::string& content, const kit::Font& labelFont, kit::Size row, double lift)
{
    double width = row.width - 34;
    double measured = kit::TextLayout::measure(content, kit::Font::systemFont(fontSize), { row.width - 14, 10000 }).height;
    double whole = kit::TextLayout::measure(content, labelFont, { width, 10000 }).height;
    // The row is measured at the table's width, the label at the card's and in a smaller font:
    // either may be the taller. The label grows to its whole text as far as the row allows and
    // stays inside the row, lifted only as far as its first line stays in the row.
    double height = std::min(std::max(measured, whole), row.height);
    double drawn = kit::TextLayout::measureLines(content, labelFont, { width, height }, 0, kit::LineBreakMode::WordWrap).height;
    double slack = (height - drawn) / 2;
    double y = std::min(std::max(-lift, -slack), row.height - height);
    return { 20, y, width, height };
}

void ReadContentTableViewCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double w = bounds.width();
    double h = bounds.height();

    bgImageView->setFrame({ 7, 0, w - 14, h });
    bgImageView->setBackgroundColor(kit::Color::white());
    bgImageView->setHidden(false);

    std::string content = read ? read->content.text() : std::string();
    size_t length = kit::utf16Length(content);
    contentLabel->setText(content);
    contentLabel->setNumberOfLines(0);
    contentLabel->setFrame(labelFrame(content, contentLabel->font(), { w, h }, liftForLength(length, currentScreenPreset())));
    contentLabel->setTextAlignment(length <= longestCentredText ? kit::TextAlignment::Center : kit::TextAlignment::Left);
    contentLabel->setTextColor(kit::Color::black());

    if (isFinall) {
        bgImageView->setFrame({ 0, 0, w, h });
        bgImageView->setHidden(true);
        contentLabel->setTextColor(kit::Color::white());
    }
}

}
