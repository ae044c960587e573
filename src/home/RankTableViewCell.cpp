/*
 * Builds the ranking row three times, once per layout, under the cell's interface file, and
 * layoutIndexForScreen picks which built row a screen takes. awakeFromNib then adds the star
 * rating, rank number and separator line that the built rows lack, and records the row's starting
 * look. restoreFreshLook returns a reused row to that look, so it depends on awakeFromNib having
 * run first. The setters store their record and fill labels from it, falling back to a blank Login
 * when the record is null.
 */
#include "home/RankTableViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/ChangeFrame.h"
#include "support/Screen.h"
#include "support/StarRatingView.h"

namespace tamsola {

using kit::format;

namespace {

// The three layouts of the row differ in width, in where the stars sit (the row adds them at
// 0.671 of its width, moved right on the two larger screens) and so where the praise count goes,
// and in the title's size.
struct Layout {
    // Row width of the layout's preset screen.
    double width;
    // Points added to the stars' x on this layout: 0, 9 or 27.
    double starShift;
    double titleFontSize;
};
// layoutIndex picks an entry here, and the builder makes rows in this same order, so one index
// selects both the numbers and the built row.
constexpr Layout layouts[] = {
    { presetSize(Screen::Size320x568).width, 0, 15 },
    { presetSize(Screen::Size375x667).width, 9, 15 },
    { presetSize(Screen::Size414x736).width, 27, 16 },
};
// The layout each screen takes.
constexpr PerScreen<size_t> layoutIndex { .size320x480 = 0, .size320x568 = 0, .size375x667 = 1, .size414x736 = 2, .other = 0 };

// Stars start at this fraction of the row width; on a 375-point row that is 251.625, plus the
// shift of 9 gives 260.625.
constexpr double starsAt = 0.671;

// The blank Login is static, so the returned reference stays valid after the call returns.
const Login& orBlank(const std::shared_ptr<Login>& record)
{
    static const Login blank;
    return record ? *record : blank;
}

std::shared_ptr<kit::Label> label(const kit::Rect& frame, double fontSize, const char* color)
{
    auto made = kit::make<kit::Label>(frame);
    made->setFont(kit::Font::systemFont(fontSize));
    made->setTextColor(AddColor::colorFromHexCode(color));
    return made;
}

std::shared_ptr<kit::View> buildRow(const Layout& layout)
{
    double w = layout.width;
    double h = RankTableViewCell::rowHeight;
    // Text starts at x 66 and stops 4 points before the stars: 66 + (w·0.671 − 70). On a 320-point
    // row the width is 144.72.
    double textWidth = w * starsAt - 70;
    double starsX = w * starsAt + layout.starShift;

    auto row = kit::make<RankTableViewCell>(kit::TableViewCellStyle::Default, RankTableViewCell::reuseIdentifier);
    row->setFrame({ 0, 0, w, h });
    auto content = row->contentView();
    content->setFrame({ 0, 0, w, h });
    content->setBackgroundColor(kit::Color::white());

    row->headerImageView = kit::make<kit::ImageView>(kit::Rect { 14, 12, 40, 40 });
    row->headerImageView->setContentMode(kit::ContentMode::ScaleAspectFit);
    row->titleLabel = label({ 66, 5, textWidth, 22 }, layout.titleFontSize, "#333333");
    row->schoolLabel = label({ 66, 27, textWidth, 16 }, 12, "#666666");
    row->classLabel = label({ 66, 43, textWidth, 16 }, 12, "#666666");
    // The praise icon and count sit 24 and 46 points right of the stars, at y 34. The count's
    // width makes it end 4 points from the row's right edge.
    row->priseImageView = kit::make<kit::ImageView>(kit::Rect { starsX + 24, 34, 18, 18 });
    row->priseNumberLabel = label({ starsX + 46, 34, w - starsX - 50, 18 }, 13, "#666666");
    for (auto view : std::initializer_list<std::shared_ptr<kit::View>> { row->headerImageView, row->titleLabel, row->schoolLabel, row->classLabel, row->priseImageView, row->priseNumberLabel })
        content->addSubview(view);
    return row;
}

}

void RankTableViewCell::registerInterfaceFile()
{
    // A name that is already registered keeps its existing builder.
    if (kit::InterfaceFile::exists(interfaceFileName))
        return;
    kit::InterfaceFile::registerBuilder(interfaceFileName, [] {
        std::vector<std::shared_ptr<kit::View>> rows;
        for (auto& layout : layouts)
            rows.push_back(buildRow(layout));
        return rows;
    });
}

size_t RankTableViewCell::layoutIndexForScreen(kit::Size screen)
{
    // Screens that map to the other slot take layout 0.
    return layoutIndex.at(screenPreset(screen));
}

void RankTableViewCell::awakeFromNib()
{
    auto content = contentView();
    double w = content->bounds().width();
    double h = content->bounds().height();
    // Each extra view is added only if it is missing, so a repeated call does not stack
    // duplicates.
    if (!starView) {
        // Shifted by the current screen's starShift, the same as buildRow's starsX, so the stars
        // line up over the praise icon.
        starView = kit::make<StarRatingView>(kit::Rect { w * starsAt, 6, 100, 20 });
        content->addSubview(starView);
        ChangeFrame::changeFrameBy(*starView, { .dx = layouts[layoutIndex.current()].starShift });
    }
    if (!rankNumberLabel) {
        rankNumberLabel = kit::make<kit::Label>(kit::Rect { 14, 12, 40, 40 });
        content->addSubview(rankNumberLabel);
    }
    if (!lineView) {
        lineView = kit::make<kit::View>(kit::Rect { 0, h - 1, w, 1 });
        lineView->setBackgroundColor(AddColor::colorFromHexCode("d9d9d9"));
        content->addSubview(lineView);
    }

    // Taken after the extra views exist, so the rank label's properties are recorded too.
    m_freshLook = {
        headerImageView->image(),
        content->backgroundColor(),
        priseImageView->image(),
        titleLabel->textColor(),
        schoolLabel->textColor(),
        classLabel->textColor(),
        priseNumberLabel->textColor(),
        rankNumberLabel->text(),
        rankNumberLabel->textColor(),
        rankNumberLabel->textAlignment(),
        rankNumberLabel->backgroundColor(),
        rankNumberLabel->cornerRadius(),
        rankNumberLabel->clipsToBounds(),
    };
}

void RankTableViewCell::restoreFreshLook()
{
    // Puts back every recorded property, undoing whatever a previous row set on them.
    headerImageView->setImage(m_freshLook.medal);
    contentView()->setBackgroundColor(m_freshLook.background);
    priseImageView->setImage(m_freshLook.praiseIcon);
    titleLabel->setTextColor(m_freshLook.titleColor);
    schoolLabel->setTextColor(m_freshLook.schoolColor);
    classLabel->setTextColor(m_freshLook.classColor);
    priseNumberLabel->setTextColor(m_freshLook.praiseColor);
    rankNumberLabel->setText(m_freshLook.rankText);
    rankNumberLabel->setTextColor(m_freshLook.rankColor);
    rankNumberLabel->setTextAlignment(m_freshLook.rankAlignment);
    rankNumberLabel->setBackgroundColor(m_freshLook.rankBackground);
    rankNumberLabel->setCornerRadius(m_freshLook.rankCornerRadius);
    rankNumberLabel->setClipsToBounds(m_freshLook.rankClips);
}

void RankTableViewCell::setRec(std::shared_ptr<Login> record)
{
    rec = std::move(record);
    // A null record fills both praise and stars from the blank Login.
    priseNumberLabel->setText(format("%@", orBlank(rec).praise));
    starView->setStarNumber(orBlank(rec).rate.integerValue());
}

void RankTableViewCell::setStudent(std::shared_ptr<Login> record)
{
    student = std::move(record);
    auto& reader = orBlank(student);
    // District and school are joined with no space; class and name with one space.
    schoolLabel->setText(format("%@%@", reader.district, reader.school));
    classLabel->setText(format("%@ %@", reader.team_class, reader.name));
}

void RankTableViewCell::setArticle(std::shared_ptr<Login> record)
{
    article = std::move(record);
    titleLabel->setText(format("%@", orBlank(article).title));
}

}
