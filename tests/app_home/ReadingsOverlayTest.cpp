/*
 * Drives the home screen through the readings overlay: opening it from the menu or by
 * notification, paging it with pull to refresh, hiding it, and loading it when replies fail or
 * look wrong. ReadingsOverlayTest adds helpers to HomeTest for tapping through the menu, for
 * collecting the GET requests to the results list, for fetching rows, and for telling whether the
 * waiting overlay or the readings overlay is up. Most tests set a fault on the server first, then
 * trigger a load and settle the driver so that replies arrive and timers fire, and only then check
 * the requests, the table and the title. readingsRequests clears the server's log, so each call
 * sees only the requests made since the previous call.
 */
#include "HomeTest.h"

#include <set>

#include "app/AppDelegate.h"
#include "app/CeButtonCollectionViewCell.h"
#include "home/MainViewController.h"
#include "home/StudentReadTableViewCell.h"
#include "kit/core/NotificationCenter.h"
#include "kit/render/Image.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/RefreshView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/PhoneSizes.h"
#include "support/StarRatingView.h"
#include "support/TouchView.h"

using kit::f32;
using kit::Rect;
using standin::Fault;
using tamsola::AddColor;
using tamsola::StudentReadTableViewCell;
namespace notification = tamsola::notification;

namespace {

std::string text(const kit::Value& value)
{
    // A nil field gives an empty string, so a label showing a missing record field can still be
    // compared with this.
    return value.isNil() ? std::string() : kit::format("%@", value);
}

}

class ReadingsOverlayTest : public HomeTest {
protected:
    // As a user: the menu button, then the menu's second item.
    void openReadingsFromMenu()
    {
        driver().tapView(*home->ceButton);
        // Waits 0.3 seconds so that the menu's collection view is showing before item 1 is looked
        // up.
        driver().advance(0.3);
        auto item = app().ceCollectionView->cellForItemAtIndexPath({ 0, 1 });
        // ASSERT only returns from this helper, so a caller keeps running after a missing item;
        // callers then fail on their next check.
        ASSERT_NE(item, nullptr);
        driver().tapView(*item);
    }
    // The targets of the readings requests the stand-in server received since the last call.
    std::vector<std::string> readingsRequests()
    {
        std::vector<std::string> targets;
        for (auto& request : server().receivedRequests("/api/results.json")) {
            // Only GET requests are counted; the target keeps its query, so a test can check the
            // page and the user id together.
            if (request.method == "GET")
                targets.push_back(request.target);
        }
        // Clears the log, so two calls in a row never report the same request twice.
        server().clearReceivedRequests();
        return targets;
    }
    std::shared_ptr<StudentReadTableViewCell> row(long index)
    {
        // Null when the row is not on screen or is another kind of cell; callers either skip it or
        // assert on it.
        return std::dynamic_pointer_cast<StudentReadTableViewCell>(home->STTableView->cellForRowAtIndexPath({ 0, index }));
    }
    // A hud that is still attached but no longer showing, or showing but detached, does not count
    // as shown.
    bool waitingOverlayShown() const { return home->hud && home->hud->isShowing() && home->hud->superview(); }
    // ceSTView stays null until the first reply builds it, so this is false before then.
    bool overlayShown() const { return home->ceSTView && !home->ceSTView->isHidden(); }
    // Lets the pull-to-refresh views end, as they do 2 seconds after the pull.
    void letRefreshEnd()
    {
        driver().advance(2);
        driver().settle();
    }
};

namespace {
// isTeacher is the role text passed to showHomeAndSettle; title is the heading the menu should
// show; request is the expected first-page target for that role.
struct ReadingsRole {
    const char* isTeacher;
    const char* title;
    const char* request;
};
const ReadingsRole readingsRoles[] = {
    { "false", "我的朗读", "/api/results.json?student_id=4&page=1" },
    { "true", "学生朗读", "/api/results.json?teacher_id=1&page=1" },
};
}

// Each test runs once for every phone size crossed with both roles.
class ReadingsOverlayAtEverySize : public ReadingsOverlayTest, public testing::WithParamInterface<std::tuple<kit::Size, ReadingsRole>> { };

TEST_P(ReadingsOverlayAtEverySize, MenuOpensTheOwnOrTheStudentsReadingsOverTheTabs)
{
    const kit::Size size = std::get<0>(GetParam());
    const ReadingsRole& role = std::get<1>(GetParam());
    showHomeAndSettle(size, role.isTeacher);
    const double W = size.width, H = size.height;
    server().clearReceivedRequests();
    // Held back a little, so that a fast reply cannot come before the first look.
    server().setFault("/api/results.json", Fault { Fault::Kind::Delay, 0.5, 1 });

    openReadingsFromMenu();
    EXPECT_EQ(home->titleLabel->text(), role.title);
    EXPECT_TRUE(home->searchButton->isHidden() && home->SaiButton->isHidden() && home->recommendSelectButton->isHidden());
    EXPECT_TRUE(waitingOverlayShown());
    EXPECT_EQ(home->hud->labelText(), "请稍候");
    EXPECT_EQ(home->ceSTView, nullptr) << "built by the first reply";

    driver().settle();
    EXPECT_EQ(readingsRequests(), (std::vector<std::string> { role.request }));
    EXPECT_FALSE(waitingOverlayShown());
    EXPECT_EQ(home->hud->superview(), nullptr);
    // After page 1 is loaded, page1 holds the number of the next page to ask for.
    EXPECT_EQ(home->page1, 2);
    ASSERT_TRUE(overlayShown());
    // The overlay sits under a 64-point bar: at 375x667 its frame is {0, 64, 375, 603}.
    EXPECT_EQ(home->ceSTView->frame(), (Rect { 0, 64, W, H - 64 }));
    // Being the last subview puts the overlay on top of the tab content.
    EXPECT_EQ(home->view()->subviews().back(), home->ceSTView);
    auto& table = *home->STTableView;
    EXPECT_EQ(table.frame(), (Rect { 0, 0, W, H - 64 }));
    EXPECT_EQ(table.rowHeight(), H / f32(4.7728));
    EXPECT_EQ(table.separatorStyle(), kit::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table.backgroundColor(), AddColor::readBgColor());
    // ASSERT, because the rows below are indexed up to 9.
    ASSERT_EQ(table.numberOfRowsInSection(0), 10) << "a whole first page";
    EXPECT_EQ(home->entryLists1->size(), 10u);

    // The first row as the user sees it, from the entry's records.
    auto first = row(0);
    ASSERT_NE(first, nullptr);
    const auto& lists = *home->entryLists1;
    auto& article = *lists.article_Read_Arr()[0];
    auto& student = *lists.student_Read_Arr()[0];
    auto& rec = *lists.reco_Arr()[0];
    EXPECT_EQ(first->rec, lists.reco_Arr()[0]);
    EXPECT_EQ(first->reading, lists.reading_role_Read_Arr()[0]);
    EXPECT_EQ(first->titleLabel->text(), text(article.title));
    EXPECT_EQ(first->feelLabel->text(), text(student.team_class) + "  " + text(student.name));
    EXPECT_EQ(first->nicknameLabel->text(), text(student.district) + text(student.school));
    EXPECT_EQ(first->modeLabel->text(), text(lists.reading_role_Read_Arr()[0]->name));
    EXPECT_EQ(first->timeLabel->text(), text(rec.created_at));
    EXPECT_EQ(first->logo->image(), kit::Image::named("icon_reader_Magenta"));
    EXPECT_EQ(first->contentView()->backgroundColor(), AddColor::readBgColor());
    EXPECT_EQ(first->selectionStyle(), kit::TableViewCellSelectionStyle::None);

    // Row geometry, with the corrections of the screen size, stays put over layout passes.
    const double w = first->contentView()->bounds().width(), h = first->contentView()->bounds().height();
    EXPECT_EQ(h, H / f32(4.7728));
    EXPECT_EQ(first->bgImageView->frame(), (Rect { w / 5, 3, 4 * w / 5 - 10, h - 6 }));
    EXPECT_EQ(first->headerImage->frame(), (Rect { 10, 4, h - 8, h - 8 }));
    EXPECT_EQ(first->headerImage->cornerRadius(), (h - 8) / 2);
    EXPECT_EQ(first->titleLabel->superview(), first->bgImageView.get());
    struct Expected {
        double starX, starY, modeFont, timeFont, titleY;
    };
    // The corrections match the starView and titleLabel figures in the row-size cases: 320x480
    // first, then the other 320-wide screen, then 375, and anything else takes the 414 figures.
    const double starX = w / f32(3.4) + 10, starY = h / f32(1.7), titleY = h / f32(11.9);
    Expected expected = size == kit::Size { 320, 480 } ? Expected { starX - 7, starY - 3, 11, 12, titleY - 5 }
        : size.width == 320                            ? Expected { starX - 7, starY, 11, 12, titleY - 5 }
        : size.width == 375                            ? Expected { starX, starY - 4, 13, 14, titleY - 8 }
                                                       : Expected { starX + 8, starY - 4, 15, 14, titleY - 8 };
    // The second pass checks that a new layout does not apply the corrections again on top of the
    // first ones.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(first->starView->frame(), (Rect { expected.starX, expected.starY, 100, 20 }));
        EXPECT_EQ(first->titleLabel->frame().y(), expected.titleY);
        EXPECT_EQ(first->modeLabel->font().pointSize, expected.modeFont);
        EXPECT_EQ(first->timeLabel->font().pointSize, expected.timeFont);
        first->setNeedsLayout();
        first->layoutIfNeeded();
    }

    long unrated = 0;
    for (long r = 0; r < 10; ++r) {
        auto cell = row(r);
        if (!cell)
            continue;
        // A rate is unrated only when its text is exactly "0"; such a row shows the mark and hides
        // the stars. Rows that are off screen are skipped.
        bool zero = text(lists.reco_Arr()[r]->rate) == "0";
        EXPECT_EQ(cell->weiLabel->isHidden(), !zero) << r;
        EXPECT_EQ(cell->starView->isHidden(), zero) << r;
        unrated += zero;
    }
    // At least one unrated row must be on screen, or the checks above would only cover the rated
    // case.
    EXPECT_GT(unrated, 0) << "an unrated reading is on screen";
    writeScreenshot(std::string("readings-") + (role.isTeacher == std::string("true") ? "teacher-" : "student-") + std::to_string(int(W)) + "x"
        + std::to_string(int(H)) + ".png");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ReadingsOverlayAtEverySize, testing::Combine(testing::ValuesIn(kit::Screen::phoneSizes), testing::ValuesIn(readingsRoles)),
    [](const testing::TestParamInfo<std::tuple<kit::Size, ReadingsRole>>& info) {
        const kit::Size size = std::get<0>(info.param);
        // The names look like Teacher_375x667 or Student_320x480.
        return std::string(std::get<1>(info.param).isTeacher == std::string("true") ? "Teacher_" : "Student_") + std::to_string(int(size.width)) + "x"
            + std::to_string(int(size.height));
    });

TEST_F(ReadingsOverlayTest, UnratedMarkAndStarsFollowTheRate)
{
    showHomeAndSettle({ 375, 667 });
    // Each entry has an id and empty article and student records; the rate key is left out
    // entirely when the case's rate is nil.
    auto entry = [](kit::Value rate) {
        auto dic = kit::Value::dictionary({ { "id", 1 }, { "article", kit::Value::dictionary() }, { "student", kit::Value::dictionary() } });
        if (!rate.isNil())
            dic.set("rate", rate);
        return dic;
    };
    struct Case {
        kit::Value rate;
        bool mark;
        int64_t stars;
    };
    // A missing rate gives neither the mark nor any stars, and the string "0" counts the same as
    // the number 0.
    const Case cases[] = {
        { kit::Value(0), true, 0 },
        { kit::Value(3), false, 3 },
        { kit::Value(5), false, 5 },
        { kit::Value(), false, 0 },
        { kit::Value("0"), true, 0 },
    };
    auto reply = kit::Value::array();
    for (auto& c : cases)
        reply.append(entry(c.rate));
    // Replaces the list directly, with no request, then rebuilds the overlay and lays it out so
    // that the rows exist.
    home->entryLists1->load(reply, tamsola::ListLoad::Replace);
    home->createSTRead();
    driver().layout();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].rate.description());
        auto cell = row(long(i));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->rateIsZero, cases[i].mark);
        EXPECT_EQ(cell->weiLabel->isHidden(), !cases[i].mark);
        EXPECT_EQ(cell->starView->isHidden(), cases[i].mark);
        EXPECT_EQ(cell->starView->starNumber(), cases[i].stars);
        // Only a five-star rate colours the fifth star; every other case leaves it gray.
        EXPECT_EQ(cell->starView->star5->image(), kit::Image::named(cases[i].stars == 5 ? "icon_star_24color" : "icon_star_24gray"));
        EXPECT_EQ(cell->weiLabel->text(), "未评分");
        EXPECT_EQ(cell->weiLabel->textColor(), AddColor::colorFromHexCode("#ebde00"));
        EXPECT_EQ(cell->weiLabel->borderColor(), AddColor::colorFromHexCode("#ebde00"));
    }
}

TEST_F(ReadingsOverlayTest, PullUpAppendsPagesAndPullDownStartsAgain)
{
    showHomeAndSettle({ 375, 667 });
    server().clearReceivedRequests();
    // Posting this notice loads the readings without going through the menu.
    kit::NotificationCenter::defaultCenter().post(notification::requestMyReadings);
    driver().settle();
    EXPECT_EQ(readingsRequests(), (std::vector<std::string> { "/api/results.json?student_id=4&page=1" }));
    ASSERT_EQ(home->STTableView->numberOfRowsInSection(0), 10);

    auto footer = home->STTableView->refreshFooter();
    auto header = std::dynamic_pointer_cast<kit::RefreshHeader>(home->STTableView->refreshHeader());
    ASSERT_TRUE(footer && header);
    EXPECT_EQ(footer->pullText(), "加载更多数据");
    EXPECT_EQ(footer->releaseText(), "松开加载更多数据");
    EXPECT_EQ(footer->refreshingText(), "加载中...");
    EXPECT_EQ(header->pullText(), "下拉刷新");
    EXPECT_EQ(header->releaseText(), "松开马上刷新");
    EXPECT_EQ(header->refreshingText(), "加载中...");
    EXPECT_EQ(header->dateKey(), "table");

    // As a user: drag the list up to its end and on past it; the footer loads the next page.
    for (int i = 0; i < 6 && !footer->isRefreshing(); ++i)
        driver().swipe({ 200, 600 }, { 200, 150 }, 10, 0.2);
    EXPECT_TRUE(footer->isRefreshing());
    driver().settle();
    EXPECT_EQ(readingsRequests(), (std::vector<std::string> { "/api/results.json?student_id=4&page=2" }));
    // The second page brings two more entries, so the table has 12 rows.
    EXPECT_EQ(home->STTableView->numberOfRowsInSection(0), 12);
    letRefreshEnd();

    // Rows are recycled: going through all twelve takes no more cells than fit on the screen.
    std::set<const kit::TableViewCell*> cells;
    // Scrolls through the whole content in 40-point steps and records each distinct cell object
    // that becomes visible; six or fewer shows the cells are reused.
    for (double y = 0; y <= home->STTableView->contentSize().height; y += 40) {
        home->STTableView->setContentOffset({ 0, y });
        driver().layout();
        for (auto& cell : home->STTableView->visibleCells())
            cells.insert(cell.get());
    }
    EXPECT_LE(cells.size(), 6u);

    // Pulling down reloads page 1; its request is thrown away, and the offset is reset so the
    // pulls below start from the top.
    header->beginRefreshing();
    letRefreshEnd();
    readingsRequests();
    home->STTableView->setContentOffset({ 0, 0 });

    // The sample student's twelve readings, newest first, in two pages.
    const std::vector<int64_t> newestFirst { 17, 1, 16, 2, 9, 15, 18, 19, 20, 21, 22, 23 };
    struct Pull {
        bool up;
        const char* target;
        size_t rows;
        int64_t nextPage;
    };
    // Pages 3 and 4 add no rows, yet nextPage still goes up by one each time; pulling down goes
    // back to 10 rows with page 2 next.
    const Pull pulls[] = {
        { true, "/api/results.json?student_id=4&page=2", 12, 3 },
        { true, "/api/results.json?student_id=4&page=3", 12, 4 },
        { true, "/api/results.json?student_id=4&page=4", 12, 5 },
        { false, "/api/results.json?student_id=4&page=1", 10, 2 },
        { true, "/api/results.json?student_id=4&page=2", 12, 3 },
    };
    for (auto& pull : pulls) {
        SCOPED_TRACE(pull.target);
        auto& view = pull.up ? static_cast<kit::RefreshView&>(*footer) : static_cast<kit::RefreshView&>(*header);
        // Settling lets the list glide to show the footer or header, which takes clock time of
        // its own: the 2 seconds count from the pull.
        const double pulledAt = clock->now();
        view.beginRefreshing();
        driver().settle();
        EXPECT_EQ(readingsRequests(), (std::vector<std::string> { pull.target }));
        EXPECT_EQ(home->STTableView->numberOfRowsInSection(0), long(pull.rows));
        EXPECT_EQ(home->page1, pull.nextPage);
        std::vector<int64_t> ids;
        for (auto& rec : home->entryLists1->reco_Arr())
            ids.push_back(rec->idd.integerValue());
        EXPECT_EQ(ids, std::vector<int64_t>(newestFirst.begin(), newestFirst.begin() + long(pull.rows)));
        EXPECT_FALSE(waitingOverlayShown()) << "a pull opens no waiting overlay";
        // Advancing by the difference from pulledAt accounts for the time settle already used: 1.9
        // seconds after the pull the view is still refreshing, and at 2 seconds it has stopped.
        driver().advance(pulledAt + 1.9 - clock->now());
        EXPECT_TRUE(view.isRefreshing());
        driver().advance(pulledAt + 2 - clock->now());
        EXPECT_FALSE(view.isRefreshing());
        driver().settle();
    }
}

TEST_F(ReadingsOverlayTest, FirstItemHidesTheOverlayAndReopeningWaitsForTheNewFirstPage)
{
    showHomeAndSettle({ 414, 736 }, "true");
    auto& center = kit::NotificationCenter::defaultCenter();
    // Hiding before the first load changes nothing, not even the title.
    center.post(notification::hideMyReadings);
    EXPECT_EQ(home->ceSTView, nullptr) << "nothing to hide before the first load";
    EXPECT_EQ(home->titleLabel->text(), "Tamsola");

    openReadingsFromMenu();
    driver().settle();
    ASSERT_TRUE(overlayShown());
    auto firstLoad = home->entryLists1->reco_Arr();

    driver().tapView(*home->ceButton);
    driver().advance(0.3);
    // Item 0 of the menu hides the overlay and brings the home tab back with its scroll view at
    // the start.
    driver().tapView(*app().ceCollectionView->cellForItemAtIndexPath({ 0, 0 }));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(home->titleLabel->text(), "Tamsola");
    EXPECT_EQ(home->scrollView->contentOffset().x, 0);
    EXPECT_TRUE(driver().expect("热门文章"));

    // One reply is delayed by 1 second, which is long enough to check the state while the request
    // is still waiting.
    Fault slow { Fault::Kind::Delay };
    slow.delaySeconds = 1;
    slow.times = 1;
    server().setFault("/api/results.json", slow);
    server().clearReceivedRequests();
    openReadingsFromMenu();
    EXPECT_TRUE(waitingOverlayShown());
    EXPECT_FALSE(overlayShown()) << "the old rows are not shown again before the new first page";
    driver().settle();
    EXPECT_EQ(readingsRequests(), (std::vector<std::string> { "/api/results.json?teacher_id=1&page=1" }));
    EXPECT_TRUE(overlayShown());
    EXPECT_FALSE(waitingOverlayShown());
    // The count matches the first load, but the first record is a new object, so the list was
    // replaced rather than kept.
    EXPECT_EQ(home->entryLists1->size(), firstLoad.size());
    EXPECT_NE(home->entryLists1->reco_Arr()[0], firstLoad[0]) << "the rows were replaced";
    EXPECT_EQ(home->titleLabel->text(), "学生朗读");
}

class ReadingsReloadNotice : public ReadingsOverlayTest, public testing::WithParamInterface<const char*> { };

TEST_P(ReadingsReloadNotice, ReloadsTheFirstPageWithoutAWaitingOverlay)
{
    const char* name = GetParam();
    showHomeAndSettle({ 320, 568 }, "true");
    // Switches to another tab by its label; after the one-second wait the search button is visible
    // there.
    ASSERT_TRUE(driver().tap("推荐朗读"));
    driver().wait(1);
    ASSERT_FALSE(home->searchButton->isHidden());
    server().clearReceivedRequests();
    // The hud is kept so the test can check that the notice creates no new one.
    auto hud = home->hud;

    // A rating saved on a reading of another list: the overlay comes up over the tab, with
    // the title and the bar buttons as they were.
    kit::NotificationCenter::defaultCenter().post(name);
    EXPECT_EQ(home->hud, hud);
    driver().settle();
    EXPECT_EQ(readingsRequests(), (std::vector<std::string> { "/api/results.json?teacher_id=1&page=1" }));
    EXPECT_TRUE(overlayShown());
    // The title and the bar buttons of the current tab are left as they were.
    EXPECT_EQ(home->titleLabel->text(), "Tamsola");
    EXPECT_FALSE(home->searchButton->isHidden());
    EXPECT_EQ(home->STTableView->numberOfRowsInSection(0), 10);

    // Hidden again by the menu, the next one brings it back with fresh rows.
    kit::NotificationCenter::defaultCenter().post(notification::hideMyReadings);
    ASSERT_FALSE(overlayShown());
    kit::NotificationCenter::defaultCenter().post(name);
    driver().settle();
    // Exactly one request is made, so the notice reloads the list even when the overlay was
    // hidden.
    EXPECT_EQ(readingsRequests().size(), 1u);
    EXPECT_TRUE(overlayShown());
}

// A praise of one of the readings, and a rating saved on any reading.
INSTANTIATE_TEST_SUITE_P(PraiseAndRating, ReadingsReloadNotice, testing::Values(notification::praisedFromMyReadings, notification::rated),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.index == 0 ? "Praise" : "Rating"); });

namespace {
// visitedBefore loads one good reply first; shown and rows are the expected overlay state and
// entry count after the faulty reply.
struct OddReplyCase {
    const char* name;
    const char* isTeacher;
    Fault::Kind fault;
    bool visitedBefore;
    bool shown;
    size_t rows;
};
}

class ReadingsOddReply : public ReadingsOverlayTest, public testing::WithParamInterface<OddReplyCase> { };

TEST_P(ReadingsOddReply, NeverLeavesTheWaitingOverlayUp)
{
    auto& c = GetParam();
    showHomeAndSettle({ 375, 667 }, c.isTeacher);
    auto& center = kit::NotificationCenter::defaultCenter();
    // The good reply loaded here is the one a later failure can show again.
    if (c.visitedBefore) {
        center.post(notification::requestMyReadings);
        driver().settle();
        ASSERT_TRUE(overlayShown());
        center.post(notification::hideMyReadings);
    }
    server().setFault("/api/results.json", Fault { c.fault });
    server().clearReceivedRequests();
    center.post(notification::requestMyReadings);
    center.post(notification::changeTitleToReadings);
    driver().settle();
    EXPECT_FALSE(waitingOverlayShown());
    // Only the role texts "true" and "false" lead to a request; any other role, including an empty
    // one, makes none.
    bool asks = c.isTeacher == std::string("true") || c.isTeacher == std::string("false");
    EXPECT_EQ(!readingsRequests().empty(), asks);
    EXPECT_EQ(overlayShown(), c.shown);
    EXPECT_EQ(home->entryLists1->size(), c.rows);
    if (c.shown) {
        EXPECT_EQ(home->page1, 2);
        EXPECT_EQ(home->STTableView->numberOfRowsInSection(0), long(c.rows));
    }
}

INSTANTIATE_TEST_SUITE_P(FailedAndOddReplies, ReadingsOddReply,
    testing::Values(OddReplyCase { "RoleNeitherTeacherNorStudentAsksNothing", "admin", Fault::Kind::ServerError, false, false, 0 },
        OddReplyCase { "MissingRoleAsksNothing", "", Fault::Kind::ServerError, false, false, 0 },
        OddReplyCase { "FailureWithNothingKeptLeavesTheListAsItWas", "false", Fault::Kind::DropConnection, false, false, 0 },
        OddReplyCase { "FailureReplaysTheKeptReply", "false", Fault::Kind::ServerError, true, true, 10 },
        OddReplyCase { "HtmlReplyHoldsNoEntries", "false", Fault::Kind::HtmlBody, false, true, 0 },
        OddReplyCase { "ObjectForAListHoldsNoEntries", "true", Fault::Kind::ObjectForArray, true, true, 0 }),
    [](const testing::TestParamInfo<OddReplyCase>& info) { return std::string(info.param.name); });

TEST_F(ReadingsOverlayTest, UserIdGoesIntoEveryListAddressAsADecimalInteger)
{
    showHomeAndSettle({ 375, 667 });
    struct Case {
        kit::Value idd;
        const char* userQuery; // nullptr: an id that is not a whole number asks for nothing
    };
    const Case cases[] = {
        { kit::Value(4), "student_id=4" },
        { kit::Value(4.0), "student_id=4" },
        { kit::Value("4"), "student_id=4" },
        { kit::Value("4&teacher_id=1#"), nullptr },
        { kit::Value("107abc"), nullptr },
        { kit::Value("x"), nullptr },
        { kit::Value(4.5), nullptr },
        { kit::Value(), nullptr },
    };
    // No user query means that list made no request at all, so the expected result is empty.
    auto expected = [](const char* userQuery, const std::string& rest) {
        return userQuery ? std::vector<std::string> { std::string(userQuery) + rest } : std::vector<std::string> {};
    };
    // Keeps what follows the '?'; if a target has none, find returns npos and adding one wraps to
    // 0, so the whole target is kept.
    auto queries = [](const std::vector<standin::ReceivedRequest>& received, const std::string& path) {
        std::vector<std::string> found;
        for (auto& request : received) {
            if (request.path == path)
                found.push_back(request.target.substr(request.target.find('?') + 1));
        }
        return found;
    };
    // Every filter choice is 0, which is what the recommend and rank addresses are expected to
    // carry here.
    const std::string allChoices = "subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0";
    for (auto& c : cases) {
        SCOPED_TRACE(c.idd.description());
        // The id is set before each of the three list fetches is called directly, so each case
        // checks the address built from that id alone.
        home->login->idd = c.idd;
        server().clearReceivedRequests();
        home->mineDataHandel();
        home->getRecoData();
        home->getRankData();
        driver().settle();
        auto received = server().receivedRequests();
        EXPECT_EQ(queries(received, "/api/results.json"), expected(c.userQuery, "&page=1"));
        EXPECT_EQ(queries(received, "/api/recommend.json"), expected(c.userQuery, "&" + allChoices + "&page=1"));
        // The rank address adds rank_list=week after the page number.
        EXPECT_EQ(queries(received, "/api/rank.json"), expected(c.userQuery, "&" + allChoices + "&page=1&rank_list=week"));
        EXPECT_FALSE(waitingOverlayShown());
    }
}
