/*
 * Exercises the rating sheet that a teacher opens from the reading page's button when the reading
 * has no rate yet: choosing stars, confirming, cancelling and failing, and what the page shows
 * once the PUT to the result succeeds. RatingTest counts rated notifications over the whole test.
 * Its helpers open the sheet, pick a star by number and confirm, read back the PUT bodies for a
 * result id, and report which stars show the lit image. rateWith only works when the sheet opens
 * on tap and the star number is 1 to 5.
 */
#include "ReviewTest.h"

#include "kit/core/NotificationCenter.h"
#include "kit/render/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "review/TeacherVoteView.h"
#include "support/ImageButtonView.h"
#include "support/Notifications.h"
#include "support/StarRatingView.h"

using kit::Rect;
using tamsola::TeacherVoteView;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Entry overrides for a reading with rate 0 and no rate time, so the button offers rating; checker
// is always set, even when empty, so cases can supply the rater some origins show.
kit::Value unrated(const kit::Value& checker = kit::Value())
{
    auto changes = kit::Value::dictionary({ { "rate", 0 }, { "rate_time", kit::Value() } });
    changes.set("checker", checker);
    return changes;
}

}

class RatingTest : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        // One observer for the whole test; ratingsPosted counts every rated notification, and
        // TearDown resets the token before the base fixture tears down.
        m_token = kit::NotificationCenter::defaultCenter().observe(tamsola::notification::rated, [this](const kit::Notification&) { ++ratingsPosted; });
    }
    void TearDown() override
    {
        m_token = {};
        ReviewTest::TearDown();
    }

    void openSheet()
    {
        tapView(*page->praiseButton);
        // ASSERT here only returns from openSheet, so callers keep running after a failure.
        ASSERT_NE(page->blockView, nullptr);
        ASSERT_TRUE(page->blockView->isVisibleOnScreen());
    }
    void rateWith(int stars)
    {
        openSheet();
        // Index 0 is a null placeholder, so star[stars] maps 1 to 5 directly onto button1 to
        // button5.
        kit::Button* star[] = { nullptr, page->blockView->button1.get(), page->blockView->button2.get(), page->blockView->button3.get(),
            page->blockView->button4.get(), page->blockView->button5.get() };
        tapView(*star[stars]);
        confirm();
    }
    void confirm()
    {
        tapView(*page->blockView->certainBtn);
        settle();
    }
    // Unlike praisesSent, the fields stay in sent order, so expectations list rate before
    // teacher_id.
    std::vector<Fields> ratingsSent(int64_t id) const
    {
        std::vector<Fields> sent;
        for (auto& request : server().receivedRequests("/api/results/" + std::to_string(id) + ".json")) {
            EXPECT_EQ(request.method, "PUT");
            sent.push_back(request.fields);
        }
        return sent;
    }
    std::vector<bool> litStars() const
    {
        std::vector<bool> lit;
        for (auto* star : { &page->blockView->button1, &page->blockView->button2, &page->blockView->button3, &page->blockView->button4,
                 &page->blockView->button5 })
            lit.push_back((*star)->image() == kit::Image::named("icon_five_star_red48"));
        return lit;
    }

    int ratingsPosted { 0 };

private:
    kit::ObserverToken m_token;
};

TEST_F(RatingTest, SheetAsksForAStarThenSendsTheLastOneTapped)
{
    signIn({ 375, 667 }, "true");
    open(entryWith(12, unrated()), Origin::Rank);
    auto rateButton = page->praiseButton;
    openSheet();
    auto& sheet = *page->blockView;
    // The sheet is inset 12 points on each side and centred vertically: on 375x667 its width is
    // 375 - 24 = 351 and its y is (667 - 200) / 2 = 233.5.
    EXPECT_EQ(sheet.frame(), (Rect { 12, (667 - 200) / 2.0, 351, 200 }));
    EXPECT_EQ(sheet.cornerRadius(), 15);
    EXPECT_EQ(sheet.backgroundColor(), kit::Color::white());
    EXPECT_EQ(page->view()->subviews().back().get(), &sheet);
    EXPECT_EQ(litStars(), std::vector<bool>(5, false));
    writeScreenshot("rating-sheet-375x667.png");

    // Confirming with no star chosen shows a prompt, sends nothing and leaves the sheet open.
    confirm();
    EXPECT_EQ(visibleAlertText(), "提示|请选择评分|确定");
    EXPECT_TRUE(ratingsSent(12).empty());
    tapAlertButton("确定");
    EXPECT_TRUE(sheet.isVisibleOnScreen());

    // A tap lights that star and every star before it; a later, lower tap dims the rest, and score
    // follows the last tap.
    tapView(*sheet.button3);
    EXPECT_EQ(litStars(), (std::vector<bool> { true, true, true, false, false }));
    tapView(*sheet.button1);
    EXPECT_EQ(litStars(), (std::vector<bool> { true, false, false, false, false }));
    EXPECT_EQ(sheet.score, kit::Value(1));
    confirm();

    EXPECT_EQ(ratingsSent(12), (std::vector<Fields> { { { "rate", "1" }, { "teacher_id", "1" } } }));
    EXPECT_EQ(visibleAlertText(), "提示|评分成功|确定");
    EXPECT_EQ(ratingsPosted, 1);
    EXPECT_FALSE(sheet.isVisibleOnScreen());
    ASSERT_NE(page->starView, nullptr);
    EXPECT_EQ(page->starView->starNumber(), 1);
    EXPECT_EQ(page->teacherNameLabel->text(), "李老师");
    EXPECT_EQ(page->doRateTimeLabel->text(), "2024-12-30");
    EXPECT_EQ(page->praiseButton->myLabel->text(), "点赞");
    // The rate button has left the window; the page's praiseButton is now a button with the praise
    // label.
    EXPECT_EQ(rateButton->window(), nullptr);
    // The footer takes the bottom quarter: y = 667 * 3 / 4 = 500.25 and height 166.75.
    EXPECT_EQ(page->footer->frame(), (Rect { 0, 667 * 3 / 4.0, 375, 667 / 4.0 }));
    // The page keeps the new rate as the string "1", while the record it was opened with keeps
    // rate 0.
    EXPECT_EQ(page->rate, kit::Value("1"));
    EXPECT_EQ(page->rec->rate, kit::Value(0));
    tapAlertButton("确定");
    writeScreenshot("rating-saved-375x667.png");
}

TEST_F(RatingTest, CancelKeepsTheChosenStarForTheNextConfirmation)
{
    signIn({ 320, 568 }, "true");
    open(entryWith(5, unrated()), Origin::Mine);
    openSheet();
    auto sheet = page->blockView;
    tapView(*sheet->button4);
    // Cancel hides the sheet without sending anything.
    tapView(*sheet->cancelBtn);
    EXPECT_FALSE(sheet->isVisibleOnScreen());
    EXPECT_TRUE(ratingsSent(5).empty());

    openSheet();
    // Reopening shows the same sheet object, which still has the four stars chosen before the
    // cancel.
    EXPECT_EQ(page->blockView, sheet);
    EXPECT_EQ(litStars(), (std::vector<bool> { true, true, true, true, false }));
    confirm();
    EXPECT_EQ(ratingsSent(5), (std::vector<Fields> { { { "rate", "4" }, { "teacher_id", "1" } } }));
    EXPECT_EQ(page->starView->starNumber(), 4);
}

TEST_F(RatingTest, RaterShownByWhereThePageWasOpened)
{
    struct Case {
        Origin origin;
        kit::Value checker;
        const char* rater;
    };
    // Rank and Mine show the signed-in teacher's name, Recommended shows a placeholder, and Search
    // shows the checker's teacher_name from the entry.
    const Case cases[] = {
        { Origin::Rank, kit::Value(), "李老师" },
        { Origin::Mine, kit::Value(), "李老师" },
        { Origin::Recommended, kit::Value(), "空" },
        { Origin::Search, kit::Value::dictionary({ { "id", 2 }, { "teacher_name", "张老师" } }), "张老师" },
    };
    signIn({ 414, 736 }, "true");
    int posted = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.rater);
        open(entryWith(8, unrated(c.checker)), c.origin);
        rateWith(5);
        // Each case adds exactly one rated notification.
        EXPECT_EQ(ratingsPosted, ++posted);
        ASSERT_NE(page->teacherNameLabel, nullptr);
        EXPECT_EQ(page->teacherNameLabel->text(), c.rater);
        EXPECT_EQ(page->doRateTimeLabel->text(), "2024-12-30");
        tapAlertButton("确定");
        leave();
    }
}

TEST_F(RatingTest, FailedRatingKeepsTheSheetOpenWithItsStars)
{
    signIn({ 375, 667 }, "true");
    open(entryWith(12, unrated()), Origin::Recommended);
    standin::Fault fault { standin::Fault::Kind::ServerError };
    fault.times = 1;
    // The wildcard covers every result endpoint; only the first request fails.
    server().setFault("/api/results/*", fault);
    rateWith(2);
    EXPECT_EQ(visibleAlertText(), "提示|评分失败, 请检查网络|确定");
    EXPECT_EQ(ratingsPosted, 0);
    EXPECT_TRUE(page->blockView->isVisibleOnScreen());
    EXPECT_EQ(litStars(), (std::vector<bool> { true, true, false, false, false }));
    // With the rating failed, no star view appears and the button keeps its rating label.
    EXPECT_EQ(page->starView, nullptr);
    EXPECT_EQ(page->praiseButton->myLabel->text(), "评分");
    tapAlertButton("确定");

    // Confirming again with the kept stars retries; the server has now seen two PUTs, the failed
    // one and this successful one.
    confirm();
    EXPECT_EQ(ratingsSent(12).size(), 2u);
    EXPECT_EQ(visibleAlertText(), "提示|评分成功|确定");
    ASSERT_NE(page->starView, nullptr);
    EXPECT_EQ(page->starView->starNumber(), 2);
}

TEST_F(RatingTest, WithoutTheUsersIdOnlyTheRateIsSent)
{
    signIn({ 375, 667 }, "true");
    open(entryWith(12, unrated()));
    // Clearing idd drops teacher_id from the body, leaving only rate.
    page->idd = kit::Value();
    rateWith(3);
    EXPECT_EQ(ratingsSent(12), (std::vector<Fields> { { { "rate", "3" } } }));
}
