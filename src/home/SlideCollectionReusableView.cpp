/*
 * Builds the articles grid's header. didCreate makes a banner and a horizontal grade strip, and
 * wires this view as their delegate and data source. applyLayoutAttributes splits the header's
 * frame between the two. The setters store the banner's addresses and titles and the grade list.
 * The strip reads classArr at each query, so a new grade list shows only after the strip's next
 * reload. A strip tap posts reloadArticleGrid with the grade's idd, and a banner tap posts
 * openArticleFromBanner with the page index.
 */
#include "home/SlideCollectionReusableView.h"

#include <cfloat>

#include "home/ClassButtonCollectionViewCell.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "models/Slider.h"
#include "support/AddColor.h"
#include "support/CalculateHeightFromString.h"
#include "support/Notifications.h"

namespace tamsola {

SlideCollectionReusableView::SlideCollectionReusableView(const kit::Rect& frame)
    : kit::CollectionReusableView(frame)
{
}

void SlideCollectionReusableView::didCreate()
{
    auto frame = this->frame();
    // The banner and the strip hold this view only weakly, through this shared pointer to it.
    auto me = self<SlideCollectionReusableView>();

    // Both subviews start at the header's whole frame; applyLayoutAttributes then gives each its
    // share.
    slider = kit::make<kit::BannerView>(frame);
    slider->setPageControlAlignment(kit::BannerPageControlAlignment::Right);
    slider->setPageDotSize({ 5, 5 });
    slider->setDotColor(kit::Color::white());
    slider->setDelegate(std::weak_ptr<kit::BannerViewDelegate>(me));
    addSubview(slider);

    layout = std::make_shared<kit::CollectionViewFlowLayout>();
    collectionView = kit::make<kit::CollectionView>(frame, layout);
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(me));
    collectionView->setBackgroundColor(AddColor::readBgColor());
    collectionView->setShowsHorizontalScrollIndicator(false);
    collectionView->registerClass<ClassButtonCollectionViewCell>(ClassButtonCollectionViewCell::reuseIdentifier);
    addSubview(collectionView);

    // A grade list set after the strip's first layout shows by this reload at the latest.
    std::weak_ptr<kit::CollectionView> strip = collectionView;
    // The closure holds the strip weakly, so the reload does not keep a freed header's strip
    // alive, and it is skipped once the strip is gone.
    kit::RunLoop::main().postAfter(stripReloadDelay, [strip] {
        if (auto view = strip.lock())
            view->reloadData();
    });
}

void SlideCollectionReusableView::applyLayoutAttributes(const kit::CollectionViewLayoutAttributes& attributes)
{
    double w = attributes.frame.width();
    double h = attributes.frame.height();
    // The banner takes all but the bottom stripHeight points. For a 375 x 200 header the banner is
    // 375 x 160 and the strip sits at y = 160, 40 high.
    slider->setFrame({ 0, 0, w, h - stripHeight });
    collectionView->setFrame({ 0, h - stripHeight, w, stripHeight });
    // w / 5 is only the layout's default; sizeForItemAtIndexPath gives each tab its own width from
    // its name.
    layout->setItemSize({ w / 5, stripHeight });
    layout->setScrollDirection(kit::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
}

void SlideCollectionReusableView::setUrlGroup(std::vector<std::string> urls)
{
    urlGroup = std::move(urls);
    // urlGroup always takes the newest list, but the banner receives one only while it still has
    // no images.
    if (slider->imageURLs().empty())
        slider->setImageURLs(urlGroup);
}

void SlideCollectionReusableView::setTitleGroup(std::vector<std::string> titles)
{
    titleGroup = std::move(titles);
    if (slider->titles().empty())
        slider->setTitles(titleGroup);
}

void SlideCollectionReusableView::setClassArr(std::vector<std::shared_ptr<Slider>> grades)
{
    // No reload happens here; the strip shows the new grades at its next reloadData, such as the
    // delayed one posted in didCreate.
    classArr = std::move(grades);
}

long SlideCollectionReusableView::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(classArr.size());
}

std::shared_ptr<kit::CollectionViewCell> SlideCollectionReusableView::cellForItemAtIndexPath(kit::CollectionView& strip, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ClassButtonCollectionViewCell>(
        strip.dequeueReusableCellWithReuseIdentifier(ClassButtonCollectionViewCell::reuseIdentifier, indexPath));
    cell->setClassTitle(gradeAt(indexPath.item()));
    cell->setBackgroundColor(kit::Color::white());
    cell->contentView()->setBackgroundColor(AddColor::readBgColor());
    return cell;
}

std::shared_ptr<Slider> SlideCollectionReusableView::gradeAt(long item) const
{
    // The strip may still show the items of an earlier list until its next reload.
    return item >= 0 && item < static_cast<long>(classArr.size()) ? classArr[item] : nullptr;
}

double SlideCollectionReusableView::tabWidth(const std::string& name)
{
    kit::Size unlimited { FLT_MAX, FLT_MAX };
    // The name is measured with no limit on either side. A name 40 points wide gives a 50-point
    // tab.
    return CalculateHeightFromString::sizeWithText(name, unlimited, kit::Font::systemFont(ClassButtonCollectionViewCell::fontSize)).width + 10;
}

kit::Size SlideCollectionReusableView::sizeForItemAtIndexPath(kit::CollectionView&, kit::CollectionViewFlowLayout&, kit::IndexPath indexPath)
{
    auto grade = gradeAt(indexPath.item());
    // A missing grade is measured as an empty name.
    return { tabWidth(grade ? grade->name.text() : std::string()), stripHeight };
}

void SlideCollectionReusableView::didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath indexPath)
{
    auto grade = gradeAt(indexPath.item());
    if (!grade)
        return;
    // The grade's idd is sent as text formatted with %@.
    kit::NotificationCenter::defaultCenter().post(notification::reloadArticleGrid, kit::format("%@", grade->idd));
}

void SlideCollectionReusableView::didSelectItemAtIndex(kit::BannerView&, long index)
{
    // The page index is sent as decimal text: page 2 posts "2".
    kit::NotificationCenter::defaultCenter().post(notification::openArticleFromBanner, kit::format("%ld", index));
}

}
