/*
 * Loads the tab as a chain of replies: data asks for banners, their reply asks for grades through
 * getClassData, and that reply asks for the first article page through getArtData, whose reply
 * builds or reloads the grid. A failure at any of these steps closes the start-up overlay instead
 * of going on. page3 holds the next article page to ask for: a first-page reply sets it to 2, and
 * each appended page moves it on by one. The grid and its header read sliderArr, titleGroup,
 * imageUrlGroup, classArr and artArr directly, so each reply replaces these before the grid
 * reloads.
 */
#include "home/MainViewController.h"

#include "api/Home.h"
#include "home/ReadBookCollectionViewCell.h"
#include "home/SlideCollectionReusableView.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Slider.h"
#include "studio/ReadViewController.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"

// The articles tab: banners, grades and the article grid of one grade, paged and pulled, and the
// article page that a tile or a banner opens.

namespace tamsola {

using kit::f32;

void MainViewController::data()
{
    auto screen = self<MainViewController>();
    api::banners(
        [screen](api::Sliders banners) {
            screen->sliderArr = std::move(banners);
            screen->titleGroup.clear();
            screen->imageUrlGroup.clear();
            for (auto& banner : screen->sliderArr)
                screen->titleGroup.push_back(banner->title.text());
            // Titles and URLs are pushed in the same banner order, so index i of both groups and
            // of sliderArr is the same banner. A banner with an empty img_url keeps an empty
            // string at its place rather than being skipped, which keeps those indexes aligned.
            for (auto& banner : screen->sliderArr) {
                std::string path = banner->img_url.text();
                screen->imageUrlGroup.push_back(path.empty() ? std::string() : Settings::serverAddress(path));
            }
            // Grades are asked for only after the banners arrive, so a failed banner request stops
            // the whole chain.
            screen->getClassData();
        },
        [screen] { screen->closeStartupOverlay(); });
}

void MainViewController::getClassData()
{
    auto screen = self<MainViewController>();
    api::grade(
        [screen](api::Sliders grades) {
            screen->classArr = std::move(grades);
            screen->getArtData();
        },
        [screen] { screen->closeStartupOverlay(); });
}

void MainViewController::getArtData()
{
    auto screen = self<MainViewController>();
    bool asked = api::articles(
        api::ArticleList::Home, grade_id, 1,
        [screen](api::Sliders articles) {
            if (screen->hud)
                screen->hud->hide(kit::Animated::Yes);
            screen->artArr = std::move(articles);
            // The reply was page 1, so the next pull-up asks for page 2.
            screen->page3 = 2;
            screen->createCollectionView();
        },
        [screen] { screen->closeStartupOverlay(); });
    // When articles returns false, the start-up overlay is closed here, as the failure callback
    // would do.
    if (!asked)
        closeStartupOverlay();
}

void MainViewController::getArtDataRefresh()
{
    auto screen = self<MainViewController>();
    (void)api::articles(api::ArticleList::Home, grade_id, page3, [screen](api::Sliders articles) {
        if (screen->hud)
            screen->hud->hide(kit::Animated::Yes);
        // Appends the page to the rows and moves page3 on even when the page was empty; for
        // example, after pages 1 and 2, page3 is 3. No failure callback is passed, so a failed
        // page leaves both the rows and page3 unchanged.
        for (auto& article : articles)
            screen->artArr.push_back(std::move(article));
        screen->page3 += 1;
        screen->createCollectionView();
    });
}

void MainViewController::refreshCollectionView(const kit::Notification& note)
{
    // getArtData and getArtDataRefresh also read grade_id, so the picked grade holds for later
    // pulls as well.
    grade_id = note.object;
    auto screen = self<MainViewController>();
    (void)api::articles(api::ArticleList::GradePicked, grade_id, 1, [screen](api::Sliders articles) {
        // Replaces the rows and restarts paging at 2, but only reloads a grid that already exists;
        // before the grid is built, the rows wait for createCollectionView.
        screen->artArr = std::move(articles);
        screen->page3 = 2;
        if (screen->collectionView)
            screen->collectionView->reloadData();
    });
}

void MainViewController::pushReadPageFromSlider(const kit::Notification& note)
{
    int64_t index = note.object.integerValue();
    // A banner may still show more pictures than the latest banners reply has records.
    if (index < 0 || index >= static_cast<int64_t>(sliderArr.size()))
        return;
    openArticle(sliderArr[index]);
}

// Pushes a reading page that carries the article, uploadDic and the login; without a navigation
// controller the page is made but never shown.
void MainViewController::openArticle(std::shared_ptr<Slider> article)
{
    auto page = kit::make<ReadViewController>();
    page->setRead(std::move(article));
    page->setUploadDic(uploadDic);
    page->setAlogin(login);
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, kit::Animated::Yes);
}

void MainViewController::createCollectionView()
{
    // Later calls, from new pages and pulls, only reload, so the layout and pull-to-refresh are
    // set up once.
    if (collectionView) {
        collectionView->reloadData();
        return;
    }
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    // Two tiles per row with no spacing between them, each a quarter of the view high; in a
    // 320×568 view a tile is 160×142 and the header is about 205 high.
    layout->setItemSize({ W / 2, H / 4 });
    layout->setMinimumInteritemSpacing(0);
    layout->setHeaderReferenceSize({ W, H / f32(2.77) });
    layout->setScrollDirection(kit::ScrollDirection::Vertical);

    // Ends 108 points above the view's bottom. It sits at x 0 in scrollView, the pager's first
    // page, with recoTableView placed at x W beside it.
    collectionView = kit::make<kit::CollectionView>(kit::Rect { 0, 0, W, H - 108 }, layout);
    // The grid holds the screen only weakly as data source and delegate.
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(self<MainViewController>()));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(self<MainViewController>()));
    collectionView->setScrollsToTop(false);
    collectionView->setBackgroundColor(kit::Color::white());
    scrollView->addSubview(collectionView);
    collectionView->registerClass<ReadBookCollectionViewCell>(ReadBookCollectionViewCell::reuseIdentifier);
    collectionView->registerClassForSupplementaryView<SlideCollectionReusableView>(kit::CollectionViewFlowLayout::elementKindSectionHeader,
        SlideCollectionReusableView::reuseIdentifier);
    setupRefresh4();
}

void MainViewController::setupRefresh4()
{
    PullToRefresh::attach(*collectionView, weakSelf<MainViewController>(), &MainViewController::headerRereshing4, &MainViewController::footerRereshing4);
}

void MainViewController::headerRereshing4()
{
    // data restarts the banner, grade and article chain, and getArtData asks for the first article
    // page at once as well.
    data();
    getArtData();
    auto screen = self<MainViewController>();
    // Both pulls end on a fixed 2-second timer, not when the replies arrive; the reload shows
    // whatever rows have come in by then.
    kit::RunLoop::main().postAfter(2, [screen] {
        screen->collectionView->reloadData();
        screen->collectionView->refreshHeader()->endRefreshing();
    });
}

void MainViewController::footerRereshing4()
{
    getArtDataRefresh();
    auto screen = self<MainViewController>();
    kit::RunLoop::main().postAfter(2, [screen] {
        screen->collectionView->reloadData();
        screen->collectionView->refreshFooter()->endRefreshing();
    });
}

long MainViewController::numberOfItemsInSection(kit::CollectionView& grid, long)
{
    // Only this screen's grid gets rows; any other collection view gets 0.
    return &grid == collectionView.get() ? static_cast<long>(artArr.size()) : 0;
}

std::shared_ptr<kit::CollectionViewCell> MainViewController::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ReadBookCollectionViewCell>(
        grid.dequeueReusableCellWithReuseIdentifier(ReadBookCollectionViewCell::reuseIdentifier, indexPath));
    cell->contentView()->setBackgroundColor(kit::Color::white());
    // Backgrounds alternate by item parity, which matches the two columns: item 0 is left, item 1
    // right, item 2 left.
    cell->bgImageView->setImageNamed(indexPath.item() % 2 == 0 ? "bg_book_left" : "bg_book_right");
    // An index past the rows hands setArt a nullptr.
    cell->setArt(indexPath.item() < static_cast<long>(artArr.size()) ? artArr[indexPath.item()] : nullptr);
    return cell;
}

std::shared_ptr<kit::CollectionReusableView> MainViewController::viewForSupplementaryElementOfKind(kit::CollectionView& grid,
    const std::string& kind, kit::IndexPath indexPath)
{
    auto header = std::static_pointer_cast<SlideCollectionReusableView>(
        grid.dequeueReusableSupplementaryViewOfKind(kind, SlideCollectionReusableView::reuseIdentifier, indexPath));
    // Each time the header is asked for, it takes the current titles, URLs and grades, so a reload
    // after data shows new banners; the last dequeued header is kept in resView.
    resView = header;
    header->setTitleGroup(titleGroup);
    header->setUrlGroup(imageUrlGroup);
    header->setClassArr(classArr);
    return header;
}

void MainViewController::didSelectItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    // Taps on another grid, or past the last row, open nothing.
    if (&grid != collectionView.get() || indexPath.item() >= static_cast<long>(artArr.size()))
        return;
    openArticle(artArr[indexPath.item()]);
}

void MainViewController::closeStartupOverlay()
{
    // The overlay is held weakly; one that is gone or already hidden is left alone.
    if (auto startup = m_startupHud.lock(); startup && startup->isShowing())
        startup->hide(kit::Animated::Yes);
}

}
