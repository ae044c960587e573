/*
 * Drives the search screen as a user opens it from the recommended tab. The checks look at the
 * requests the server received on searchPath, then at the controller's entryLists, table rows, tip
 * label and next page number. openSearch must run first. It leaves the fixture holding the screen
 * and clears the server's request log, so later counts only see what typing, pulling, notices or
 * praise send. Typing sends one search per change, always for page 1. Pull-up asks for
 * search->page. A pull-down or a praise notice searches page 1 again.
 */
#include "HomeTest.h"

#include "api/ReadingLists.h"
#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/render/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TextField.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "search/SearchViewController.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/Settings.h"
#include "support/TouchView.h"

using kit::f32;
using kit::Rect;
using tamsola::AddColor;
using tamsola::SearchViewController;

namespace {

// The search path is used in three ways: to filter received requests, to build expected targets,
// and to set server faults.
constexpr const char* searchPath = "/api/recommend/search.json";

}

// The search screen as a user opens it from the recommended tab, against the stand-in server.
class SearchScreenTest : public HomeTest {
protected:
    // Drops the fixture's reference to the search screen before the base teardown runs.
    void TearDown() override
    {
        search.reset();
        HomeTest::TearDown();
    }

    // ASSERT_NE only returns from this helper on failure, so tests call it inside
    // ASSERT_NO_FATAL_FAILURE to stop at once. Without the default arguments, it opens a 375x667
    // screen as a student.
    void openSearch(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false")
    {
        showHomeAndSettle(screen, isTeacher);
        tap("推荐朗读");
        driver().wait(1);
        driver().tapView(*home->searchButton);
        driver().wait(1);
        search = std::dynamic_pointer_cast<SearchViewController>(topController());
        ASSERT_NE(search, nullptr);
        // Clearing the log here leaves it holding only requests made after the screen opened. The
        // open test relies on this when it expects no targets.
        server().clearReceivedRequests();
    }
    // Types into the search bar (a change per character) and lets the replies arrive.
    void typeAndSettle(const std::string& text)
    {
        type(text);
        settle();
    }
    void backspace(int times = 1)
    {
        // Each backspace is its own change of text, and the replies are awaited once after all of
        // them.
        for (int i = 0; i < times; ++i)
            driver().window()->sendBackspace();
        settle();
    }
    // Returns path plus query for each request received on searchPath since the last clear.
    std::vector<std::string> searchTargets() const
    {
        std::vector<std::string> targets;
        for (auto& request : server().receivedRequests(searchPath))
            targets.push_back(request.target);
        return targets;
    }
    std::vector<int64_t> resultIds() const
    {
        std::vector<int64_t> ids;
        for (auto& rec : search->entryLists->reco_Arr())
            ids.push_back(rec->idd.integerValue());
        return ids;
    }
    long rows() const { return search->tableView->numberOfRowsInSection(0); }
    // Counts the tip as shown only when it exists, is not hidden and is attached to the screen's
    // view. It is null until a search first comes back empty.
    bool tipShown() const { return search->tipLabel && !search->tipLabel->isHidden() && search->tipLabel->superview() == search->view().get(); }
    // These start refreshing in code, the same way a drag past the edge would.
    void pullDown() { search->tableView->refreshHeader()->beginRefreshing(); }
    void pullUp() { search->tableView->refreshFooter()->beginRefreshing(); }

    std::shared_ptr<SearchViewController> search;
};

class SearchScreenAtSize : public SearchScreenTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(SearchScreenAtSize, OpensWithItsOwnBarAndTheKeyboardUp)
{
    kit::Size size = GetParam();
    double W = size.width;
    double H = size.height;
    ASSERT_NO_FATAL_FAILURE(openSearch(size));
    auto& s = *search;
    EXPECT_EQ(s.login, home->login);
    EXPECT_TRUE(home->navigationController()->isNavigationBarHidden());
    // The page is 2 before any search is sent. It holds the next page that pull-up will ask for.
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.view()->frame(), (Rect { 0, 0, W, H }));

    EXPECT_EQ(s.naviView->frame(), (Rect { 0, 20, W, 44 }));
    EXPECT_EQ(s.naviView->backgroundColor(), AddColor::navGreen());
    EXPECT_EQ(s.backButton->frame(), (Rect { 0, 0, 44, 44 }));
    EXPECT_EQ(s.backButton->myImageView->frame(), (Rect { 13.5, 13.5, 17, 17 }));
    EXPECT_NE(s.backButton->myImageView->image(), nullptr);
    EXPECT_EQ(s.searchBar->frame(), (Rect { 38, 5, W - 44, 34 }));
    EXPECT_EQ(s.searchBar->superview(), s.naviView.get());
    EXPECT_EQ(s.searchBar->barTintColor(), AddColor::navGreen());
    EXPECT_EQ(s.searchBar->backgroundColor(), AddColor::navGreen());
    EXPECT_EQ(s.searchBar->tintColor(), kit::Color::black());
    EXPECT_EQ(driver().window()->firstResponder(), s.searchBar->searchField().get());

    // The table starts at y 64, below the 20-point top and the 44-point bar. Its row height uses
    // the same formula as the recommended tab.
    EXPECT_EQ(s.tableView->frame(), (Rect { 0, 64, W, H - 64 }));
    EXPECT_EQ(s.tableView->rowHeight(), H / f32(4.7728));
    EXPECT_EQ(s.tableView->separatorStyle(), kit::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(s.tableView->backgroundColor(), AddColor::colorFromHexCode("#F2F2F2"));
    auto header = s.tableView->refreshHeader();
    auto footer = s.tableView->refreshFooter();
    ASSERT_TRUE(header && footer);
    EXPECT_EQ(std::dynamic_pointer_cast<kit::RefreshHeader>(header)->dateKey(), "table");
    EXPECT_EQ((std::vector<std::string> { header->pullText(), header->releaseText(), header->refreshingText() }),
        (std::vector<std::string> { "下拉刷新", "松开马上刷新", "正在刷新" }));
    EXPECT_EQ((std::vector<std::string> { footer->pullText(), footer->releaseText(), footer->refreshingText() }),
        (std::vector<std::string> { "上拉加载更多数据", "松开加载更多数据", "正在加载" }));
    EXPECT_EQ(s.tipLabel, nullptr);
    EXPECT_TRUE(searchTargets().empty());

    std::string name = std::to_string(int(W)) + "x" + std::to_string(int(H));
    typeAndSettle("山居秋暝 & 鸟鸣涧");
    ASSERT_EQ(rows(), 2);
    for (long row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<tamsola::RecoReadTableViewCell>(s.tableView->cellForRowAtIndexPath(kit::IndexPath::forRow(row, 0)));
        ASSERT_NE(cell, nullptr);
        // RecoReadTableViewCell also has a static reuseIdentifier member. Qualifying the call
        // reaches the base class's instance method instead.
        EXPECT_EQ(cell->kit::TableViewCell::reuseIdentifier(), "search");
        EXPECT_EQ(cell->style(), kit::TableViewCellStyle::Subtitle);
        EXPECT_EQ(cell->selectionStyle(), kit::TableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->contentView()->backgroundColor(), AddColor::readBgColor());
        auto index = static_cast<size_t>(row);
        EXPECT_EQ(cell->rec, s.entryLists->reco_Arr()[index]);
        EXPECT_EQ(cell->article, s.entryLists->article_Read_Arr()[index]);
        EXPECT_EQ(cell->student, s.entryLists->student_Read_Arr()[index]);
        EXPECT_EQ(cell->reading, s.entryLists->reading_role_Read_Arr()[index]);
        EXPECT_EQ(cell->frame().height(), H / f32(4.7728));
        // rfind(prefix, 0) == 0 tests that the title starts with the keyword followed by "--".
        EXPECT_EQ(cell->titleLabel->text().rfind("山居秋暝 & 鸟鸣涧--", 0), 0u) << cell->titleLabel->text();
    }
    writeScreenshot("search-results-" + name + ".png");
    // Sets the bar's text directly. The one typed character that follows then searches the
    // combined text, and that search is expected to come back empty, which shows the tip.
    search->searchBar->setText("王小明");

    typeAndSettle("X");
    ASSERT_TRUE(tipShown());
    // The tip sits 10 points below the table's top at 64.
    EXPECT_EQ(s.tipLabel->frame(), (Rect { 0, 74, W, 20 }));
    EXPECT_EQ(s.tipLabel->text(), "暂无数据");
    EXPECT_EQ(s.tipLabel->textAlignment(), kit::TextAlignment::Center);
    EXPECT_EQ(s.tipLabel->textColor(), AddColor::colorFromHexCode("b9b9b9"));
    EXPECT_EQ(rows(), 0);
    writeScreenshot("search-empty-" + name + ".png");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, SearchScreenAtSize, testing::ValuesIn(kit::Screen::phoneSizes),
    [](const testing::TestParamInfo<kit::Size>& info) { return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height)); });

namespace {
// name becomes the test name and role is passed as isTeacher. escaped is the keyword as it must
// appear in the target, and ids are the result ids expected in order.
struct KeywordCase {
    const char* name;
    const char* role;
    const char* keyword;
    const char* escaped;
    std::vector<int64_t> ids;
};
}

class SearchKeyword : public SearchScreenTest, public testing::WithParamInterface<KeywordCase> { };

TEST_P(SearchKeyword, EveryChangeAsksForTheFirstPageWithTheKeywordAsOneQueryValue)
{
    auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openSearch({ 375, 667 }, c.role));
    typeAndSettle(c.keyword);
    // Only the exact role "true" asks with teacher_id=1. Every other value asks with student_id=4.
    std::string user = std::string(c.role) == "true" ? "teacher_id=1" : "student_id=4";
    // One request per character, in flight side by side; the one for the whole text:
    auto targets = searchTargets();
    // The request count equals the keyword's UTF-16 length, one per change. "&" sends one request,
    // and "a=b#c+d?%" sends nine.
    EXPECT_EQ(targets.size(), kit::toUtf16(c.keyword).size());
    std::string target = std::string(searchPath) + "?" + user + "&keyword=" + c.escaped + "&page=1";
    EXPECT_EQ(std::count(targets.begin(), targets.end(), target), 1) << target;
    for (auto& request : server().receivedRequests(searchPath)) {
        if (request.target == target) {
            EXPECT_EQ(request.queryValue("keyword"), c.keyword);
            // Exactly three query keys mean an '&', '=', '#' or '+' in the keyword did not split
            // or cut the query. queryValue must decode back to the typed text.
            EXPECT_EQ(request.query.size(), 3u);
        }
    }
    EXPECT_EQ(resultIds(), c.ids);
    EXPECT_EQ(rows(), static_cast<long>(c.ids.size()));
    EXPECT_EQ(tipShown(), c.ids.empty());
}

INSTANTIATE_TEST_SUITE_P(Keywords, SearchKeyword,
    testing::Values(KeywordCase { "ChineseWithAmpersand", "false", "山居秋暝 & 鸟鸣涧", "%E5%B1%B1%E5%B1%85%E7%A7%8B%E6%9A%9D%20%26%20%E9%B8%9F%E9%B8%A3%E6%B6%A7", { 17, 24 } },
        KeywordCase { "Ampersand", "false", "&", "%26", { 17, 24, 27 } }, KeywordCase { "QueryCharacters", "false", "a=b#c+d?%", "a%3Db%23c%2Bd%3F%25", {} },
        KeywordCase { "AsTeacher", "true", "&", "%26", { 17, 24, 27 } },
        // Anything but the exact text "true" asks as a student.
        KeywordCase { "WithoutRole", "", "&", "%26", { 17, 24, 27 } }),
    [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

TEST_F(SearchScreenTest, ClearingTheTextAsksWithAnEmptyKeyword)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    typeAndSettle("李华");
    EXPECT_FALSE(resultIds().empty());
    EXPECT_FALSE(tipShown());
    // Two backspaces remove both typed characters. The empty text still sends a page-1 search with
    // keyword=, and that empty reply shows the tip.
    backspace(2);
    auto targets = searchTargets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), std::string(searchPath) + "?student_id=4&keyword=&page=1"), 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(tipShown());

    // The keyboard's search key asks for nothing of its own.
    size_t sent = searchTargets().size();
    driver().window()->sendReturn();
    settle();
    EXPECT_EQ(searchTargets().size(), sent);
}

TEST_F(SearchScreenTest, AReplyForATextNoLongerInTheBarIsNotApplied)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    // A delay fault makes the replies arrive only after the next change has been typed.
    server().setFault(searchPath, standin::Fault { standin::Fault::Kind::Delay, 1, 1 });
    type("王");
    // No settle happens between the two characters, so both searches are in flight. Both get
    // status 200, yet only the reply matching the bar's current text may fill the table. The
    // earlier one-character reply, which has results, must be dropped.
    typeAndSettle("X");
    auto requests = server().receivedRequests(searchPath);
    ASSERT_EQ(requests.size(), 2u);
    for (auto& request : requests)
        EXPECT_EQ(request.status, 200) << *request.queryValue("keyword");
    EXPECT_EQ(search->searchBar->text(), "王X");
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(tipShown());

    // The same text again: its own reply applies, and results hide the tip.
    backspace();
    // The reply matches the bar's text again and fills the table. Loading the first page leaves
    // page at 2.
    EXPECT_GT(rows(), 0);
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(search->page, 2);
}

TEST_F(SearchScreenTest, PullUpAppendsPagesAndAnEmptyPageIsAskedForAgain)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    typeAndSettle("王小明");
    ASSERT_EQ(rows(), 10);
    auto firstPage = resultIds();
    std::string base = std::string(searchPath) + "?student_id=4&keyword=%E7%8E%8B%E5%B0%8F%E6%98%8E&page=";

    // One pull-up: the page asked for, the rows expected afterwards, the next page, and the
    // footer's text after the reply.
    struct Step {
        const char* page;
        long rows;
        int64_t nextPage;
        const char* footerText;
    };
    const Step steps[] = {
        { "2", 12, 3, "正在加载" },
        { "3", 12, 3, "没有更多数据" },
        { "3", 12, 3, "没有更多数据" },
    };
    auto footer = search->tableView->refreshFooter();
    // Page 2 adds two rows, giving 12, and page becomes 3. Page 3 comes back empty, so rows stay
    // 12 and page stays 3, and the next pull-up asks for page 3 again. The footer keeps refreshing
    // right after the reply and stops only after advance(2).
    for (auto& step : steps) {
        SCOPED_TRACE(step.page);
        server().clearReceivedRequests();
        pullUp();
        EXPECT_EQ(footer->refreshingText(), "正在加载");
        settle();
        EXPECT_EQ(searchTargets(), std::vector<std::string> { base + step.page });
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(search->page, step.nextPage);
        EXPECT_EQ(footer->refreshingText(), step.footerText);
        EXPECT_TRUE(footer->isRefreshing());
        advance(2);
        EXPECT_FALSE(footer->isRefreshing());
    }
    // Paging appends rather than replaces: the first page's ids stay a prefix, and the parallel
    // student array grows to 12 too.
    auto all = resultIds();
    EXPECT_TRUE(std::equal(firstPage.begin(), firstPage.end(), all.begin()));
    EXPECT_EQ(search->entryLists->student_Read_Arr().size(), 12u);

    // A typed first page starts paging over.
    typeAndSettle(" ");
    // Typing a space and deleting it brings back the same text and sends a fresh page-1 search.
    // That resets page to 2 and the rows to 10.
    backspace();
    EXPECT_EQ(search->page, 2);
    EXPECT_EQ(rows(), 10);
    server().clearReceivedRequests();
    pullUp();
    settle();
    EXPECT_EQ(searchTargets(), std::vector<std::string> { base + "2" });
}

TEST_F(SearchScreenTest, PullDownAndThePraiseNoticeSearchAgainWithoutTouchingTheTip)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    // With this fault set, the typed search fills no rows and shows the tip.
    server().setFault(searchPath, standin::Fault { standin::Fault::Kind::ObjectForArray, 0, 3 });
    typeAndSettle("王小明");
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(rows(), 0);

    // A pull-down with results leaves the tip shown.
    server().clearReceivedRequests();
    // A pull-down asks for page 1 and fills ten rows, yet the tip stays shown. The header keeps
    // refreshing until advance(2).
    pullDown();
    auto header = search->tableView->refreshHeader();
    settle();
    EXPECT_EQ(searchTargets(), std::vector<std::string> { std::string(searchPath) + "?student_id=4&keyword=%E7%8E%8B%E5%B0%8F%E6%98%8E&page=1" });
    EXPECT_EQ(rows(), 10);
    EXPECT_TRUE(tipShown());
    EXPECT_TRUE(header->isRefreshing());
    advance(2);
    EXPECT_FALSE(header->isRefreshing());

    // Pages on, then a praise on a result opened from here searches the first page again.
    pullUp();
    settle();
    advance(2);
    EXPECT_EQ(search->page, 3);
    server().clearReceivedRequests();
    // The praise notice searches page 1 again after paging on. It replaces the rows and resets
    // page from 3 to 2.
    kit::NotificationCenter::defaultCenter().post(tamsola::notification::praisedFromSearch);
    settle();
    EXPECT_EQ(searchTargets(), std::vector<std::string> { std::string(searchPath) + "?student_id=4&keyword=%E7%8E%8B%E5%B0%8F%E6%98%8E&page=1" });
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(search->page, 2);

    // An empty pull-down reply empties the list and still leaves the tip alone.
    typeAndSettle("X");
    backspace();
    EXPECT_FALSE(tipShown());
    // This fault makes the next pull-down reply fill no rows. The list empties, but the tip stays
    // hidden because only typed searches change it.
    server().setFault(searchPath, standin::Fault { standin::Fault::Kind::ObjectForArray, 0, 1 });
    pullDown();
    settle();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(tipShown());
}

TEST_F(SearchScreenTest, DraggingClosesTheKeyboardAndTheBackControlReturnsHome)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    typeAndSettle("王小明");
    ASSERT_NE(driver().window()->firstResponder(), nullptr);
    // Dragging the table upward takes the keyboard away from the search field.
    driver().swipe({ 200, 400 }, { 200, 150 });
    EXPECT_EQ(driver().window()->firstResponder(), nullptr);
    driver().wait(1);

    driver().tapView(*search->backButton);
    driver().wait(1);
    EXPECT_EQ(topController(), home);
    EXPECT_TRUE(home->navigationController()->isNavigationBarHidden());
}

TEST_F(SearchScreenTest, AUserWithoutAWholeNumberIdSendsNoSearch)
{
    // searchAddress gives nullopt for an id that is missing, is non-numeric text, or has a
    // fraction. An id of 4.0 writes as 4, and the page number passes through unchanged.
    auto user = std::make_shared<tamsola::Login>();
    user->is_teacher = "false";
    for (kit::Value id : { kit::Value(), kit::Value("4a"), kit::Value(4.5) }) {
        user->idd = id;
        EXPECT_EQ(tamsola::api::searchAddress(user.get(), "王", 1), std::nullopt);
    }
    user->idd = 4.0;
    EXPECT_EQ(tamsola::api::searchAddress(user.get(), "王", 3), tamsola::Settings::serverUrl() + std::string(searchPath) + "?student_id=4&keyword=%E7%8E%8B&page=3");
}

TEST_F(SearchScreenTest, ATappedResultOpensItsDetailPageWhosePraiseSearchesAgain)
{
    ASSERT_NO_FATAL_FAILURE(openSearch());
    typeAndSettle("王小明");
    auto ids = resultIds();
    // Reading 9 is rated and not yet praised by the sample student.
    auto found = std::find(ids.begin(), ids.end(), 9);
    ASSERT_NE(found, ids.end());
    long row = found - ids.begin();
    // A short drag closes the keyboard before the row is scrolled into place and tapped.
    driver().swipe({ 200, 300 }, { 200, 250 });
    driver().wait(1);
    search->tableView->scrollToRowAtIndexPath(kit::IndexPath::forRow(row, 0), kit::TableViewScrollPosition::Top, kit::Animated::No);
    driver().layout();
    auto cell = search->tableView->cellForRowAtIndexPath(kit::IndexPath::forRow(row, 0));
    ASSERT_NE(cell, nullptr);
    driver().tapView(*cell);
    driver().wait(1);

    auto detail = std::dynamic_pointer_cast<tamsola::RecReadInViewController>(topController());
    ASSERT_NE(detail, nullptr);
    // The detail screen gets the tapped row's entry and the user's id and role. isSear is set, and
    // the other origin flags stay nil.
    auto entry = search->entryLists->entry(static_cast<size_t>(row));
    EXPECT_EQ(detail->rec, entry.rec);
    EXPECT_EQ(detail->article, entry.article);
    EXPECT_EQ(detail->student, entry.student);
    EXPECT_EQ(detail->comment, entry.comment);
    EXPECT_EQ(detail->photo, entry.photo);
    EXPECT_EQ(detail->checker, entry.checker);
    EXPECT_TRUE(detail->teacher == entry.teacher);
    EXPECT_EQ(detail->idd, kit::Value(4));
    EXPECT_EQ(detail->is_teacher, kit::Value("false"));
    EXPECT_EQ(detail->isSear, kit::Value("YES"));
    EXPECT_TRUE(detail->isReco.isNil() && detail->isMine.isNil() && detail->isRank.isNil());
    EXPECT_TRUE(detail->teacher_name.isNil());

    // One tap on the praise button sends one praise for reading 9. The search screen then asks for
    // page 1 again, resets page to 2, and its header has stopped refreshing after advance(2).
    server().clearReceivedRequests();
    tap("点赞");
    settle();
    auto praises = server().receivedRequests("/api/praise.json");
    ASSERT_EQ(praises.size(), 1u);
    EXPECT_EQ(praises[0].field("read_aloud_id"), "9");
    EXPECT_EQ(searchTargets(), std::vector<std::string> { std::string(searchPath) + "?student_id=4&keyword=%E7%8E%8B%E5%B0%8F%E6%98%8E&page=1" });
    EXPECT_EQ(search->page, 2);
    advance(2);
    EXPECT_FALSE(search->tableView->refreshHeader()->isRefreshing());
}
