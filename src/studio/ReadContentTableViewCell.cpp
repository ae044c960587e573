#include "studio/ReadContentTableViewCell.h"

#include <algorithm>

#include "kit/core/Value.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "models/Slider.h"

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

double ReadContentTableViewCell::liftForLength(size_t length, kit::Size screen)
{
    if (screen == kit::Size { 375, 667 }) {
        if (length >= 1501)
            return 30;
        if (length >= 498)
            return 10;
    }
    if (screen == kit::Size { 414, 736 } && length >= 1501)
        return 20;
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
    contentLabel->setFrame(labelFrame(content, contentLabel->font(), { w, h }, liftForLength(length, kit::Screen::main().size())));
    contentLabel->setTextAlignment(length <= longestCentredText ? kit::TextAlignment::Center : kit::TextAlignment::Left);
    contentLabel->setTextColor(kit::Color::black());

    if (isFinall) {
        bgImageView->setFrame({ 0, 0, w, h });
        bgImageView->setHidden(true);
        contentLabel->setTextColor(kit::Color::white());
    }
}

}
