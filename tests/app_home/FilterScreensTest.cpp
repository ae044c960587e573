/*
 * Drives the home screen's two filter screens through the UI driver the way a user does and checks
 * what they show, fetch, reset and post. The fixture keeps the open filter controller in `filter`
 * and records every filter notification in `posted` through observers registered in SetUp.
 * `openFilter` must run first, since `row`, `tapSection` and `shown` all dereference `filter`.
 * Each test then checks one area: the section layout, the chain of server-backed choice lists, the
 * alerts for levels chosen out of order, the reset of lower levels, the confirm payloads, server
 * faults, and layout at each phone size.
 */
#include "HomeTest.h"

#include "filters/RankSelectCell.h"
#include "filters/RankSelectController.h"
#include "filters/RankSelectDetailController.h"
#include "filters/RecommendSelectController.h"
#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Screen.h"
#include "models/Slider.h"
#include "support/AddColor.h"
#include "support/FixtureServer.h"
#include "support/Notifications.h"
#include "support/TouchView.h"

using kit::IndexPath;
using kit::Rect;
using tamsola::FilterSelectController;
using tamsola::RankSelectCell;
using tamsola::RankSelectController;
using tamsola::RankSelectDetailController;
using tamsola::RecommendSelectController;
using tamsola::Slider;
namespace notification = tamsola::notification;

namespace {

// Builds a Slider from a dictionary with `id` and `name`, the same shape as the list replies. `id`
// is a kit::Value, so tests can pass integers, doubles, numeric strings or an empty value.
std::shared_ptr<Slider> choice(const std::string& name, kit::Value id)
{
    auto dic = kit::Value::dictionary();
    dic.set("id", id);
    dic.set("name", name);
    return Slider::initWithDic(dic);
}

}

// The filter screens as a user opens them from the home screen's bar, with their choice lists
// from the stand-in server.
class FilterScreensTest : public HomeTest {
protected:
    // Both notification names share one recorder, so `posted` keeps the order in which they
    // arrived across both kinds.
    void SetUp() override
    {
        HomeTest::SetUp();
        auto record = [this](const kit::Notification& note) { posted.push_back(note); };
        m_observers.push_back(kit::NotificationCenter::defaultCenter().observe(notification::rankFilterChosen, record));
        m_observers.push_back(kit::NotificationCenter::defaultCenter().observe(notification::recommendFilterChosen, record));
    }
    // Drops the observer tokens and the held filter controller before the base fixture tears down
    // the home screen.
    void TearDown() override
    {
        m_observers.clear();
        filter.reset();
        HomeTest::TearDown();
    }

    // The home screen (started once) on the rankings tab or the recommended tab, then that
    // tab's filter button.
    void openFilter(bool ranking, kit::Size screen = { 375, 667 })
    {
        // Shows the home screen only on the first call, so `screen` is used only then. Later calls
        // pop back to home without animation, which lets one test open both filters in turn.
        if (!home)
            showHomeAndSettle(screen);
        else if (topController() != home)
            home->navigationController()->popToViewController(home.get(), kit::Animated::No);
        driver().wait(1);
        tap(ranking ? "排行榜" : "推荐朗读");
        driver().wait(1);
        driver().tapView(ranking ? *home->SaiButton : *home->recommendSelectButton);
        driver().wait(1);
        filter = std::dynamic_pointer_cast<FilterSelectController>(topController());
        ASSERT_NE(filter, nullptr);
        // The ranking screen must be a RankSelectController, and the recommendation screen must
        // not be one.
        ASSERT_EQ(ranking, std::dynamic_pointer_cast<RankSelectController>(filter) != nullptr);
    }
    // Every section holds exactly one row, at index 0 (the first test checks this), so the section
    // number alone picks the cell. The result is null when that cell has not been created.
    std::shared_ptr<RankSelectCell> row(long section) const
    {
        return std::dynamic_pointer_cast<RankSelectCell>(filter->tableView->cellForRowAtIndexPath(IndexPath::forRow(0, section)));
    }
    void tapSection(long section)
    {
        auto cell = row(section);
        ASSERT_NE(cell, nullptr) << "section " << section << " is not in sight";
        driver().tapView(*cell);
        driver().wait(1);
    }
    // Null unless a RankSelectDetailController is on top, and in that case `listRows` returns an
    // empty list.
    std::shared_ptr<RankSelectDetailController> choiceList() const
    {
        return std::dynamic_pointer_cast<RankSelectDetailController>(topController());
    }
    std::vector<std::string> listRows() const
    {
        std::vector<std::string> names;
        if (auto list = choiceList()) {
            for (auto& record : list->dataArray)
                names.push_back(record->name.text());
        }
        return names;
    }
    // Opens the section's list, lets its reply arrive and taps the row showing `name`.
    void choose(long section, const std::string& name)
    {
        tapSection(section);
        ASSERT_NE(choiceList(), nullptr);
        settle();
        tap(name);
        driver().wait(1);
        // Tapping a row must close the list and return to the filter screen.
        ASSERT_EQ(topController(), filter);
    }
    // What the rows show, section by section.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        // A missing cell shows as "?", so a layout that hides a section fails the comparison
        // instead of crashing.
        for (long section = 0; section < filter->tableView->numberOfSections(); ++section) {
            auto cell = row(section);
            names.push_back(cell ? cell->title->text() : "?");
        }
        return names;
    }
    std::string alertMessage() const
    {
        auto alert = kit::AlertView::visibleAlert();
        return alert ? alert->message() : std::string();
    }
    // Collects the targets (path plus query) of requests to the five choice-list endpoints, in the
    // order they arrived; all other requests are ignored. For example, the ranking chain expects
    // exactly four targets, and none for subjects, because section 1 is never opened there.
    std::vector<std::string> choiceRequests() const
    {
        std::vector<std::string> targets;
        for (auto& request : server().receivedRequests()) {
            for (const char* path : { "/api/subjects.json", "/api/districts.json", "/api/schools.json", "/api/grade/grades.json", "/api/schools/team_classes.json" }) {
                if (request.path == path)
                    targets.push_back(request.target);
            }
        }
        return targets;
    }
    // Returns an empty string past the end of `posted`, so a missing notification fails the
    // compare rather than reading out of range.
    std::string userInfoText(size_t index) const { return index < posted.size() ? posted[index].userInfo.toJsonText() : std::string(); }

    std::shared_ptr<FilterSelectController> filter;
    std::vector<kit::Notification> posted;

private:
    std::vector<kit::ObserverToken> m_observers;
};

TEST_F(FilterScreensTest, EachFilterOpensFromItsBarButtonWithEverySectionAtAll)
{
    struct Case {
        bool ranking;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        { true, { "榜单", "类别", "地区", "学校", "年级", "班级" } },
        { false, { "类别", "地区", "学校", "年级", "班级" } },
    };
    // Ranking has six sections; recommendation has five, without the first header. The table
    // starts under the 64pt bar and fills the rest: 667 - 64 = 603.
    for (auto& c : cases) {
        SCOPED_TRACE(c.ranking ? "ranking" : "recommendation");
        ASSERT_NO_FATAL_FAILURE(openFilter(c.ranking));
        auto* navigation = home->navigationController();
        EXPECT_EQ(navigation->viewControllers().size(), 3u);
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_EQ(navigation->navigationBar()->barTintColor(), tamsola::AddColor::navGreen());
        EXPECT_EQ(navigation->navigationBar()->tintColor(), kit::Color::white());
        EXPECT_EQ(filter->title(), "");
        EXPECT_FALSE(filter->automaticallyAdjustsScrollViewInsets());
        EXPECT_EQ(filter->view()->backgroundColor(), kit::Color::white());
        EXPECT_EQ(filter->tableView->frame(), (Rect { 0, 64, 375, 667 - 64 }));
        EXPECT_EQ(filter->tableView->rowHeight(), kit::TableView::defaultRowHeight);

        auto item = filter->navigationItem().rightBarButtonItem();
        ASSERT_NE(item, nullptr);
        auto confirm = std::dynamic_pointer_cast<kit::Button>(item->customView());
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->bounds(), (Rect { 0, 0, 35, 44 }));
        EXPECT_EQ(confirm->title(), "确定");
        EXPECT_EQ(confirm->titleColor(), kit::Color::white());
        EXPECT_EQ(confirm->font().pointSize, 16);

        ASSERT_EQ(filter->tableView->numberOfSections(), static_cast<long>(c.headers.size()));
        for (long section = 0; section < static_cast<long>(c.headers.size()); ++section) {
            EXPECT_EQ(filter->tableView->numberOfRowsInSection(section), 1);
            EXPECT_EQ(filter->tableView->rectForHeaderInSection(section).height(), 30);
            auto header = filter->tableView->headerViewForSection(section);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->bounds(), (Rect { 0, 0, 375, 30 }));
            EXPECT_EQ(header->backgroundColor(), kit::Color::white());
            auto label = std::dynamic_pointer_cast<kit::Label>(header->subviews().at(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->frame(), (Rect { 12, 0, 60, 30 }));
            EXPECT_EQ(label->text(), c.headers[static_cast<size_t>(section)]);
            EXPECT_EQ(label->font().pointSize, 12);
            EXPECT_EQ(label->textColor(), kit::Color::lightGray());
            EXPECT_EQ(row(section)->reuseIdentifier(), "rankSelect");
        }
        // Every row starts out as "全部".
        EXPECT_EQ(shown(), std::vector<std::string>(c.headers.size(), "全部"));
        // No list is fetched until its section is opened.
        EXPECT_TRUE(choiceRequests().empty());
        filter.reset();
    }
}

TEST_F(FilterScreensTest, RankingChainThroughTheServerListsAndConfirm)
{
    ASSERT_NO_FATAL_FAILURE(openFilter(true));

    // The period list in section 0 is built locally. It sends no request, and its middle row has a
    // nil id.
    tapSection(0);
    EXPECT_EQ(listRows(), (std::vector<std::string> { "全部", "周榜", "月榜" }));
    EXPECT_TRUE(choiceList()->dataArray[1]->idd.isNil());
    tap("月榜");
    driver().wait(1);

    // Section 1 (subject) is skipped here, so it stays "全部" and no subjects request is made.
    tapSection(2);
    settle();
    EXPECT_EQ(listRows(), (std::vector<std::string> { "全部", "东城区", "西城区", "朝阳区" }));
    EXPECT_EQ(choiceList()->tableView->frame(), (Rect { 0, 64, 375, 667 - 64 }));
    EXPECT_EQ(choiceList()->tableView->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->textLabel()->font().pointSize, 16);
    tap("东城区");
    driver().wait(1);
    choose(3, "实验小学");
    choose(4, "三年级");
    tapSection(5);
    settle();
    EXPECT_EQ(listRows(), (std::vector<std::string> { "全部", "三年级一班", "三年级二班" }));
    tap("三年级二班");
    driver().wait(1);
    EXPECT_EQ(shown(), (std::vector<std::string> { "月榜", "全部", "东城区", "实验小学", "三年级", "三年级二班" }));

    // The chosen ids feed the next queries: district 1 gives `district_id=1`, and school 1 with
    // grade 3 gives `school_id=1&grade_id=3`.
    EXPECT_EQ(choiceRequests(), (std::vector<std::string> { "/api/districts.json", "/api/schools.json?district_id=1", "/api/grade/grades.json", "/api/schools/team_classes.json?school_id=1&grade_id=3" }));

    tap("确定");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "排行榜刷新");
    // The keys come out sorted. The unchosen subject is sent as 0, and the period "月榜" becomes
    // `"rank":"month"`.
    EXPECT_EQ(userInfoText(0), R"({"class_id":2,"district_id":1,"grade_id":3,"rank":"month","school_id":1,"subject_id":0})");
    EXPECT_EQ(posted[0].userInfo["district_id"].type(), kit::Value::Type::Integer);
    driver().wait(1);
    // After the pop finishes, home is back on top with the navigation bar hidden again.
    EXPECT_EQ(topController(), home);
    EXPECT_TRUE(home->navigationController()->isNavigationBarHidden());
}

TEST_F(FilterScreensTest, LevelsChosenTooEarlyShowAnAlertAndOpenNothing)
{
    // Recommendation screen sections: 0 subject, 1 district, 2 school, 3 grade, 4 class.
    struct Case {
        bool district;
        bool school;
        bool grade;
        long section;
        const char* alert;
    };
    // With no district, sections 2 to 4 all ask for a district. With a district but no school, the
    // class section asks for a school even when a grade is set. With a school but no grade, it
    // asks for a grade. Sections 0 and 1 always open.
    const Case cases[] = {
        { false, false, false, 2, "请选择地区" },
        { false, false, false, 3, "请选择地区" },
        { false, false, false, 4, "请选择地区" },
        { true, false, false, 4, "请选择学校" },
        { true, false, true, 4, "请选择学校" },
        { true, true, false, 4, "请选择年级" },
        { true, false, false, 2, nullptr },
        { true, false, false, 3, nullptr },
        { true, true, true, 4, nullptr },
        { false, false, false, 0, nullptr },
        { false, false, false, 1, nullptr },
    };
    ASSERT_NO_FATAL_FAILURE(openFilter(false));
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "section " << c.section << " district " << c.district << " school " << c.school << " grade " << c.grade);
        // Setting the arrays directly and reloading stands in for earlier choices, without any
        // server round trip.
        filter->areaArray = { c.district ? choice("东城区", 1) : FilterSelectController::allChoice() };
        filter->schoolArray = { c.school ? choice("实验小学", 1) : FilterSelectController::allChoice() };
        filter->gradeArray = { c.grade ? choice("三年级", 3) : FilterSelectController::allChoice() };
        filter->tableView->reloadData();
        driver().layout();
        tapSection(c.section);
        if (c.alert) {
            EXPECT_EQ(alertMessage(), c.alert);
            auto alert = kit::AlertView::visibleAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
            EXPECT_EQ(topController(), filter);
            // Each case either dismisses its alert or pops its list, then settles, so the next
            // case starts again on the filter screen.
            alert->dismissWithClickedButtonIndex(0, kit::Animated::No);
        } else {
            EXPECT_EQ(kit::AlertView::visibleAlert(), nullptr);
            ASSERT_NE(choiceList(), nullptr);
            home->navigationController()->popViewController(kit::Animated::No);
        }
        settle();
    }
}

TEST_F(FilterScreensTest, AChangedLevelPutsTheLevelsBelowBackToAll)
{
    struct Step {
        long section;
        std::shared_ptr<Slider> chosen;
        std::vector<std::string> shown;
    };
    // A change at one level resets every lower level to "全部". Choosing the name already shown
    // resets nothing, even with a different id. A subject resets nothing, and an out-of-range
    // section stores nothing.
    const Step steps[] = {
        { 1, choice("东城区", 1), { "全部", "东城区", "全部", "全部", "全部" } },
        { 2, choice("实验小学", 1), { "全部", "东城区", "实验小学", "全部", "全部" } },
        { 3, choice("三年级", 3), { "全部", "东城区", "实验小学", "三年级", "全部" } },
        { 4, choice("三年级一班", 1), { "全部", "东城区", "实验小学", "三年级", "三年级一班" } },
        // The district already shown, even under another id: nothing below changes.
        { 1, choice("东城区", 7), { "全部", "东城区", "实验小学", "三年级", "三年级一班" } },
        // A new grade resets the class only.
        { 3, choice("四年级", 4), { "全部", "东城区", "实验小学", "四年级", "全部" } },
        { 4, choice("四年级一班", 3), { "全部", "东城区", "实验小学", "四年级", "四年级一班" } },
        // A new school resets grade and class, not the district.
        { 2, choice("育才小学", 2), { "全部", "东城区", "育才小学", "全部", "全部" } },
        { 3, choice("三年级", 3), { "全部", "东城区", "育才小学", "三年级", "全部" } },
        // A subject resets nothing.
        { 0, choice("古诗", 1), { "古诗", "东城区", "育才小学", "三年级", "全部" } },
        // "全部" after a district resets everything below it.
        { 1, FilterSelectController::allChoice(), { "古诗", "全部", "全部", "全部", "全部" } },
        // A row the screen does not have stores nothing.
        { 9, choice("西城区", 2), { "古诗", "全部", "全部", "全部", "全部" } },
    };
    ASSERT_NO_FATAL_FAILURE(openFilter(false));
    for (auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "row " << step.section << " " << step.chosen->name.text());
        // Calls the same method a choice list calls, with the chosen model and the section it
        // belongs to.
        filter->rankSelectDetailControllerSendModel(step.chosen, step.section);
        driver().layout();
        EXPECT_EQ(shown(), step.shown);
        // Each level array holds exactly one element after every step.
        for (auto* level : { &filter->subjectArray, &filter->areaArray, &filter->schoolArray, &filter->gradeArray, &filter->classArray })
            EXPECT_EQ(level->size(), 1u);
    }
    // After "全部" is chosen, the district id is 0, the same value confirm sends for an unset level.
    EXPECT_EQ(filter->areaArray.front()->idd, kit::Value(0));
    // The subject array keeps the very shared_ptr that was passed in.
    EXPECT_EQ(filter->subjectArray.front(), steps[9].chosen);
}

TEST_F(FilterScreensTest, ConfirmSendsTheRankByTheListChoiceAndOnlyFromTheRankingScreen)
{
    struct Case {
        bool ranking;
        const char* period;
        const char* userInfo;
    };
    // An unchanged period and "全部" both send "all", "周榜" sends "week" and "月榜" sends "month". The
    // recommendation screen omits `rank` and posts under its own name.
    const Case cases[] = {
        { true, nullptr, R"({"class_id":0,"district_id":0,"grade_id":0,"rank":"all","school_id":0,"subject_id":0})" },
        { true, "周榜", R"({"class_id":0,"district_id":0,"grade_id":0,"rank":"week","school_id":0,"subject_id":0})" },
        { true, "月榜", R"({"class_id":0,"district_id":0,"grade_id":0,"rank":"month","school_id":0,"subject_id":0})" },
        { true, "全部", R"({"class_id":0,"district_id":0,"grade_id":0,"rank":"all","school_id":0,"subject_id":0})" },
        { false, nullptr, R"({"class_id":0,"district_id":0,"grade_id":0,"school_id":0,"subject_id":0})" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.period ? c.period : "unchanged");
        // Cleared on each case, so `posted[0]` is always this case's notification.
        posted.clear();
        ASSERT_NO_FATAL_FAILURE(openFilter(c.ranking));
        if (c.period) {
            tapSection(0);
            tap(c.period);
            driver().wait(1);
        }
        tap("确定");
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, c.ranking ? "排行榜刷新" : "推荐朗读刷新");
        EXPECT_EQ(userInfoText(0), c.userInfo);
        EXPECT_TRUE(choiceRequests().empty());
        driver().wait(1);
        EXPECT_EQ(topController(), home);
        filter.reset();
    }
    EXPECT_STREQ(RankSelectController::rankValue(*choice("季榜", {})), "month");
}

// Leaving with the back button posts nothing. Reopening builds a new controller whose six rows are
// all back at "全部", so choices do not carry over between visits.
TEST_F(FilterScreensTest, EveryVisitStartsAtAllAndTheBackButtonPostsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openFilter(true));
    choose(2, "西城区");
    EXPECT_EQ(shown()[2], "西城区");
    driver().tapView(*home->navigationController()->navigationBar()->backButton());
    driver().wait(1);
    EXPECT_EQ(topController(), home);
    EXPECT_TRUE(posted.empty());

    driver().tapView(*home->SaiButton);
    driver().wait(1);
    auto second = std::dynamic_pointer_cast<FilterSelectController>(topController());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, filter);
    filter = second;
    EXPECT_EQ(shown(), std::vector<std::string>(6, "全部"));
}

TEST_F(FilterScreensTest, ChoiceListTakesOnlyArraysAndClosesWithoutAChoiceOnBack)
{
    ASSERT_NO_FATAL_FAILURE(openFilter(true));
    struct Case {
        const char* label;
        standin::Fault::Kind fault;
        std::vector<std::string> rows;
    };
    // Only a JSON array reply gives rows, with "全部" first. A 500 status, an object, HTML or a
    // dropped connection leaves the list empty, even without the "全部" row, and shows no alert.
    const Case cases[] = {
        { "list", standin::Fault::Kind::None, { "全部", "古诗", "散文", "童话" } },
        { "status 500", standin::Fault::Kind::ServerError, {} },
        { "object", standin::Fault::Kind::ObjectForArray, {} },
        { "html", standin::Fault::Kind::HtmlBody, {} },
        { "dropped", standin::Fault::Kind::DropConnection, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Faults are cleared before each case and again at the end, so one case's fault cannot
        // reach the next case or the teardown.
        server().clearFaults();
        if (c.fault != standin::Fault::Kind::None)
            server().setFault("/api/subjects.json", standin::Fault { c.fault });
        tapSection(1);
        settle();
        EXPECT_EQ(listRows(), c.rows);
        EXPECT_EQ(choiceList()->tableView->numberOfRowsInSection(0), static_cast<long>(c.rows.size()));
        EXPECT_EQ(alertMessage(), "");
        driver().tapView(*home->navigationController()->navigationBar()->backButton());
        driver().wait(1);
        // Going back from the list leaves section 1 unchanged.
        EXPECT_EQ(topController(), filter);
        EXPECT_EQ(shown()[1], "全部");
    }
    server().clearFaults();
}

TEST_F(FilterScreensTest, ChoiceListSkipsElementsWithoutAWholeIdAndHandsBackItsRow)
{
    // A separate FixtureServer with its own replies. `useServerUrl` points the app at it only
    // after the filter is open.
    FixtureServer lists;
    lists.setReply("/api/grade/grades.json",
        { 200, "application/json", R"([{"id":3,"name":"三年级"},"二年级",{"name":"无编号"},{"id":"x","name":"坏编号"},{"id":2.5,"name":"半编号"},{"id":"4","name":"四年级"}])" });
    lists.setReply("/api/districts.json", { 200, "application/json", "[]" });
    ASSERT_NO_FATAL_FAILURE(openFilter(false));
    useServerUrl(lists.url(""));

    tapSection(1);
    settle();
    // An empty district array still gives the lone "全部" row, and choosing it stores id 0.
    EXPECT_EQ(listRows(), (std::vector<std::string> { "全部" }));
    tap("全部");
    driver().wait(1);
    EXPECT_EQ(filter->areaArray.front()->idd, kit::Value(0));

    filter->areaArray = { choice("东城区", 1) };
    filter->tableView->reloadData();
    driver().layout();
    tapSection(3);
    settle();
    auto list = choiceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->row, 3);
    EXPECT_TRUE(list->isGrade);
    // Of the six grade elements, only `{"id":3}` and `{"id":"4"}` are kept. The bare string, the
    // missing id, `"x"` and `2.5` are skipped.
    EXPECT_EQ(listRows(), (std::vector<std::string> { "全部", "三年级", "四年级" }));
    tap("四年级");
    driver().wait(1);
    EXPECT_EQ(shown()[3], "四年级");
    EXPECT_EQ(filter->gradeArray.front()->idd, kit::Value("4"));

    filter->schoolArray = { choice("实验小学", 1) };
    tap("确定");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(userInfoText(0), R"({"class_id":0,"district_id":1,"grade_id":4,"school_id":1,"subject_id":0})");
}

TEST_F(FilterScreensTest, SchoolAndClassListsAskWithTheIdsAboveThem)
{
    struct Case {
        long section;
        kit::Value district;
        kit::Value school;
        kit::Value grade;
        const char* target;
    };
    // Whole-number ids are written into queries the same way whatever their type: 12.0 gives
    // `district_id=12`, "5" gives `school_id=5`, and 3.0 gives `grade_id=3`.
    const Case cases[] = {
        { 2, 12, 0, 0, "/api/schools.json?district_id=12" },
        { 2, 12.0, 0, 0, "/api/schools.json?district_id=12" },
        { 4, 12, 5, 3, "/api/schools/team_classes.json?school_id=5&grade_id=3" },
        { 4, 12, "5", 3.0, "/api/schools/team_classes.json?school_id=5&grade_id=3" },
    };
    ASSERT_NO_FATAL_FAILURE(openFilter(false));
    for (auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Cleared on each case, so exactly one target is expected.
        server().clearReceivedRequests();
        filter->areaArray = { choice("某区", c.district) };
        filter->schoolArray = { choice("某校", c.school) };
        filter->gradeArray = { choice("某年级", c.grade) };
        filter->tableView->reloadData();
        driver().layout();
        tapSection(c.section);
        settle();
        auto list = choiceList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->row, c.section);
        EXPECT_EQ(list->isSchool, c.section == 2);
        EXPECT_EQ(list->isClass, c.section == 4);
        // `districtID` is set only on the school list and left empty for the class list.
        EXPECT_EQ(list->districtID, c.section == 2 ? c.district : kit::Value());
        EXPECT_EQ(choiceRequests(), std::vector<std::string> { c.target });
        home->navigationController()->popViewController(kit::Animated::No);
        settle();
    }
}

// Runs the filter checks once for each phone size in `kit::Screen::phoneSizes`.
class FilterScreensAtSize : public FilterScreensTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(FilterScreensAtSize, FillTheScreenUnderTheBar)
{
    kit::Size size = GetParam();
    std::string name = std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
    ASSERT_NO_FATAL_FAILURE(openFilter(true, size));
    EXPECT_EQ(filter->tableView->frame(), (Rect { 0, 64, size.width, size.height - 64 }));
    auto cell = row(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().width(), size.width);
    // The title must end before `selectLabel` begins. The separator `line` is a 0.5pt strip across
    // the full width at the bottom of the content view.
    EXPECT_LE(cell->title->frame().maxX(), cell->selectLabel->frame().x());
    EXPECT_EQ(cell->line->frame(), (Rect { 0, cell->contentView()->bounds().height() - 0.5, size.width, 0.5 }));
    choose(2, "东城区");
    choose(3, "实验小学");
    writeScreenshot("filter-rank-" + name + ".png");

    tapSection(3);
    settle();
    EXPECT_EQ(choiceList()->tableView->frame(), (Rect { 0, 64, size.width, size.height - 64 }));
    writeScreenshot("filter-schools-" + name + ".png");

    // Home already exists here, so this reopen keeps the size it was first shown at.
    ASSERT_NO_FATAL_FAILURE(openFilter(false));
    writeScreenshot("filter-recommend-" + name + ".png");
}

// Names each instance by its truncated width and height, for example "375x667".
INSTANTIATE_TEST_SUITE_P(PhoneSizes, FilterScreensAtSize, testing::ValuesIn(kit::Screen::phoneSizes),
    [](const testing::TestParamInfo<kit::Size>& info) { return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height)); });
