/*
 * Builds and fills the recommended-reading card. The constructor puts the rounded card and the
 * picture in the content view and places the texts, stars, icons and counts inside the card. The
 * four setters store an entry's records and ask for layout. Each layoutSubviews pass sets every
 * frame in proportion to the content view's size, shifts the frames by the current screen's
 * adjustment, and then addValue fills the views from whatever records are set at that moment.
 */
#include "lists/RecoReadTableViewCell.h"

#include <optional>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "support/AddColor.h"
#include "support/ChangeFrame.h"
#include "support/Screen.h"
#include "support/Settings.h"
#include "support/StarRatingView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

// A missing record reads as one shared default Login, so addValue can format an unset cell without
// checking each record.
const Login& orBlank(const std::shared_ptr<Login>& record)
{
    static const Login blank;
    return record ? *record : blank;
}

// What each screen changes in the card after its base layout: the three text lines, the stars,
// the two icons and the two counts beside them, and the fonts of the title and the counts.
struct CardAdjustment {
    FrameDelta lines {};
    FrameDelta stars {};
    FrameDelta logo1 {};
    FrameDelta logo2 {};
    FrameDelta counts {};
    std::optional<double> titleFontSize {};
    std::optional<double> countFontSize {};
};
// Both 320-wide screen sizes use this one adjustment, which sets no font sizes, so those screens
// keep the fonts the constructor chose.
constexpr CardAdjustment narrowCard { .lines = { 0, -8 }, .stars = { -7, -6 }, .logo1 = { 0, -5 }, .logo2 = { 0, -5 }, .counts = { 0, -5 } };
// current() picks the entry for the running screen; `other` holds only default deltas and no font
// sizes.
constexpr PerScreen<CardAdjustment> cardAdjustments {
    .size320x480 = narrowCard,
    .size320x568 = narrowCard,
    .size375x667 = { .lines = { 0, -8 }, .stars = { 0, -4 }, .logo1 = { -3, -7, 5, 5 }, .logo2 = { -3, -8, 5, 5 }, .counts = { 0, -5 }, .countFontSize = 13 },
    .size414x736 = { .lines = { 0, -8 }, .stars = { 5, -4 }, .logo1 = { -2, -7.5, 5, 5 }, .logo2 = { -2, -7.5, 5, 5 }, .counts = { 0, -5 }, .titleFontSize = 17, .countFontSize = 14 },
    .other = {},
};

// Gives a centred label in the system font of the given size. label2 is built without this helper,
// so it keeps the default alignment.
std::shared_ptr<kit::Label> centredLabel(double fontSize)
{
    auto label = kit::make<kit::Label>();
    label->setFont(kit::Font::systemFont(fontSize));
    label->setTextAlignment(kit::TextAlignment::Center);
    return label;
}

}

RecoReadTableViewCell::RecoReadTableViewCell(kit::TableViewCellStyle style, std::string identifier)
    : kit::TableViewCell(style, std::move(identifier))
{
    bgImageView = kit::make<kit::ImageView>();
    bgImageView->setCornerRadius(10);
    // The card does not clip, so its subviews still show where they reach past its bounds.
    bgImageView->setClipsToBounds(false);
    bgImageView->setBackgroundColor(kit::Color::white());
    bgImageView->setBorderWidth(0.5);
    bgImageView->setBorderColor(AddColor::navGreen());
    bgImageView->setUserInteractionEnabled(true);
    contentView()->addSubview(bgImageView);

    // The picture is a sibling of the card in the content view, not a child of it; layoutSubviews
    // makes it round.
    headerImage = kit::make<kit::ImageView>();
    headerImage->setBackgroundColor(kit::Color::white());
    headerImage->setBorderWidth(2);
    headerImage->setBorderColor(AddColor::navGreen());
    contentView()->addSubview(headerImage);

    titleLabel = centredLabel(14);
    nicknameLabel = centredLabel(13);
    nicknameLabel->setTextColor(kit::Color::gray());
    modeLabel = centredLabel(13);
    starView = kit::make<StarRatingView>(kit::Rect {});
    logo1 = kit::make<kit::ImageView>();
    logo1->setImageNamed("icon_reader_Magenta");
    label1 = centredLabel(10);
    logo2 = kit::make<kit::ImageView>();
    logo2->setImageNamed("icon_praise_Magenta");
    label2 = kit::make<kit::Label>();
    label2->setFont(kit::Font::systemFont(10));
    // Every view except the picture is a subview of the card, so the frames set for them in
    // layoutSubviews are in the card's coordinates.
    for (auto view : std::initializer_list<std::shared_ptr<kit::View>> { titleLabel, nicknameLabel, modeLabel, starView, logo1, label1, logo2, label2 })
        bgImageView->addSubview(view);
}

// Each setter only stores its record and marks the cell for layout; the labels change on the next
// layout pass, when addValue reads all four records.
void RecoReadTableViewCell::setRec(std::shared_ptr<Login> record)
{
    rec = std::move(record);
    setNeedsLayout();
}

void RecoReadTableViewCell::setArticle(std::shared_ptr<Login> record)
{
    article = std::move(record);
    setNeedsLayout();
}

void RecoReadTableViewCell::setStudent(std::shared_ptr<Login> record)
{
    student = std::move(record);
    setNeedsLayout();
}

void RecoReadTableViewCell::setReading(std::shared_ptr<Login> record)
{
    reading = std::move(record);
    setNeedsLayout();
}

void RecoReadTableViewCell::showRow(const ReadingEntryLists& lists, size_t row)
{
    // These two settings come before the bounds check, so a row past the end still gets the list's
    // look.
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(AddColor::readBgColor());
    // Past the end, the inputs from the cell's previous row stay in place.
    if (row >= lists.size())
        return;
    setRec(lists.reco_Arr()[row]);
    setArticle(lists.article_Read_Arr()[row]);
    setStudent(lists.student_Read_Arr()[row]);
    setReading(lists.reading_role_Read_Arr()[row]);
}

void RecoReadTableViewCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    double W = contentView()->bounds().width();
    // The card geometry uses a height 5 larger than the content view's. For a 375 by 100 content
    // view, W is 375 and H is 105. The card frame is then (75, 6, 290, 93) and the picture is 97
    // square at (10, 4).
    double H = contentView()->bounds().height() + 5;

    bgImageView->setFrame({ W / 5, 6, 4 * W / 5 - 10, H - 12 });
    headerImage->setFrame({ 10, 4, H - 8, H - 8 });
    // A radius of half the side turns the square picture into a circle, and clipping cuts the
    // image to that circle.
    headerImage->setCornerRadius((H - 8) / 2);
    headerImage->setClipsToBounds(true);
    // The three text lines are W/2 wide, start at W/5 in the card and are each H/5.95 high. With H
    // = 105 their tops are about 8.8, 26.5 and 44.1, and each is about 17.6 high.
    titleLabel->setFrame({ W / 5, H / f32(11.9), W / 2, H / f32(5.95) });
    nicknameLabel->setFrame({ W / 5, H / f32(3.96), W / 2, H / f32(5.95) });
    modeLabel->setFrame({ W / 5, H / f32(2.38), W / 2, H / f32(5.95) });
    starView->setFrame({ W / f32(3.4) + 10, H / f32(1.7), 100, 20 });
    // The icons and counts share a row near the bottom of the card. With H = 105 the icons start
    // at about 84.7 (H/1.24) and the counts slightly higher, at about 83.3 (H/1.26).
    logo1->setFrame({ W / f32(3.125), H / f32(1.24), W / f32(37.5), H / f32(13.9) });
    label1->setFrame({ W / f32(2.88), H / f32(1.26), W / f32(8.3) + 10, H / f32(9.2) });
    logo2->setFrame({ W / f32(1.875), H / f32(1.24), W / f32(37.5), H / f32(13.9) });
    label2->setFrame({ W / f32(1.75), H / f32(1.26), W / f32(8.3) + 10, H / f32(9.2) });

    // The shifts are applied to frames that were just set again from scratch, so repeated layout
    // passes do not add them up.
    const auto& adjustment = cardAdjustments.current();
    for (auto* label : { titleLabel.get(), nicknameLabel.get(), modeLabel.get() })
        ChangeFrame::changeFrameBy(*label, adjustment.lines);
    ChangeFrame::changeFrameBy(*starView, adjustment.stars);
    ChangeFrame::changeFrameBy(*logo1, adjustment.logo1);
    ChangeFrame::changeFrameBy(*logo2, adjustment.logo2);
    // Both counts get the same shift and, where the screen sets one, the same font size; otherwise
    // they keep size 10 from the constructor.
    for (auto* label : { label1.get(), label2.get() }) {
        ChangeFrame::changeFrameBy(*label, adjustment.counts);
        if (adjustment.countFontSize)
            label->setFont(kit::Font::systemFont(*adjustment.countFontSize));
    }
    // Only the 414x736 entry sets a title size (17); on every other screen the title keeps the
    // constructor's 14.
    if (adjustment.titleFontSize)
        titleLabel->setFont(kit::Font::systemFont(*adjustment.titleFontSize));

    addValue();
}

// Every label is set on every pass, whether or not its record is set. The rate is read as an
// integer star count, and the reading role's name and the entry's praise go to the two counts.
void RecoReadTableViewCell::addValue()
{
    auto& entry = orBlank(rec);
    auto& text = orBlank(article);
    auto& reader = orBlank(student);
    titleLabel->setText(format("%@--%@", text.title, text.name));
    nicknameLabel->setText(format("%@%@", reader.district, reader.school));
    modeLabel->setText(format("%@  %@", reader.team_class, reader.name));
    starView->setStarNumber(entry.rate.integerValue());
    label1->setText(format("%@", orBlank(reading).name));
    label2->setText(format("%@", entry.praise));

    // A layout pass that keeps the picture does not load it again.
    std::string address = Settings::serverAddress(kit::format("%@", text.img_url));
    if (address != m_pictureAddress) {
        m_pictureAddress = address;
        kit::setImageWithURL(headerImage, address);
    }
}

}
