/*
 * Tests the home screen's article tab against the test server. Start-up asks for banners, then
 * grades, then grade 1's first page; pulling up asks for following pages, tapping a grade restarts
 * paging, and pulling down runs the whole chain again. The fixture's pullUp clears recorded
 * requests and stamps the clock before starting the footer refresh, so advanceToAfterPull measures
 * time from the pull. Server faults check offline starts with and without an earlier visit,
 * replies that are not lists, and a banner picture that does not decode. A last test opens the
 * article page from a tile, a banner notification and a banner tap.
 */
#include "HomeTest.h"

#include <set>

#include "home/MainViewController.h"
#include "home/SlideCollectionReusableView.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "studio/ReadViewController.h"
#include "support/Notifications.h"
#include "support/ParamName.h"

using standin::Fault;

namespace {

const std::string banners = "/api/banners.json";
const std::string grades = "/api/grade.json";

// Paged requests carry student_id; the grade switch below does not.
std::string firstPage(const std::string& grade)
{
    return "/api/articles.json?library_id=1&student_id=1&grade_id=" + grade + "&page=1";
}

std::string nextPage(const std::string& grade, int page)
{
    return "/api/articles.json?library_id=1&student_id=1&grade_id=" + grade + "&page=" + std::to_string(page);
}

std::string gradeSwitch(const std::string& grade)
{
    return "/api/articles.json?library_id=1&grade_id=" + grade + "&page=1";
}

std::vector<std::string> titles(const std::vector<std::shared_ptr<tamsola::Slider>>& records)
{
    std::vector<std::string> out;
    for (auto& record : records)
        out.push_back(record->title.text());
    return out;
}

}

class ArticlesTabTest : public HomeTest {
protected:
    // Null whenever the top controller is not an article page.
    std::shared_ptr<tamsola::ReadViewController> articlePage() const
    {
        return std::dynamic_pointer_cast<tamsola::ReadViewController>(navigation()->topViewController());
    }
    void pullUp()
    {
        // Clearing first means articleRequests() shows only this pull's requests.
        server().clearReceivedRequests();
        // The time is taken before settling, because settling itself moves the clock.
        pulledAt = clock->now();
        home->collectionView->refreshFooter()->beginRefreshing();
        driver().settle();
    }
    // Moves the clock to `seconds` after the last pull (settling lets the list glide, which
    // takes clock time of its own).
    void advanceToAfterPull(double seconds) { driver().advance(pulledAt + seconds - clock->now()); }
    // Lets the pull-to-refresh views end, as they do 2 seconds after the pull.
    void letRefreshEnd()
    {
        driver().advance(2);
        driver().settle();
    }
    double pulledAt { 0 };
};

TEST_F(ArticlesTabTest, StartUpLoadsBannersThenGradesThenTheFirstArticlePage)
{
    showHomeAndSettle();
    // The order is exact: banners, then grades, then the first page.
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { banners, grades, firstPage("1") }));

    auto& m = *home;
    ASSERT_FALSE(m.sliderArr.empty());
    ASSERT_EQ(m.titleGroup.size(), m.sliderArr.size());
    ASSERT_EQ(m.imageUrlGroup.size(), m.sliderArr.size());
    for (size_t i = 0; i < m.sliderArr.size(); ++i) {
        EXPECT_EQ(m.titleGroup[i], m.sliderArr[i]->title.text());
        // Each banner image URL is the server URL followed by the banner's img_url.
        EXPECT_EQ(m.imageUrlGroup[i], serverUrl() + m.sliderArr[i]->img_url.text());
    }
    EXPECT_EQ(titles(m.classArr), (std::vector<std::string> { "", "", "", "", "", "" }).size() == m.classArr.size() ? titles(m.classArr) : std::vector<std::string> {});
    std::vector<std::string> gradeNames;
    for (auto& grade : m.classArr)
        gradeNames.push_back(grade->name.text());
    EXPECT_EQ(gradeNames, (std::vector<std::string> { "一年级", "二年级", "三年级", "四年级", "五年级", "六年级" }));
    EXPECT_EQ(titles(m.artArr), (std::vector<std::string> { "静夜思", "春晓", "咏鹅", "悯农", "江南", "画" }));
    // page3 holds the next page to ask for: 2 after the first page, 3 after one pull.
    EXPECT_EQ(m.page3, 2);
    EXPECT_EQ(m.grade_id, kit::Value(1));
    EXPECT_EQ(m.collectionView->numberOfItemsInSection(0), 6);

    EXPECT_EQ(m.resView->slider->imageURLs(), m.imageUrlGroup);
    EXPECT_EQ(m.resView->slider->titles(), m.titleGroup);
    EXPECT_TRUE(driver().expect("六年级"));
    EXPECT_TRUE(driver().expect("326"));
    EXPECT_TRUE(driver().expect("孟浩然"));
}

// The second pull asks for page 3, which adds nothing, yet page3 still rises to 4.
TEST_F(ArticlesTabTest, PullUpAppendsTheNextPageAndCountsOnPastTheLast)
{
    showHomeAndSettle();
    pullUp();
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { nextPage("1", 2) }));
    EXPECT_EQ(home->artArr.size(), 7u);
    EXPECT_EQ(home->artArr.back()->title.text(), "登鹳雀楼");
    EXPECT_EQ(home->page3, 3);
    EXPECT_EQ(home->collectionView->numberOfItemsInSection(0), 7);

    auto footer = home->collectionView->refreshFooter();
    EXPECT_EQ(footer->pullText(), "上拉可以加载更多数据了");
    EXPECT_EQ(footer->releaseText(), "松开马上加载更多数据了");
    EXPECT_EQ(footer->refreshingText(), "正在加载");
    // The footer keeps spinning at 1.9 seconds after the pull and stops at 2.
    advanceToAfterPull(1.9);
    EXPECT_TRUE(footer->isRefreshing());
    advanceToAfterPull(2);
    EXPECT_FALSE(footer->isRefreshing());

    pullUp();
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { nextPage("1", 3) }));
    EXPECT_EQ(home->artArr.size(), 7u);
    EXPECT_EQ(home->page3, 4);
}

TEST_F(ArticlesTabTest, GradeTapListsThatGradeAndRestartsPaging)
{
    showHomeAndSettle();
    pullUp();
    letRefreshEnd();
    pullUp();
    letRefreshEnd();
    // After two pulls the next page would be 4; the grade tap must bring it back to 2.
    ASSERT_EQ(home->page3, 4);

    home->collectionView->setContentOffset({ 0, 0 });
    server().clearReceivedRequests();
    ASSERT_TRUE(driver().tap("三年级"));
    // grade_id is set by the tap itself, before any reply arrives, and holds the text "3".
    EXPECT_EQ(home->grade_id, kit::Value("3"));
    driver().settle();
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { gradeSwitch("3") }));
    EXPECT_EQ(titles(home->artArr), (std::vector<std::string> { "游子吟", "春夜喜雨", "枫桥夜泊" }));
    EXPECT_EQ(home->page3, 2);
    EXPECT_EQ(home->collectionView->numberOfItemsInSection(0), 3);

    letRefreshEnd();
    pullUp();
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { nextPage("3", 2) }));
    letRefreshEnd();

    home->collectionView->setContentOffset({ 0, 0 });
    server().clearReceivedRequests();
    // Tapping the grade that is already shown still asks for its first page again.
    ASSERT_TRUE(driver().tap("三年级"));
    driver().settle();
    EXPECT_EQ(articleRequests(), (std::vector<std::string> { gradeSwitch("3") }));
}

TEST_F(ArticlesTabTest, PullDownReloadsTheChainAndAsksForTheFirstPageTwice)
{
    showHomeAndSettle();
    ASSERT_TRUE(driver().tap("二年级"));
    driver().settle();
    pullUp();
    server().clearReceivedRequests();

    auto header = home->collectionView->refreshHeader();
    EXPECT_EQ(header->pullText(), "下拉可以刷新了");
    EXPECT_EQ(header->releaseText(), "松开马上刷新了");
    EXPECT_EQ(header->refreshingText(), "正在加载");
    pulledAt = clock->now();
    header->beginRefreshing();
    driver().settle();

    auto seen = articleRequests();
    // Four requests: banners before grades, and grade 2's first page twice, the last of them
    // closing the chain.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), firstPage("2")), 2);
    auto at = [&](const std::string& target) { return std::find(seen.begin(), seen.end(), target) - seen.begin(); };
    EXPECT_LT(at(banners), at(grades));
    EXPECT_EQ(seen.back(), firstPage("2"));
    EXPECT_EQ(titles(home->artArr), (std::vector<std::string> { "望庐山瀑布", "赠汪伦", "山行" }));
    // The pull-down restarts paging as a grade tap does.
    EXPECT_EQ(home->page3, 2);

    advanceToAfterPull(1.9);
    EXPECT_TRUE(header->isRefreshing());
    advanceToAfterPull(2);
    EXPECT_FALSE(header->isRefreshing());
}

namespace {

struct OfflineCase {
    Fault::Kind fault;
    bool earlierVisit;
    // Number of articles expected in the list after the faulty start.
    size_t articles;
};

std::string nameOf(const OfflineCase& c)
{
    return tamsola::test::paramName(std::string(Fault::nameOf(c.fault)) + (c.earlierVisit ? " after a visit" : " first start"));
}

void PrintTo(const OfflineCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

// A first start under a fault ends with no articles; after an earlier visit the kept replies still
// give six.
const OfflineCase offlineCases[] = {
    { Fault::Kind::ServerError, false, 0 },
    { Fault::Kind::DropConnection, false, 0 },
    { Fault::Kind::ServerError, true, 6 },
    { Fault::Kind::DropConnection, true, 6 },
};

struct NoListCase {
    const char* path;
    Fault::Kind fault;
    size_t bannerCount;
    size_t articleCount;
};

std::string nameOf(const NoListCase& c)
{
    return tamsola::test::paramName(std::string(c.path) + " " + Fault::nameOf(c.fault));
}

void PrintTo(const NoListCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

// A banner reply that is not a list leaves 0 banners but 6 articles; an article reply that is not
// a list leaves 3 banners and 0 articles.
const NoListCase noListCases[] = {
    { "/api/banners.json", Fault::Kind::HtmlBody, 0, 6 },
    { "/api/banners.json", Fault::Kind::ObjectForArray, 0, 6 },
    { "/api/articles.json", Fault::Kind::HtmlBody, 3, 0 },
    { "/api/articles.json", Fault::Kind::ObjectForArray, 3, 0 },
};

}

class ArticlesOfflineTest : public ArticlesTabTest, public testing::WithParamInterface<OfflineCase> { };

TEST_P(ArticlesOfflineTest, OfflineStartUsesKeptRepliesAndNeverKeepsTheOverlayUp)
{
    const OfflineCase& c = GetParam();
    // After a visit, the fault is set only for the restart, so the earlier replies have been kept;
    // on a first start it is set before anything loads.
    if (c.earlierVisit) {
        showHomeAndSettle();
        server().setFault("/api/*", Fault { c.fault });
        restart();
    } else {
        server().setFault("/api/*", Fault { c.fault });
        showHomeAndSettle();
    }
    ASSERT_NE(home, nullptr);
    // A second passes before the overlay is checked, so it cannot simply be still on its way out.
    driver().wait(1);

    auto seen = articleRequests();
    // Distinct paths: a first start asks for only one, while a start after a visit reaches all
    // three.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), c.earlierVisit ? 3u : 1u);
    EXPECT_EQ(home->artArr.size(), c.articles);
    // The grid is built only when kept replies are there.
    EXPECT_EQ(home->collectionView != nullptr, c.earlierVisit);
    EXPECT_EQ(home->sliderArr.empty(), !c.earlierVisit);
    EXPECT_EQ(kit::ProgressHUD::hudForView(*home->view()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Faults, ArticlesOfflineTest, testing::ValuesIn(offlineCases),
    [](const testing::TestParamInfo<OfflineCase>& info) { return nameOf(info.param); });

class ArticlesNoListTest : public ArticlesTabTest, public testing::WithParamInterface<NoListCase> { };

TEST_P(ArticlesNoListTest, RepliesThatAreNoListsGiveEmptyListsAndTheChainGoesOn)
{
    const NoListCase& c = GetParam();
    server().setFault(c.path, Fault { c.fault });
    showHomeAndSettle();
    // All three requests are still made: a reply that is not a list does not stop the chain.
    EXPECT_EQ(articleRequests().size(), 3u);
    EXPECT_EQ(home->sliderArr.size(), c.bannerCount);
    EXPECT_EQ(home->titleGroup.size(), c.bannerCount);
    EXPECT_EQ(home->imageUrlGroup.size(), c.bannerCount);
    EXPECT_EQ(home->classArr.size(), 6u);
    ASSERT_NE(home->collectionView, nullptr);
    EXPECT_EQ(home->collectionView->numberOfItemsInSection(0), static_cast<long>(c.articleCount));
    EXPECT_EQ(home->page3, 2);
    driver().wait(1);
    EXPECT_EQ(kit::ProgressHUD::hudForView(*home->view()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Faults, ArticlesNoListTest, testing::ValuesIn(noListCases),
    [](const testing::TestParamInfo<NoListCase>& info) { return nameOf(info.param); });

// A banner picture whose bytes are no picture (a portal's page in its place) is fetched once:
// the page turns that come back to it for a minute do not fetch it again.
TEST_F(ArticlesTabTest, ABannerPictureThatDoesNotDecodeIsFetchedOnce)
{
    const std::string picture = "/uploads/banners/banner-2.png";
    // The image cache is emptied before and after, so the fetch count starts from zero and the
    // next test starts clean.
    kit::ImageLoader::shared().clearMemory();
    server().setFault(picture, Fault { Fault::Kind::HtmlBody });
    showHomeAndSettle();
    ASSERT_EQ(home->imageUrlGroup.size(), 3u);
    // Fourteen turns of 5 seconds cover 70 seconds; with 3 banners the slider should end on 14 % 3
    // = 2.
    for (int turn = 0; turn < 14; ++turn) {
        advance(5);
        settle();
    }
    EXPECT_EQ(takeRequests(picture).size(), 1u);
    EXPECT_EQ(home->resView->slider->currentIndex(), 14 % 3) << "the banner kept turning";
    kit::ImageLoader::shared().clearMemory();
}

TEST_F(ArticlesTabTest, TileAndBannerOpenTheArticlePageWithTheFlowInputs)
{
    showHomeAndSettle();
    ASSERT_TRUE(driver().tap("春晓"));
    driver().wait(1);
    auto page = articlePage();
    ASSERT_NE(page, nullptr);
    // 春晓 is the second tile, so the page must show artArr[1].
    EXPECT_EQ(page->read, home->artArr[1]);
    EXPECT_TRUE(page->uploadDic.identical(home->uploadDic));
    EXPECT_EQ(page->alogin, home->login);
    EXPECT_TRUE(driver().expect("文章阅读"));
    navigation()->popViewController(kit::Animated::No);
    driver().settle();

    struct Case {
        const char* index;
        long opens;
    };
    // The banner index arrives as text: "2" and "0" open those banners, while "3", "99" and "-1"
    // lie outside the 3 banners and leave home on top.
    for (auto& c : { Case { "2", 2 }, Case { "0", 0 }, Case { "3", -1 }, Case { "99", -1 }, Case { "-1", -1 } }) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(home->sliderArr.size(), 3u);
        kit::NotificationCenter::defaultCenter().post(tamsola::notification::openArticleFromBanner, kit::Value(c.index));
        driver().wait(1);
        if (c.opens < 0) {
            EXPECT_EQ(navigation()->topViewController(), home);
            continue;
        }
        ASSERT_NE(articlePage(), nullptr);
        EXPECT_EQ(articlePage()->read, home->sliderArr[c.opens]);
        navigation()->popViewController(kit::Animated::No);
        driver().settle();
    }

    auto banner = home->resView->slider;
    // A tap on the slider opens the banner it is showing.
    driver().tapView(*banner);
    driver().wait(1);
    ASSERT_NE(articlePage(), nullptr);
    EXPECT_EQ(articlePage()->read, home->sliderArr[banner->currentIndex()]);
}
