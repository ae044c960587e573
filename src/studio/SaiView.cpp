/*
 * Builds the style pop-up, a white rounded view holding a hairline, a vertical grid of 86×30 pills
 * and a second hairline, and serves as the grid's data source and delegate once didCreate has run.
 * stylesFromReply turns a styles reply into the list, and setMusicTypeArr stores that list and
 * reloads the grid. Each cell gets the pop-up's selectName and its style. A tap on a style that
 * has a text name and a number or text id posts styleChosen with that id and name.
 */
#include "studio/SaiView.h"

#include "kit/core/NotificationCenter.h"
#include "models/Music.h"
#include "studio/SaiCollectionViewCell.h"
#include "support/AddColor.h"
#include "support/Notifications.h"

namespace tamsola {

namespace {

constexpr double lineWidth = 229;
constexpr double bandHeight = 30;

// Decides which reply entries are kept and which taps are announced. An entry whose name is not
// text, or whose id is neither a number nor text, is dropped.
bool canBeAnnounced(const Music& style)
{
    return style.name.isText() && (style.idd.isNumber() || style.idd.isText());
}

}

SaiView::SaiView(const kit::Rect& frame)
    : kit::View(frame)
{
    double w = frame.width();
    double h = frame.height();
    setBackgroundColor(kit::Color::white());
    setCornerRadius(8);

    // The hairline is centred and sits below a top band 30 high. For example, with w = 300 it
    // starts at x = 35.5.
    lineView1 = kit::make<kit::View>(kit::Rect { (w - lineWidth) / 2, bandHeight, lineWidth, 0.5 });
    lineView1->setBackgroundColor(AddColor::CCCCCC_Gray());
    addSubview(lineView1);

    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    layout->setScrollDirection(kit::ScrollDirection::Vertical);
    layout->setItemSize({ 86, 30 });
    layout->setMinimumLineSpacing(20);
    // The grid starts just under the first line, at y 30.5, and is h - 61 tall. The second line
    // therefore lies at h - 30.5, which leaves a band of 30 below it as well.
    collectionView = kit::make<kit::CollectionView>(kit::Rect { 0, lineView1->frame().maxY(), w, h - 61 }, layout);
    collectionView->setBackgroundColor(kit::Color::white());
    collectionView->registerClass<SaiCollectionViewCell>(SaiCollectionViewCell::reuseIdentifier);
    addSubview(collectionView);

    lineView2 = kit::make<kit::View>(kit::Rect { (w - lineWidth) / 2, collectionView->frame().maxY(), lineWidth, 0.5 });
    lineView2->setBackgroundColor(AddColor::CCCCCC_Gray());
    addSubview(lineView2);
}

void SaiView::didCreate()
{
    // Wired here rather than in the constructor, through weakSelf, so the grid refers to the
    // pop-up only weakly.
    collectionView->setDataSource(weakSelf<SaiView>());
    collectionView->setDelegate(weakSelf<SaiView>());
}

void SaiView::setMusicTypeArr(std::vector<std::shared_ptr<Music>> styles)
{
    musicTypeArr = std::move(styles);
    collectionView->reloadData();
}

std::vector<std::shared_ptr<Music>> SaiView::stylesFromReply(const kit::Value& reply)
{
    auto all = std::make_shared<Music>();
    all->idd = allStylesId;
    all->name = allStylesName;
    all->created_at = "";
    std::vector<std::shared_ptr<Music>> styles { all };
    // A reply that is not an array yields only the "全部" entry. Entries that are not dictionaries
    // are skipped.
    for (size_t i = 0; i < (reply.isArray() ? reply.count() : 0); ++i) {
        if (!reply[i].isDictionary())
            continue;
        auto style = Music::initWithDic(reply[i]);
        if (canBeAnnounced(*style))
            styles.push_back(style);
    }
    return styles;
}

long SaiView::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(musicTypeArr.size());
}

std::shared_ptr<kit::CollectionViewCell> SaiView::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<SaiCollectionViewCell>(grid.dequeueReusableCellWithReuseIdentifier(SaiCollectionViewCell::reuseIdentifier, indexPath));
    // With no current style, the reused cell's own selectName is not touched here.
    if (selectName)
        cell->setSelectName(selectName);
    // at() throws if the row lies outside musicTypeArr.
    cell->setMusic(musicTypeArr.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

kit::EdgeInsets SaiView::insetForSectionAtIndex(kit::CollectionView&, kit::CollectionViewFlowLayout&, long)
{
    return { 15, 27, 15, 27 };
}

void SaiView::didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath indexPath)
{
    auto style = musicTypeArr.at(static_cast<size_t>(indexPath.row));
    if (!canBeAnnounced(*style))
        return;
    auto choice = kit::Value::dictionary();
    // Formatting with "%@" turns a number id into text, so listeners always receive the id as
    // text.
    choice.set(notification::styleKey::id, kit::format("%@", style->idd));
    choice.set(notification::styleKey::name, style->name);
    kit::NotificationCenter::defaultCenter().post(notification::styleChosen, choice);
}

}
