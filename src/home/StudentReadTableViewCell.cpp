/*
 * Lays out and fills one row of the readings overlay. The constructor builds the card and its
 * labels once. Each layoutSubviews places them as fractions of the content view's size, nudges
 * them by the entry for the current screen and shows either the stars or the unrated mark from
 * rateIsZero. It then fills them from the records through addValue. Because filling happens during
 * layout, inputs set by the data source appear only after the next layout pass.
 */
#include "home/StudentReadTableViewCell.h"

#include <optional>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/ChangeFrame.h"
#include "support/Screen.h"
#include "support/Settings.h"
#include "support/StarRatingView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

// What each screen changes in the row after its base layout: the title and school lines, the
// class-and-name line, the stars or the "unrated" mark, the icon, the mode and the time, and
// the fonts of the last two.
struct RowAdjustment {
    FrameDelta lines {};
    FrameDelta feel {};
    FrameDelta stars {};
    FrameDelta wei {};
    FrameDelta logo {};
    FrameDelta mode {};
    FrameDelta time {};
    std::optional<double> modeFontSize {};
    // Left unset, these keep the constructor's 11- and 12-point fonts, as in the 320-wide entries
    // and .other.
    std::optional<double> timeFontSize {};
};
// Only the 375 and 414 entries change fonts or carry four-value deltas for the icon.
constexpr PerScreen<RowAdjustment> rowAdjustments {
    .size320x480 = { .lines = { 0, -5 }, .feel = { 0, -5 }, .stars = { -7, -3 }, .wei = { -10, -1 }, .logo = { -6, 2 }, .mode = { -5, 3 }, .time = { 0, 3 } },
    .size320x568 = { .lines = { 0, -5 }, .feel = { 0, -5 }, .stars = { -7, 0 }, .wei = { -7, 0 }, .logo = { -5, 3 }, .mode = { -5, 3 }, .time = { 0, 3 } },
    .size375x667 = { .lines = { 0, -8 }, .feel = { 2, -10 }, .stars = { 0, -4 }, .wei = { 2, -4 }, .logo = { -5, -2, 5, 5 }, .mode = { -5, 0 }, .modeFontSize = 13, .timeFontSize = 14 },
    .size414x736 = { .lines = { 0, -8 }, .feel = { 2, -10 }, .stars = { 8, -4 }, .wei = { 8, -4 }, .logo = { -7, 0, 3, 3 }, .mode = { -8, 0 }, .modeFontSize = 15, .timeFontSize = 14 },
    .other = {},
};

// A nil value becomes an empty string instead of whatever %@ would print for it.
std::string textOf(const kit::Value& value)
{
    return value.isNil() ? std::string() : format("%@", value);
}

// Reads one member through a pointer to member, as in field(article, &Login::title). A null record
// yields a static nil value that lives for the whole program, so callers need no null checks.
const kit::Value& field(const std::shared_ptr<Login>& record, kit::Value Login::*member)
{
    static const kit::Value nil;
    return record ? (*record).*member : nil;
}

}

StudentReadTableViewCell::StudentReadTableViewCell(kit::TableViewCellStyle style, std::string identifier)
    : kit::TableViewCell(style, std::move(identifier))
{
    // The navigation green is shared by the card's border and the picture's ring.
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
    // The text views are children of the card, so the frames set in layoutSubviews are relative to
    // the card, not to the content view.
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
    // The mark's text is fixed; layoutSubviews changes only whether it is shown.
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

    // For a 375 x 120 content view the card starts at x = 75 and is 4 · 375 / 5 − 10 = 290 wide,
    // inset 3 at the top and bottom. The picture is a 112-point square at (10, 4), made round by
    // its corner radius of 56.
    bgImageView->setFrame({ w / 5, 3, 4 * w / 5 - 10, h - 6 });
    headerImage->setFrame({ 10, 4, h - 8, h - 8 });
    headerImage->setCornerRadius((h - 8) / 2);
    headerImage->setClipsToBounds(true);
    titleLabel->setFrame({ w / 5, h / f32(11.9), w / 2, h / f32(5.95) });
    nicknameLabel->setFrame({ w / 5, h / f32(3.96), w / 2, h / f32(5.95) });
    weiLabel->setFrame({ w / f32(3.4) + 35, h / f32(1.7), 50, 20 });
    starView->setFrame({ w / f32(3.4) + 10, h / f32(1.7), 100, 20 });
    // Exactly one of the stars and the unrated mark shows, so rateIsZero has to be set before this
    // pass.
    starView->setHidden(rateIsZero);
    weiLabel->setHidden(!rateIsZero);
    feelLabel->setFrame({ w / 5, h / f32(2.38), w / 2, h / f32(5.95) });
    logo->setFrame({ w / f32(3.04), h / f32(1.27), 10, 10 });
    modeLabel->setFrame({ w / f32(2.71), h / f32(1.33), w / f32(6.81), h / 7 });
    timeLabel->setFrame({ w / f32(1.97), h / f32(1.33), w / 2.5, h / 7 });

    // The deltas are applied after the base frames are set again on each pass, so they never stack
    // up from one pass to the next.
    applyScreenCorrections();
    addValue();
}

void StudentReadTableViewCell::applyScreenCorrections()
{
    const auto& adjustment = rowAdjustments.current();
    for (auto* label : { titleLabel.get(), nicknameLabel.get() })
        ChangeFrame::changeFrameBy(*label, adjustment.lines);
    ChangeFrame::changeFrameBy(*feelLabel, adjustment.feel);
    ChangeFrame::changeFrameBy(*starView, adjustment.stars);
    ChangeFrame::changeFrameBy(*weiLabel, adjustment.wei);
    ChangeFrame::changeFrameBy(*logo, adjustment.logo);
    ChangeFrame::changeFrameBy(*modeLabel, adjustment.mode);
    ChangeFrame::changeFrameBy(*timeLabel, adjustment.time);
    if (adjustment.modeFontSize)
        modeLabel->setFont(kit::Font::systemFont(*adjustment.modeFontSize));
    if (adjustment.timeFontSize)
        timeLabel->setFont(kit::Font::systemFont(*adjustment.timeFontSize));
}

void StudentReadTableViewCell::addValue()
{
    // The path becomes an address as on the other reading lists.
    auto path = textOf(field(article, &Login::img_url));
    auto url = path.empty() ? std::string() : Settings::serverAddress(path);
    // The picture is requested only when the address changes, so repeated layout passes do not
    // reload it; a change to an empty address is still passed on.
    if (url != m_headerImageUrl) {
        m_headerImageUrl = url;
        kit::setImageWithURL(headerImage, url);
    }
    titleLabel->setText(textOf(field(article, &Login::title)));
    // Two spaces separate the class from the name.
    feelLabel->setText(format("%@  %@", field(student, &Login::team_class), field(student, &Login::name)));
    nicknameLabel->setText(format("%@%@", field(student, &Login::district), field(student, &Login::school)));
    logo->setImageNamed("icon_reader_Magenta");
    modeLabel->setText(textOf(field(reading, &Login::name)));
    timeLabel->setText(textOf(field(rec, &Login::created_at)));
    // The stars come from the rate's integer value; a row with rateIsZero hides them anyway.
    starView->setStarNumber(field(rec, &Login::rate).integerValue());
}

}
