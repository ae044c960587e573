/*
 * Checks the home screen shell: the waiting overlay at start-up and on the ranking page, tab taps
 * and drags moving the pager, the side menu notifications, the menu button's posts, observer
 * lifetime and the reading list data sources. Two helpers reduce what the screen shows to strings:
 * currentTab joins the titles of the white tabs and barButtons spells the visible bar buttons as
 * letters, so a whole step of a test is checked with one comparison. Most tests start from
 * showHomeAndSettle and drive the screen through driver(), touches on window() or posts to the
 * default NotificationCenter.
 */
#include "HomeTest.h"

#include "home/MainViewController.h"
#include "home/RankingListDataSource.h"
#include "home/ReadingsListDataSource.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TableView.h"
#include "lists/RecoReadListDataSource.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/TouchView.h"

using tamsola::AddColor;
namespace notification = tamsola::notification;

namespace {

// Every name the home controller is expected to observe; the lifetime test counts observers for
// each name before and after the controller is released and expects exactly one fewer.
const char* const observedNames[] = { notification::reloadArticleGrid, notification::hideMyReadings, notification::requestMyReadings, notification::openArticleFromBanner, notification::praisedFromRecommended,
    notification::praisedFromMyReadings, notification::praisedFromRanking, notification::rated, notification::backToSignIn, notification::changeTitleToTabs, notification::changeTitleToReadings, notification::tableViewToTop,
    notification::rankFilterChosen, notification::recommendFilterChosen };

// Counts only direct subviews of view that are showing ProgressHUDs; an overlay that has hidden
// but is still attached does not count.
size_t overlaysShown(kit::View& view)
{
    size_t shown = 0;
    for (auto& subview : view.subviews()) {
        if (auto hud = std::dynamic_pointer_cast<kit::ProgressHUD>(subview); hud && hud->isShowing())
            ++shown;
    }
    return shown;
}

}

class HomeShellTest : public HomeTest {
protected:
    // Which tab looks current: its title white, the others "#C9EE8E".
    std::string currentTab() const
    {
        // Titles are joined, so two white tabs would produce a joined string that matches no
        // expected title; each tab that is not white must have exactly the dim colour.
        std::string current;
        for (auto* button : { home->hotButton.get(), home->recButton.get(), home->beaButton.get() }) {
            if (button->titleColor() == kit::Color::white())
                current += button->title();
            else
                EXPECT_EQ(button->titleColor(), AddColor::colorFromHexCode("#C9EE8E"));
        }
        return current;
    }
    // The bar buttons shown, as S (ranking filter), F (search), R (recommendation filter).
    std::string barButtons() const
    {
        // Letters are added in the fixed order S, F, R, so "FR" means the search and
        // recommendation filter buttons both show.
        std::string shown;
        if (!home->SaiButton->isHidden())
            shown += "S";
        if (!home->searchButton->isHidden())
            shown += "F";
        if (!home->recommendSelectButton->isHidden())
            shown += "R";
        return shown;
    }
};

TEST_F(HomeShellTest, WaitingOverlayCoversStartUpUntilTheFirstArticlesArrive)
{
    // The first articles reply is held back a little, so that start-up cannot finish before the
    // overlay is looked at.
    server().setFault("/api/articles.json", standin::Fault { standin::Fault::Kind::Delay, 0.5, 1 });
    // showHome does not settle, so the overlay is inspected while the delayed reply is still
    // pending.
    showHome();
    auto overlay = kit::ProgressHUD::hudForView(*home->view());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->labelText(), "请稍候");
    EXPECT_EQ(overlay->frame(), home->view()->bounds());
    EXPECT_TRUE(overlay->isShowing());
    // The collection view is built only once articles arrive.
    EXPECT_EQ(home->collectionView, nullptr);

    // Once the reply is delivered the overlay hides at once but stays attached; it leaves the view
    // hierarchy only after the further second of waiting.
    driver().settle();
    EXPECT_FALSE(overlay->isShowing());
    driver().wait(1);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(currentTab(), "热门文章");
    EXPECT_EQ(barButtons(), "");
    // The state after start-up: page at 2, the ranking page never visited, and the navigation bar
    // hidden.
    EXPECT_EQ(home->page, 2);
    EXPECT_FALSE(home->Rankflag);
    EXPECT_TRUE(home->navigationController()->isNavigationBarHidden());
}

TEST_F(HomeShellTest, TabButtonsMoveThePagerToExactPagesAndStyleTheTabs)
{
    showHomeAndSettle({ 320, 568 });
    double W = 320;
    // One tap: the tab title tapped, the pager offset it must reach, the tab that must look
    // current and the expected bar letters.
    struct Step {
        const char* tab;
        double offset;
        const char* current;
        const char* bar;
    };
    // The same tab is tapped twice in a row to show that a repeat tap changes nothing; the order
    // also covers a jump across two pages in each direction. At W = 320 the underline's x is 0,
    // about 106.7 or about 213.3.
    const Step steps[] = {
        { "推荐朗读", W, "推荐朗读", "FR" },
        { "推荐朗读", W, "推荐朗读", "FR" },
        { "排行榜", 2 * W, "排行榜", "S" },
        { "热门文章", 0, "热门文章", "" },
        { "排行榜", 2 * W, "排行榜", "S" },
        { "推荐朗读", W, "推荐朗读", "FR" },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.tab);
        ASSERT_TRUE(driver().tap(step.tab));
        // The second of waiting lets the paging animation finish before the offset is read.
        driver().wait(1);
        EXPECT_EQ(home->scrollView->contentOffset(), (kit::Point { step.offset, 0 }));
        EXPECT_EQ(home->spotView->frame(), (kit::Rect { step.offset / 3, 42, W / 3, 2 }));
        EXPECT_EQ(currentTab(), step.current);
        EXPECT_EQ(barButtons(), step.bar);
    }
}

TEST_F(HomeShellTest, DraggingMovesOnlyTheUnderlineUntilThePagerRests)
{
    showHomeAndSettle({ 375, 667 });
    double W = 375;
    auto& loop = kit::RunLoop::main();
    // The finger moves left from x 300 to 150 in 15 steps of 10 points, one every 0.02 s, and is
    // not yet lifted.
    window()->sendTouch(kit::TouchPhase::Began, { 300, 500 }, loop.now());
    for (double x = 290; x >= 150; x -= 10) {
        loop.advance(0.02);
        window()->sendTouch(kit::TouchPhase::Moved, { x, 500 }, loop.now());
    }
    double offset = home->scrollView->contentOffset().x;
    EXPECT_GT(offset, 100);
    EXPECT_LT(offset, W);
    // During the drag only the underline follows the pager, at a third of its offset; tab colours
    // and bar buttons change only when the pager comes to rest.
    EXPECT_EQ(home->spotView->frame().x(), offset / 3);
    EXPECT_EQ(currentTab(), "热门文章");
    EXPECT_EQ(barButtons(), "");

    // After the finger lifts, the pager comes to rest on the second page and the shell restyles
    // for it.
    window()->sendTouch(kit::TouchPhase::Ended, { 150, 500 }, loop.now());
    driver().wait(1);
    EXPECT_EQ(home->scrollView->contentOffset().x, W);
    EXPECT_EQ(home->spotView->frame().x(), W / 3);
    EXPECT_EQ(currentTab(), "推荐朗读");
    EXPECT_EQ(barButtons(), "FR");
}

TEST_F(HomeShellTest, FirstArrivalOnTheRankingPageOpensTheWaitingOverlayOnce)
{
    showHomeAndSettle();
    ASSERT_TRUE(driver().tap("排行榜"));
    // At 0.1 s the paging animation has not finished, and the ranking page only counts as reached
    // once it has.
    driver().advance(0.1);
    EXPECT_FALSE(home->Rankflag);
    driver().wait(1);
    EXPECT_TRUE(home->Rankflag);
    ASSERT_NE(home->hud, nullptr);
    EXPECT_EQ(home->hud->labelText(), "请稍候");
    auto firstOverlay = home->hud;

    ASSERT_TRUE(driver().tap("热门文章"));
    driver().wait(1);
    ASSERT_TRUE(driver().tap("排行榜"));
    driver().wait(1);
    // A second arrival on the ranking page reuses the first overlay rather than opening another,
    // and no overlay is left showing.
    EXPECT_EQ(home->hud, firstOverlay);
    EXPECT_EQ(overlaysShown(*home->view()), 0u);
}

TEST_F(HomeShellTest, AnOverlayStillShownIsRemovedWhenTheNextOpens)
{
    showHomeAndSettle();
    // mb() opens a waiting overlay and stores it in hud; a second call must hide and detach the
    // first one so that exactly one shows.
    home->mb();
    auto first = home->hud;
    home->mb();
    EXPECT_NE(home->hud, first);
    EXPECT_FALSE(first->isShowing());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(overlaysShown(*home->view()), 1u);
}

namespace {

// The role in the account file ("" leaves it out) and the title of the readings list it gives.
struct RoleTitle {
    // Written into the account file as the user's role; an empty string leaves the role out.
    const char* isTeacher;
    const char* title;
};

// Lets gtest print a case by its role rather than as raw bytes.
void PrintTo(const RoleTitle& c, std::ostream* out)
{
    *out << "is_teacher \"" << c.isTeacher << "\"";
}

// Teacher, student and no role; the student and the account without a role get the same title.
const RoleTitle roleTitles[] = { { "true", "学生朗读" }, { "false", "我的朗读" }, { "", "我的朗读" } };

}

class SideMenuTitleTest : public HomeShellTest, public testing::WithParamInterface<RoleTitle> { };

TEST_P(SideMenuTitleTest, SideMenuNotificationsChangeTheTitleAndThePager)
{
    const RoleTitle& c = GetParam();
    showHomeAndSettle({ 414, 736 }, c.isTeacher);
    auto& center = kit::NotificationCenter::defaultCenter();
    // The test starts on the recommendation page so that it can see the readings notification hide
    // the bar buttons.
    ASSERT_TRUE(driver().tap("推荐朗读"));
    driver().wait(1);
    ASSERT_EQ(barButtons(), "FR");

    // The checks follow each post without waiting, so the controller must react while the
    // notification is posted.
    center.post(notification::changeTitleToReadings);
    EXPECT_EQ(home->titleLabel->text(), c.title);
    EXPECT_EQ(barButtons(), "");
    // The readings title moves the pager to its second page (x 414 = W at this screen width) and
    // shows no bar buttons.
    EXPECT_EQ(home->scrollView->contentOffset().x, 414);

    center.post(notification::changeTitleToTabs);
    EXPECT_EQ(home->titleLabel->text(), "Tamsola");
    EXPECT_EQ(home->scrollView->contentOffset().x, 0);
    EXPECT_EQ(home->spotView->frame().x(), 0);
    EXPECT_EQ(currentTab(), "热门文章");
    EXPECT_EQ(barButtons(), "");
}

// gtest needs a non-empty name for each instance, so the case without a role is named NoRole.
INSTANTIATE_TEST_SUITE_P(Roles, SideMenuTitleTest, testing::ValuesIn(roleTitles), [](const testing::TestParamInfo<RoleTitle>& info) {
    return *info.param.isTeacher ? std::string(info.param.isTeacher) : std::string("NoRole");
});

TEST_F(HomeShellTest, MenuButtonPostsTheThreeSideMenuNotificationsInOrder)
{
    showHomeAndSettle();
    std::vector<std::pair<std::string, kit::Value>> posted;
    std::vector<kit::ObserverToken> tokens;
    // Each token is kept in tokens for the rest of the test, and each post is recorded with its
    // name and object in the order received.
    for (const char* name : { notification::showSideMenu, notification::changeSideMenuTexts, notification::changeSideMenuName }) {
        tokens.push_back(kit::NotificationCenter::defaultCenter().observe(name, [&posted](const kit::Notification& note) {
            posted.emplace_back(note.name, note.object);
        }));
    }
    // The touch lands on the centre of the menu button, converted to window coordinates.
    auto center = home->ceButton->convertToWindow(home->ceButton->bounds().center());
    window()->sendTouch(kit::TouchPhase::Began, center, kit::RunLoop::main().now());
    // All three posts happen on touch-down; the release below must post nothing more.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].first, notification::showSideMenu);
    EXPECT_TRUE(posted[0].second.isNil());
    EXPECT_EQ(posted[1].first, notification::changeSideMenuTexts);
    // The second post carries the sample account's role and the third the sample user's name from
    // the account file.
    EXPECT_EQ(posted[1].second, kit::Value("false"));
    EXPECT_EQ(posted[2].first, notification::changeSideMenuName);
    EXPECT_EQ(posted[2].second, kit::Value("王小明"));
    window()->sendTouch(kit::TouchPhase::Ended, center, kit::RunLoop::main().now());
    EXPECT_EQ(posted.size(), 3u);
}

TEST_F(HomeShellTest, ObservesEveryNotificationForItsLifeAndLogoutPopsToSignIn)
{
    showHomeAndSettle();
    auto& center = kit::NotificationCenter::defaultCenter();
    std::vector<size_t> observers;
    // Every observed name must have at least one observer while the screen is alive; the counts
    // are kept for the comparison after release.
    for (const char* name : observedNames) {
        observers.push_back(center.observerCount(name));
        EXPECT_GE(observers.back(), 1u) << name;
    }

    // These posts carry no object; after settling, none of them may leave a waiting overlay
    // showing.
    center.post(notification::tableViewToTop);
    for (const char* name : { notification::praisedFromRecommended, notification::praisedFromMyReadings, notification::praisedFromRanking, notification::rated, notification::hideMyReadings,
             notification::requestMyReadings, notification::rankFilterChosen, notification::recommendFilterChosen })
        center.post(name);
    driver().settle();
    EXPECT_EQ(overlaysShown(*home->view()), 0u);

    // Signing out pops the navigation stack back to its root controller.
    center.post(notification::backToSignIn);
    driver().wait(1);
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    // The weak pointer shows whether the controller is really destroyed once the fixture drops its
    // reference; each observer count must then drop by exactly one.
    std::weak_ptr<tamsola::MainViewController> gone = home;
    home.reset();
    driver().settle();
    EXPECT_TRUE(gone.expired());
    for (size_t i = 0; i < std::size(observedNames); ++i)
        EXPECT_EQ(center.observerCount(observedNames[i]), observers[i] - 1) << observedNames[i];
}

TEST_F(HomeShellTest, EachReadingListCountsItsOwnEntries)
{
    showHomeAndSettle();
    // Builds a reply of `entries` dictionaries whose ids run from 1 to entries.
    auto page = [](int entries) {
        auto reply = kit::Value::array();
        for (int i = 0; i < entries; ++i)
            reply.append(kit::Value::dictionary({ { "id", i + 1 } }));
        return reply;
    };
    // The three lists get 3, 1 and 2 entries, so a source that read another list would report the
    // wrong row count.
    home->entryLists->load(page(3), tamsola::ListLoad::Replace);
    home->entryLists1->load(page(1), tamsola::ListLoad::Replace);
    home->entryLists2->load(page(2), tamsola::ListLoad::Replace);

    std::weak_ptr<tamsola::MainViewController> screen = home;
    using tamsola::RecoReadListDataSource;
    // One data source per list, in the same order as lists and rows below.
    std::shared_ptr<tamsola::ReadingListDataSource> sources[] = {
        std::make_shared<RecoReadListDataSource>(home->entryLists, tamsola::RecoReadTableViewCell::reuseIdentifier, RecoReadListDataSource::NewRows::Registered),
        std::make_shared<tamsola::ReadingsListDataSource>(home->entryLists1),
        std::make_shared<tamsola::RankingListDataSource>(home->entryLists2),
    };
    const tamsola::ReadingList lists[] = { tamsola::ReadingList::Recommended, tamsola::ReadingList::Readings, tamsola::ReadingList::Ranking };
    const long rows[] = { 3, 1, 2 };
    for (size_t i = 0; i < std::size(sources); ++i) {
        SCOPED_TRACE(i);
        auto table = kit::make<kit::TableView>(kit::Rect { 0, 0, 375, 300 });
        table->setDataSource(sources[i]);
        table->setDelegate(sources[i]);
        EXPECT_EQ(table->numberOfRowsInSection(0), rows[i]);
        // The addresses are compared: each source must hold the controller's own list, not a copy
        // of it.
        EXPECT_EQ(&sources[i]->entries(), &home->readingLists(lists[i]));
        std::vector<kit::Value> opened;
        sources[i]->setSelectHandler([&](const tamsola::ReadingEntry& entry) { opened.push_back(entry.rec->idd); });
        // Index rows[i] is one past the last row, so the handler must not run; the last row's
        // entry has id rows[i] because ids start at 1.
        sources[i]->didSelectRowAtIndexPath(*table, { 0, rows[i] });
        EXPECT_TRUE(opened.empty()) << "a row past the end opens nothing";
        sources[i]->didSelectRowAtIndexPath(*table, { 0, rows[i] - 1 });
        EXPECT_EQ(opened, std::vector<kit::Value> { kit::Value(rows[i]) }) << "a row hands on its own entry";
        // With a select handler set, selecting a row pushes no page.
        EXPECT_EQ(navigation()->topViewController(), home);
    }

    // The table keeps only the first source; after the controller is released and the app
    // relaunched, that source must still give its three rows.
    auto table = kit::make<kit::TableView>(kit::Rect { 0, 0, 375, 300 });
    table->setDataSource(sources[0]);
    home.reset();
    relaunch();
    EXPECT_TRUE(screen.expired()) << "a data source keeps no screen alive";
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "the rows keep their own entries";
}
