#include "HomeTest.h"

#include <filesystem>
#include <optional>

#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TableView.h"
#include "models/Login.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"

// What the recommended tab and the ranking share: addresses by role, filter and page, paging
// past the end, and the filtered reload past the reply cache. One test per behaviour over a table of both lists; each
// list's own rows, pulls and end-of-list rules are in RecommendedTabTest and RankingTabTest.

using standin::Fault;
using tamsola::ReadingList;
namespace notification = tamsola::notification;

namespace {

// One of the two filtered lists of the home screen.
struct Tab {
    const char* name;
    ReadingList list;
    const char* path;
    // Posted by its filter screen, and by the detail page after a praise.
    const char* filterChosen;
    const char* praised;
    // The query after the role for the filter's choices and a page; no page: the filtered
    // reload's query. `rank` is the ranking's list ("week" before any filter).
    std::string (*query)(const std::string& choices, std::optional<int> page, const std::string& rank);
    // The filter screen's choices: district and school, and for the ranking its list.
    kit::Value (*filter)(int district, int school, const char* rank);
    // Whether the table shows separators once it has rows.
    bool separatorsFollowRows;
    // The footer's text while a next page loads, and after one that brought nothing.
    const char* loadingText;
    const char* emptyText;
    // Seconds from a pull to its end (0: it ends at once).
    double pullEnds;
    // A filter that narrows the sample's readings: its district and school, and what each
    // reading's student then has in common.
    int narrowDistrict;
    int narrowSchool;
    kit::Value tamsola::Login::*narrowedField;
    const char* narrowedValue;
};

kit::Value choices(int district, int school)
{
    return kit::Value::dictionary({ { "subject_id", 0 }, { "district_id", district }, { "school_id", school }, { "grade_id", 0 }, { "class_id", 0 } });
}

const Tab recommended {
    "Recommended",
    ReadingList::Recommended,
    "/api/recommend.json",
    notification::recommendFilterChosen,
    notification::praisedFromRecommended,
    [](const std::string& choices, std::optional<int> page, const std::string&) { return choices + (page ? "&page=" + std::to_string(*page) : ""); },
    [](int district, int school, const char*) { return choices(district, school); },
    false,
    "正在加载",
    "没有更多数据",
    2,
    0,
    2,
    &tamsola::Login::school,
    "育才小学",
};

const Tab ranking {
    "Ranking",
    ReadingList::Ranking,
    "/api/rank.json",
    notification::rankFilterChosen,
    notification::praisedFromRanking,
    [](const std::string& choices, std::optional<int> page, const std::string& rank) {
        return choices + "&page=" + std::to_string(page.value_or(1)) + "&rank_list=" + rank;
    },
    [](int district, int school, const char* rank) {
        auto filter = choices(district, school);
        filter.set("rank", rank);
        return filter;
    },
    true,
    "正在加载数据",
    "正在加载数据",
    0,
    2,
    0,
    &tamsola::Login::district,
    "西城区",
};

std::string choicesQuery(int district, int school)
{
    return "subject_id=0&district_id=" + std::to_string(district) + "&school_id=" + std::to_string(school) + "&grade_id=0&team_class_id=0";
}

}

class ReadingListTabsTest : public HomeTest {
protected:
    // The home screen with the tab's list loaded: the recommended tab loads at start-up, the
    // ranking at the first arrival on its page.
    void openTab(const Tab& tab, const std::string& isTeacher, kit::Size screen = { 375, 667 })
    {
        m_tab = &tab;
        showHomeAndSettle(screen, isTeacher);
        if (tab.list == ReadingList::Ranking) {
            server().clearReceivedRequests();
            ASSERT_TRUE(driver().tap("排行榜"));
            driver().wait(1);
            driver().settle();
        }
    }
    int64_t page() const { return m_tab->list == ReadingList::Ranking ? home->page2 : home->page; }
    const tamsola::ReadingEntryLists& entries() const { return home->readingLists(m_tab->list); }
    kit::TableView* table() const { return (m_tab->list == ReadingList::Ranking ? home->rankTableView : home->recoTableView).get(); }
    const kit::Value& filterKept() const { return m_tab->list == ReadingList::Ranking ? home->IDDict : home->recIDDict; }
    // A pull that has ended and whose reply has arrived (the recommended pulls end 2 s later).
    void pull(kit::RefreshView& control)
    {
        control.beginRefreshing();
        driver().settle();
        driver().advance(2);
        driver().settle();
    }
    void pullUp() { pull(*table()->refreshFooter()); }
    void pullDown() { pull(*table()->refreshHeader()); }
    void confirmFilter(const kit::Value& chosen) { kit::NotificationCenter::defaultCenter().post(m_tab->filterChosen, kit::Value(), chosen); }

private:
    const Tab* m_tab { nullptr };
};

namespace {
struct RoleCase {
    const Tab* tab;
    const char* isTeacher;
    // None: the role has no address for the list.
    const char* roleQuery;
};
}

class ListAddressesByRole : public ReadingListTabsTest, public testing::WithParamInterface<RoleCase> { };

TEST_P(ListAddressesByRole, FollowTheRoleTheFilterAndThePage)
{
    auto& c = GetParam();
    auto& tab = *c.tab;
    ASSERT_NO_FATAL_FAILURE(openTab(tab, c.isTeacher));
    if (!c.roleQuery) {
        EXPECT_EQ(takeRequests(tab.path), std::vector<std::string> {}) << "no list for a role that is neither";
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(table(), nullptr);
        confirmFilter(tab.filter(3, 0, "all"));
        driver().settle();
        EXPECT_EQ(takeRequests(tab.path), std::vector<std::string> {});
        EXPECT_FALSE(overlayShown());
        return;
    }
    auto address = [&](const std::string& query) { return std::string(tab.path) + "?" + c.roleQuery + "&" + query; };
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(allChoices, 1, "week")) }));
    EXPECT_EQ(page(), 2);
    EXPECT_FALSE(entries().empty());

    pullUp();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(allChoices, 2, "week")) }));

    const std::string district3 = choicesQuery(3, 0);
    confirmFilter(tab.filter(3, 0, "all"));
    EXPECT_TRUE(overlayShown());
    driver().settle();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(district3, std::nullopt, "all")) }));
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(filterKept(), tab.filter(3, 0, "all"));

    pullDown();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(district3, 1, "all")) }));
    pullUp();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(district3, 2, "all")) }));

    kit::NotificationCenter::defaultCenter().post(tab.praised);
    EXPECT_FALSE(overlayShown()) << "a praise reloads without the overlay";
    driver().settle();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(tab.query(district3, 1, "all")) }));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListAddressesByRole,
    testing::Values(RoleCase { &recommended, "true", "teacher_id=1" }, RoleCase { &recommended, "false", "student_id=4" },
        RoleCase { &recommended, "admin", "student_id=4" }, RoleCase { &recommended, "", "student_id=4" }, RoleCase { &ranking, "true", "teacher_id=1" },
        RoleCase { &ranking, "false", "student_id=4" }, RoleCase { &ranking, "admin", nullptr }, RoleCase { &ranking, "", nullptr }),
    [](const testing::TestParamInfo<RoleCase>& info) {
        std::string role = *info.param.isTeacher ? info.param.isTeacher : "none";
        return std::string(info.param.tab->name) + "_" + role;
    });

namespace {
struct FilteredReloadCase {
    const Tab* tab;
    Fault::Kind fault;
    bool rowsReplaced;
    bool pageReset;
};
}

class ListFilteredReload : public ReadingListTabsTest, public testing::WithParamInterface<FilteredReloadCase> { };

TEST_P(ListFilteredReload, GoesPastTheReplyCacheAndKeepsRowsOnFailure)
{
    auto& c = GetParam();
    auto& tab = *c.tab;
    ASSERT_NO_FATAL_FAILURE(openTab(tab, "true"));
    pullUp();
    ASSERT_EQ(page(), 3);
    table()->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    auto rowsBefore = entries().reco_Arr();

    auto chosen = tab.filter(tab.narrowDistrict, tab.narrowSchool, "month");
    server().setFault(tab.path, Fault { c.fault });
    confirmFilter(chosen);
    ASSERT_TRUE(overlayShown());
    driver().settle();
    server().clearFaults();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(filterKept(), chosen);
    EXPECT_EQ(page(), c.pageReset ? 2 : 3);
    if (c.rowsReplaced) {
        ASSERT_FALSE(entries().empty());
        EXPECT_NE(entries().reco_Arr(), rowsBefore);
        for (auto& student : entries().student_Read_Arr())
            EXPECT_EQ((*student).*tab.narrowedField, kit::Value(tab.narrowedValue));
    } else {
        EXPECT_EQ(entries().reco_Arr(), rowsBefore);
    }
    EXPECT_EQ(table()->separatorStyle(), tab.separatorsFollowRows && c.rowsReplaced ? kit::TableViewCellSeparatorStyle::SingleLine : kit::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table()->numberOfRowsInSection(0), static_cast<long>(entries().size()));

    std::string reload = serverUrl() + tab.path + "?teacher_id=1&" + tab.query(choicesQuery(tab.narrowDistrict, tab.narrowSchool), std::nullopt, "month");
    EXPECT_FALSE(std::filesystem::exists(tamsola::PerfectNetworkHandler::cacheFilePath(reload))) << "the filtered reload keeps no reply";
    std::string firstPage = serverUrl() + tab.path + "?teacher_id=1&" + tab.query(allChoices, 1, "week");
    EXPECT_TRUE(std::filesystem::exists(tamsola::PerfectNetworkHandler::cacheFilePath(firstPage)));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListFilteredReload,
    testing::Values(FilteredReloadCase { &recommended, Fault::Kind::None, true, true }, FilteredReloadCase { &recommended, Fault::Kind::ObjectForArray, false, true },
        FilteredReloadCase { &recommended, Fault::Kind::HtmlBody, false, true }, FilteredReloadCase { &recommended, Fault::Kind::ServerError, false, false },
        FilteredReloadCase { &recommended, Fault::Kind::DropConnection, false, false }, FilteredReloadCase { &ranking, Fault::Kind::None, true, true },
        FilteredReloadCase { &ranking, Fault::Kind::ObjectForArray, false, true }, FilteredReloadCase { &ranking, Fault::Kind::HtmlBody, false, true },
        FilteredReloadCase { &ranking, Fault::Kind::ServerError, false, false }, FilteredReloadCase { &ranking, Fault::Kind::DropConnection, false, false }),
    [](const testing::TestParamInfo<FilteredReloadCase>& info) { return std::string(info.param.tab->name) + "_" + Fault::nameOf(info.param.fault); });

namespace {
struct PagingCase {
    const Tab* tab;
    const char* isTeacher;
    kit::Size screen;
    // Where the page stands after a next page without entries: 1 past it, or on it, so that the
    // next pull-up asks for it again.
    int pageAfterEmpty;
};
}

class ListPagingPastTheEnd : public ReadingListTabsTest, public testing::WithParamInterface<PagingCase> { };

TEST_P(ListPagingPastTheEnd, AdvancesByTheListsRuleAndAPullDownStartsAgain)
{
    auto& c = GetParam();
    auto& tab = *c.tab;
    ASSERT_NO_FATAL_FAILURE(openTab(tab, c.isTeacher, c.screen));
    const std::string role = std::string(c.isTeacher) == "true" ? "teacher_id=1" : "student_id=4";
    auto address = [&](int page) { return std::string(tab.path) + "?" + role + "&" + tab.query(allChoices, page, "week"); };
    takeRequests(tab.path);
    auto footer = table()->refreshFooter();

    // Pull up until a page brings nothing.
    int64_t emptyPage = 0;
    for (int pulls = 0; pulls < 5 && !emptyPage; ++pulls) {
        int64_t asked = page();
        size_t rows = entries().size();
        // Settling lets the list glide to show the footer, which takes clock time of its own:
        // the pull's end counts from the pull.
        const double pulledAt = clock->now();
        footer->beginRefreshing();
        EXPECT_EQ(footer->refreshingText(), tab.loadingText);
        if (tab.pullEnds == 0) {
            EXPECT_FALSE(footer->isRefreshing()) << "the pull ends at once";
        }
        driver().settle();
        EXPECT_EQ(table()->numberOfRowsInSection(0), static_cast<long>(entries().size()));
        if (entries().size() == rows) {
            emptyPage = asked;
            EXPECT_EQ(footer->refreshingText(), tab.emptyText);
            if (tab.pullEnds > 0) {
                driver().advance(pulledAt + tab.pullEnds - 0.1 - clock->now());
                EXPECT_TRUE(footer->isRefreshing());
                EXPECT_EQ(footer->stateText(), tab.emptyText);
                driver().advance(pulledAt + tab.pullEnds - clock->now());
                EXPECT_FALSE(footer->isRefreshing());
            }
        } else {
            EXPECT_EQ(footer->refreshingText(), tab.loadingText);
            EXPECT_EQ(page(), asked + 1);
            driver().advance(tab.pullEnds);
        }
    }
    ASSERT_GT(emptyPage, 1) << "the sample readings fill more than one page";
    EXPECT_EQ(page(), emptyPage + c.pageAfterEmpty);
    takeRequests(tab.path);
    pullUp();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(static_cast<int>(emptyPage + c.pageAfterEmpty)) }));

    pullDown();
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(entries().size(), 10u);
    takeRequests(tab.path);

    footer->beginRefreshing();
    if (tab.pullEnds > 0) {
        EXPECT_EQ(footer->stateText(), tab.loadingText) << "a new pull-up shows the loading text again";
    }
    driver().settle();
    driver().advance(tab.pullEnds);
    driver().settle();
    EXPECT_EQ(takeRequests(tab.path), (std::vector<std::string> { address(2) }));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListPagingPastTheEnd,
    testing::Values(PagingCase { &recommended, "true", { 320, 568 }, 1 }, PagingCase { &recommended, "false", { 320, 568 }, 0 },
        PagingCase { &ranking, "true", { 375, 667 }, 1 }, PagingCase { &ranking, "false", { 375, 667 }, 1 }),
    [](const testing::TestParamInfo<PagingCase>& info) {
        return std::string(info.param.tab->name) + (std::string(info.param.isTeacher) == "true" ? "_Teacher" : "_Student");
    });
