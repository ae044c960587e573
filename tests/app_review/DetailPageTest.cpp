/*
 * Tests the review detail page for one reading: its footer for each role and rating state, its
 * layout at every phone size, its article rows, the comment font chosen by length, and playback
 * with the progress timer driving the slider. ReviewTest supplies signIn (screen size and role
 * text), entry and entryWith (a sample reading, optionally patched), open and leave (push the page
 * into `page` and pop it), and clock helpers such as advance, settle and tickPeriod. Each test
 * signs in before opening a page and leaves before opening the next one. The playback tests check
 * that the player, the timer and the page go away together.
 */
#include "ReviewTest.h"

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioSession.h"
#include "kit/media/StreamPlayer.h"
#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"
#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "models/Slider.h"
#include "review/RecReadInViewController.h"
#include "review/TeacherVoteView.h"
#include "studio/ReadContentTableViewCell.h"
#include "studio/ReadTableViewCell.h"
#include "support/AddColor.h"
#include "support/ImageButtonView.h"
#include "support/ParamName.h"
#include "support/PhoneSizes.h"
#include "support/StarRatingView.h"

using kit::f32;
using kit::Rect;
using tamsola::RecReadInViewController;

namespace {

// Cycles through the 11 characters, so length counts characters: chineseText(13) ends with "读得".
std::string chineseText(size_t length)
{
    static const char* const phrase[] = { "读", "得", "真", "好", "，", "声", "音", "很", "清", "楚", "。" };
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += phrase[i % 11];
    return text;
}

kit::Value dict(std::initializer_list<kit::Value::Dictionary::value_type> entries)
{
    return kit::Value::dictionary(entries);
}

// Counts the stars whose image equals the coloured star image, so the result can be compared with
// starNumber().
int64_t litStars(const tamsola::StarRatingView& stars)
{
    auto lit = kit::Image::named("icon_star_24color");
    int64_t count = 0;
    for (auto* star : { &stars.star1, &stars.star2, &stars.star3, &stars.star4, &stars.star5 })
        count += (*star)->image() == lit ? 1 : 0;
    return count;
}

// The slider shows the position at the last 0.05 s tick; the sound may have moved on by one step
// of the audio device since.
double followingError(double duration)
{
    return 0.0101 / duration;
}

const kit::Size screens[] = { { 320, 480 }, { 320, 568 }, { 375, 667 }, { 414, 736 } };

}

class DetailPageTest : public ReviewTest { };

namespace {

// One reading as one role sees it: how the entry differs from the sample reading 13, whether it
// counts as rated, the caption of the footer's button, whether that button reacts, and the stars.
struct FooterCase {
    const char* isTeacher;
    const char* what;
    kit::Value changes;
    bool rated;
    const char* caption;
    bool reacts;
    int64_t stars;
};

void PrintTo(const FooterCase& c, std::ostream* out)
{
    *out << c.isTeacher << ": " << c.what;
}

// A teacher can rate an unrated reading only when its id is numeric. Praise is read from numbers
// or numeric text. A teacher sees a rated, unpraised reading as "点赞", which still reacts. A nil
// rate counts as rated with zero stars. The admin row shows the same caption as the non-teacher
// row but reacts.
const FooterCase footerCases[] = {
    { "true", "unrated", dict({ { "rate", 0 } }), false, "评分", true, 0 },
    { "true", "unrated without a numeric id", dict({ { "rate", 0 }, { "id", "abc" } }), false, "未评分", false, 0 },
    { "true", "rated and praised", dict({ { "rate", 3 }, { "is_praised", 1 } }), true, "已赞", false, 3 },
    { "true", "rate and praise as texts", dict({ { "rate", "3" }, { "is_praised", "1" } }), true, "已赞", false, 3 },
    { "true", "rated, not praised", dict({ { "rate", 5 }, { "is_praised", 0 } }), true, "点赞", true, 5 },
    { "true", "no rate, no praise", dict({ { "rate", kit::Value() }, { "is_praised", kit::Value() } }), true, "点赞", true, 0 },
    { "false", "unrated", dict({ { "rate", 0 } }), false, "未评分", false, 0 },
    { "admin", "unrated", dict({ { "rate", 0 } }), false, "未评分", true, 0 },
};

}

class DetailPageFooterTest : public DetailPageTest, public testing::WithParamInterface<FooterCase> { };

TEST_P(DetailPageFooterTest, FooterFollowsTheRatingTheRoleAndThePraise)
{
    const FooterCase& c = GetParam();
    signIn({ 375, 667 }, c.isTeacher);
    auto entry = entryWith(13, c.changes);
    // Guards the sample: the label checks below only mean something if reading 13 really has a
    // name, a comment and a rater.
    ASSERT_FALSE(entry["student"]["name"].text().empty() || entry["comment"]["comment"].text().empty()
        || entry["checker"]["teacher_name"].text().empty())
        << "reading 13 is a rated reading with a reader, a comment and a rater";
    open(entry);
    // The star view and the rater label exist only on rated readings.
    EXPECT_EQ(page->starView != nullptr, c.rated);
    EXPECT_EQ(page->teacherNameLabel != nullptr, c.rated);
    ASSERT_NE(page->praiseButton, nullptr);
    EXPECT_EQ(page->praiseButton->myLabel->text(), c.caption);
    EXPECT_EQ(page->praiseButton->isUserInteractionEnabled(), c.reacts);
    // The footer fills the bottom quarter: y = 500.25 and height 166.75 on 667.
    EXPECT_EQ(page->footer->frame(), (Rect { 0, 667 * 3 / 4.0, 375, 667 / 4.0 }));
    EXPECT_EQ(page->footer->backgroundColor(), tamsola::AddColor::navGreen());
    EXPECT_EQ(page->userLabel->text(), "  " + entry["student"]["name"].text());
    EXPECT_EQ(page->feelLabel->text(), entry["comment"]["comment"].text());
    EXPECT_EQ(page->uploadTimeLabel->text(), "  " + entry["created_at"].text());
    if (c.rated) {
        EXPECT_EQ(page->praiseButton->myImageView->image(), kit::Image::named("iconfont-zan-2"));
        EXPECT_EQ(page->starView->starNumber(), c.stars);
        EXPECT_EQ(litStars(*page->starView), c.stars);
        EXPECT_EQ(page->teacherNameLabel->text(), entry["checker"]["teacher_name"].text());
        EXPECT_EQ(page->doRateTimeLabel->text(), entry["rate_time"].text());
        // A rated footer that does not react must not send a praise request when tapped.
        if (!c.reacts) {
            tapView(*page->praiseButton);
            settle();
            EXPECT_TRUE(server().receivedRequests("/api/praise.json").empty());
        }
    } else {
        EXPECT_EQ(page->praiseButton->myImageView->image(), kit::Image::named("iconfont-shixinxingxing"));
        tapView(*page->praiseButton);
        // Tapping an unrated footer shows the block view only for roles that may rate.
        EXPECT_EQ(page->blockView != nullptr && page->blockView->isVisibleOnScreen(), c.reacts);
    }
}

INSTANTIATE_TEST_SUITE_P(RolesAndReadings, DetailPageFooterTest, testing::ValuesIn(footerCases), [](const testing::TestParamInfo<FooterCase>& info) {
    return tamsola::test::paramName(std::string(info.param.isTeacher) + " " + info.param.what);
});

class DetailPageAtEverySize : public DetailPageTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(DetailPageAtEverySize, FootersAtEveryScreenSize)
{
    const kit::Size screen = GetParam();
    double W = screen.width;
    double H = screen.height;
    // F is the footer height. Every footer frame below is relative to it, for example 166.75 on
    // 375x667.
    double F = H / 4;
    std::string size = std::to_string(int(W)) + "x" + std::to_string(int(H));
    SCOPED_TRACE(size);
    signIn(screen, "true");

    auto unrated = open(entryWith(13, dict({ { "rate", 0 } })));
    EXPECT_EQ(unrated->view()->bounds(), (Rect { 0, 0, W, H }));
    EXPECT_EQ(unrated->bgImageView->frame(), (Rect { 0, 20, W, 3 * H / 4 }));
    EXPECT_EQ(unrated->tableView->frame(), (Rect { 0, 64, W, H - 64 - H / 4 }));
    EXPECT_EQ(unrated->footer->frame(), (Rect { 0, 3 * H / 4, W, F }));
    struct Unrated {
        Rect rate, slider, uploadTime;
    };
    Rect rate { W / f32(1.36), H / f32(36.9), 40, 40 };
    Rect slider { 57, F - 33.5, W / f32(1.17), H / f32(33.35) };
    Rect uploadTime { 130, F - 72, W / 2, H / f32(33.35) };
    // The base frames are adjusted for each screen. On 375x667 the slider ends up at (57, 132.25),
    // 310.5 wide and 20 high, and the upload time label at (157, 91.75), 187.5 wide.
    if (W == 320 && H == 480) {
        rate = { rate.x() - 5, 0, 40, 40 };
        slider = { slider.x(), slider.y() + 1, slider.width() - 20, slider.height() };
    } else if (W == 320) {
        rate = rate.offsetBy(-3, 0);
        slider = { slider.x(), slider.y(), slider.width() - 15, slider.height() };
    } else if (W == 375) {
        slider = { slider.x(), slider.y() - 1, slider.width() - 10, slider.height() };
        uploadTime = uploadTime.offsetBy(27, -3);
    } else {
        slider = slider.offsetBy(0, -2);
        uploadTime = uploadTime.offsetBy(45, -5);
        rate = rate.offsetBy(0, 15);
    }
    EXPECT_EQ(unrated->praiseButton->frame(), rate);
    EXPECT_EQ(unrated->timeSlider->frame(), slider);
    EXPECT_EQ(unrated->uploadTimeLabel->frame(), uploadTime);
    EXPECT_EQ(unrated->startButton->frame(), (Rect { 15, F - 42, 32, 32 }));
    EXPECT_EQ(unrated->userLabel->frame(), (Rect { 0, H / f32(66.7), W / 2, H / f32(33.35) }));
    writeScreenshot("detail-unrated-" + size + ".png");
    leave();

    auto rated = open(entryWith(13, dict({ { "rate", 3 }, { "is_praised", 0 }, { "comment", dict({ { "comment", chineseText(45) } }) } })));
    // Only 320-wide screens shift the stars left by 7 and the play button up by 4 (on 480 high) or
    // 1 (on 568 high).
    double starShift = W == 320 ? -7 : 0;
    double startShift = W == 320 ? (H == 480 ? -4 : -1) : 0;
    EXPECT_EQ(rated->footer->frame(), (Rect { 0, 3 * H / 4, W, F }));
    EXPECT_EQ(rated->starView->frame(), (Rect { W / 2 + starShift, H / f32(66.7), 100, 20 }));
    EXPECT_EQ(rated->startButton->frame(), (Rect { W / 75 + 10, H / f32(5.44) + startShift, 32, 32 }));
    EXPECT_EQ(rated->timeSlider->frame(), (Rect { W / f32(7.9) + 10, H / f32(5.13), W / f32(1.17) - 10, H / f32(33.35) }));
    EXPECT_EQ(rated->praiseButton->frame(), (Rect { W / f32(1.29), 5, W / f32(4.68), H / f32(8.33) }));
    EXPECT_EQ(rated->teacherNameLabel->frame(), (Rect { W / 2, H / f32(7.41), W / f32(3.75), H / f32(33.35) }));
    EXPECT_EQ(rated->doRateTimeLabel->frame(), (Rect { W / 2, H / f32(13.34), W / f32(3.75), H / f32(33.35) }));
    EXPECT_EQ(rated->uploadTimeLabel->frame(), (Rect { 0, H / f32(7.4), W / 2, H / f32(33.35) }));
    EXPECT_EQ(rated->teacherNameLabel->textAlignment(), kit::TextAlignment::Center);
    writeScreenshot("detail-rated-" + size + ".png");
    leave();
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, DetailPageAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(DetailPageTest, ArticleRowsInWhiteOverThePicture)
{
    signIn({ 375, 667 }, "false");
    auto sample = entry(9);
    open(sample);
    auto& table = *page->tableView;
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // The title row is a fixed 80 points. The text row is the article text measured in the
    // 18-point system font at the full 375 width, plus 100.
    EXPECT_EQ(table.rectForRowAtIndexPath({ 0, 0 }).height(), 80);
    std::string text = sample["article"]["content"].text();
    double measured = kit::TextLayout::measure(text, kit::Font::systemFont(18), { 375, 10000 }).height;
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({ 0, 1 }).height(), measured + 100);

    auto title = std::dynamic_pointer_cast<tamsola::ReadTableViewCell>(table.cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isFinall);
    EXPECT_EQ(title->titleLabel->text(), sample["article"]["title"].text());
    EXPECT_EQ(title->nickname->text(), sample["article"]["name"].text());
    EXPECT_EQ(title->number->text(), sample["article"]["count"].description());
    EXPECT_EQ(title->titleLabel->textColor(), kit::Color::white());
    EXPECT_EQ(title->contentView()->backgroundColor(), kit::Color::clear());
    auto body = std::dynamic_pointer_cast<tamsola::ReadContentTableViewCell>(table.cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isFinall);
    EXPECT_EQ(body->contentLabel->text(), text);

    auto* bar = navigation()->navigationBar().get();
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(bar->barTintColor(), tamsola::AddColor::navGreen());
    auto share = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->customView(), page->shareButton);
    EXPECT_EQ(page->shareButton->frame().size, (kit::Size { 24, 24 }));
    EXPECT_EQ(page->view()->backgroundColor(), tamsola::AddColor::navGreen());
    // The background picture loads asynchronously, so the test waits for it instead of checking
    // right away.
    EXPECT_TRUE(runUntil([&] { return page->bgImageView->image() != nullptr; }));

    // A missing article text leaves a text row of 100 points.
    leave();
    // An article with a title but no content measures as zero height, leaving only the 100 points.
    open(entryWith(9, dict({ { "article", dict({ { "title", "无题" } }) } })));
    EXPECT_EQ(page->tableView->rectForRowAtIndexPath({ 0, 1 }).height(), 100);
}

namespace {

// A comment of a given length on one screen size and the font size it is shown in.
struct CommentCase {
    kit::Size size;
    size_t length;
    double fontSize;
};

void PrintTo(const CommentCase& c, std::ostream* out)
{
    *out << c.size.width << "x" << c.size.height << ", " << c.length << " characters";
}

// The font steps down as the comment grows. On 375x667: up to 20 characters 13 pt, up to 30 11 pt,
// up to 40 10 pt, then 8 pt. On 320x480 the steps are smaller: 21 characters already give 10 pt,
// 31 give 9 and 45 give 7.
const CommentCase commentCases[] = {
    { { 375, 667 }, 0, 13 },
    { { 375, 667 }, 20, 13 },
    { { 375, 667 }, 21, 11 },
    { { 375, 667 }, 30, 11 },
    { { 375, 667 }, 31, 10 },
    { { 375, 667 }, 40, 10 },
    { { 375, 667 }, 41, 8 },
    { { 375, 667 }, 50, 8 },
    { { 320, 480 }, 20, 13 },
    { { 320, 480 }, 21, 10 },
    { { 320, 480 }, 31, 9 },
    { { 320, 480 }, 45, 7 },
};

}

class CommentFontTest : public DetailPageTest, public testing::WithParamInterface<CommentCase> { };

TEST_P(CommentFontTest, CommentFontFollowsItsLength)
{
    const CommentCase& c = GetParam();
    signIn(c.size, "true");
    double W = c.size.width;
    double H = c.size.height;
    // Rated and unrated footers place the comment the same way, so both are checked for each
    // length.
    for (int rateValue : { 0, 4 }) {
        SCOPED_TRACE(rateValue ? "rated" : "unrated");
        std::string said = chineseText(c.length);
        open(entryWith(13, dict({ { "rate", rateValue }, { "comment", dict({ { "comment", said } }) } })));
        auto& label = *page->feelLabel;
        EXPECT_EQ(label.text(), said);
        EXPECT_EQ(label.font().pointSize, c.fontSize);
        EXPECT_EQ(label.numberOfLines(), 0);
        auto frame = label.frame();
        // At 667 high the label sits at (10, 40) and wraps within 375 / 2.9, about 129.3 points.
        EXPECT_EQ(frame.origin, (kit::Point { 10, H / f32(16.675) }));
        EXPECT_LE(frame.width(), W / f32(2.9));
        EXPECT_EQ(frame.size, label.sizeThatFits({ W / f32(2.9), 0 }));
        leave();
    }
}

INSTANTIATE_TEST_SUITE_P(LengthsAndSizes, CommentFontTest, testing::ValuesIn(commentCases), [](const testing::TestParamInfo<CommentCase>& info) {
    return std::to_string(int(info.param.size.width)) + "x" + std::to_string(int(info.param.size.height)) + "_" + std::to_string(info.param.length)
        + "chars";
});

TEST_F(DetailPageTest, PlaysPausesAndFollowsTheRecording)
{
    signIn({ 375, 667 }, "false");
    auto sample = entry(22);
    open(sample);
    // No player exists until the first play, and a slider change before that does not create one.
    EXPECT_EQ(page->player, nullptr);
    // Before anything plays a seek does nothing.
    page->timeSlider->setValue(0.5);
    page->timeSlider->sendActionsForControlEvents(kit::ControlEvent::ValueChanged);
    EXPECT_EQ(page->player, nullptr);
    page->timeSlider->setValue(0);

    tapView(*page->startButton);
    EXPECT_TRUE(page->isPlay);
    EXPECT_FALSE(page->isSort);
    EXPECT_EQ(page->startButton->backgroundImage(), kit::Image::named("icon_stop"));
    EXPECT_EQ(kit::AudioSession::sharedInstance().category(), kit::AudioSession::Category::Playback);
    std::string address = serverUrl() + sample["read_aloud_file"].text();
    auto lines = logLines();
    // The full address of the recording, server URL plus file path, is logged when playback
    // starts.
    EXPECT_NE(std::find(lines.begin(), lines.end(), address), lines.end());
    ASSERT_TRUE(waitForRecording());
    ASSERT_EQ(page->player->status(), kit::StreamPlayer::Status::ReadyToPlay);
    double duration = *page->player->duration();
    ASSERT_NEAR(duration, 60, 0.01) << "reading 22 is a one-minute take";

    advance(0.5);
    // The expected value comes from the player's own time, so the check allows for the slider
    // lagging by one tick.
    double expected = page->player->currentTime() / duration;
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(page->timeSlider->value(), expected, followingError(duration));
    EXPECT_NEAR(tickPeriod(), 0.05, 0.0011);

    // Pause: the button shows play again, playback stands still, the timer keeps running.
    tapView(*page->startButton);
    EXPECT_FALSE(page->isPlay);
    EXPECT_EQ(page->startButton->backgroundImage(), kit::Image::named("icon_start"));
    double pausedAt = page->player->currentTime();
    advance(0.3);
    EXPECT_EQ(page->player->currentTime(), pausedAt);
    // A seek while paused still shows on the slider after one 0.05 s tick, because the timer keeps
    // running: 12 / 60 gives 0.2.
    page->player->seek(12);
    advance(0.05);
    EXPECT_EQ(page->timeSlider->value(), float(12 / duration));

    // Play again, off the old timer's beat: a new player from the start, and still one tick every
    // 0.05 s.
    advance(0.013);
    tapView(*page->startButton);
    EXPECT_TRUE(page->isPlay);
    ASSERT_TRUE(waitForRecording());
    advance(0.1);
    EXPECT_LT(page->timeSlider->value(), expected);
    EXPECT_NEAR(page->timeSlider->value(), page->player->currentTime() / duration, followingError(duration));
    EXPECT_NEAR(tickPeriod(), 0.05, 0.0011);

    // Dragging the thumb to the middle of the track seeks to half the recording: 30 seconds.
    auto track = driver().visibleRect(*page->timeSlider);
    auto thumb = page->timeSlider->thumbRect();
    // The swipe starts on the thumb's centre and ends at the track's middle. That sets 0.5, and
    // the player moves to about 30 of its 60 seconds.
    driver().swipe({ track.x() + thumb.midX(), track.midY() }, { track.midX(), track.midY() });
    EXPECT_DOUBLE_EQ(page->timeSlider->value(), 0.5);
    EXPECT_NEAR(page->player->currentTime(), 0.5 * duration, 0.011);

    // At the end nothing changes on the page: the next tap pauses, the one after plays anew.
    advance(duration);
    EXPECT_EQ(page->timeSlider->value(), 1);
    EXPECT_TRUE(page->isPlay);
    EXPECT_EQ(page->startButton->backgroundImage(), kit::Image::named("icon_stop"));
    tapView(*page->startButton);
    EXPECT_FALSE(page->isPlay);
    tapView(*page->startButton);
    EXPECT_TRUE(page->isPlay);
    ASSERT_TRUE(waitForRecording());
    // Each play builds a new player that fetches the file again, so three plays give three
    // requests.
    EXPECT_EQ(server().receivedRequests(sample["read_aloud_file"].text()).size(), 3u);
}

TEST_F(DetailPageTest, AmrRecordingsPlayThroughTheirMp3Twin)
{
    struct Case {
        const char* file;
        const char* fetched;
        bool isSort;
        bool plays;
    };
    // Only a lowercase ".amr" is swapped for its ".mp3" twin and sets isSort. An uppercase ".AMR"
    // is fetched as it is and does not become ready. A missing file is fetched and fails.
    const Case cases[] = {
        { "/uploads/readings/sample-6.amr", "/uploads/readings/sample-6.mp3", true, true },
        { "/uploads/readings/sample-6.AMR", "/uploads/readings/sample-6.AMR", false, false },
        { "/uploads/readings/sample-1.wav", "/uploads/readings/sample-1.wav", false, true },
        { "/uploads/readings/no-such.wav", "/uploads/readings/no-such.wav", false, false },
    };
    signIn({ 375, 667 }, "true");
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Requests are cleared for each case so the count of 1 covers this case's fetch only.
        server().clearReceivedRequests();
        open(entryWith(6, dict({ { "read_aloud_file", c.file } })));
        tapView(*page->startButton);
        EXPECT_EQ(page->isSort, c.isSort);
        ASSERT_TRUE(waitForRecording());
        EXPECT_EQ(server().receivedRequests(c.fetched).size(), 1u);
        EXPECT_EQ(page->player->status() == kit::StreamPlayer::Status::ReadyToPlay, c.plays);
        advance(0.5);
        // A twin is followed on its own duration: the slider runs from 0 to 1 over it.
        if (c.plays)
            EXPECT_NEAR(page->timeSlider->value(), page->player->currentTime() / *page->player->duration(), followingError(*page->player->duration()));
        else
            EXPECT_EQ(page->timeSlider->value(), 0);
        leave();
    }

    // Without a recording nothing is fetched or played, and the slider stays.
    server().clearReceivedRequests();
    // With a nil file, the button still switches to playing, but no player is made and nothing
    // under /uploads/ is requested.
    open(entryWith(6, dict({ { "read_aloud_file", kit::Value() } })));
    tapView(*page->startButton);
    EXPECT_TRUE(page->isPlay);
    EXPECT_EQ(page->player, nullptr);
    advance(0.5);
    EXPECT_EQ(page->timeSlider->value(), 0);
    settle();
    for (auto& request : server().receivedRequests())
        EXPECT_FALSE(request.path.starts_with("/uploads/")) << request.path;
}

TEST_F(DetailPageTest, APageThatGoesWhilePlayingTakesItsProgressTimerWithIt)
{
    signIn({ 375, 667 }, "true");
    auto& loop = kit::RunLoop::main();
    // Built and loaded as a list builds it, but never shown: it goes without disappearing.
    page = kit::make<RecReadInViewController>();
    page->setEntry(tamsola::ReadingEntryLists::parseEntry(entry(22), tamsola::RuleSet::R));
    page->idd = 1;
    page->is_teacher = role;
    page->isReco = "YES";
    page->view()->layoutIfNeeded();
    page->startButtonAction();
    ASSERT_TRUE(waitForRecording());
    EXPECT_NEAR(tickPeriod(), RecReadInViewController::progressInterval, 0.0011);

    // Counts the run loop's timers while playing. Destroying the page must remove exactly one of
    // them, which shows the timer did not keep the page alive.
    size_t ticking = loop.scheduledTimers();
    std::weak_ptr<RecReadInViewController> gone = page;
    page.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(loop.scheduledTimers(), ticking - 1) << "the progress timer left the run loop with the page";
}

TEST_F(DetailPageTest, LeavingThePageStopsTheTimerAndTheSound)
{
    signIn({ 320, 568 }, "true");
    open(entry(22));
    tapView(*page->startButton);
    ASSERT_TRUE(waitForRecording());
    advance(0.2);
    ASSERT_TRUE(page->player->isPlaying());
    leave();
    // leave() pauses the sound. The test's pointer still holds the page afterwards, so its player
    // and slider can be checked.
    EXPECT_FALSE(page->player->isPlaying());

    // Were the timer still running, the slider would follow the sound again.
    double slider = page->timeSlider->value();
    // Resuming the player by hand after leaving shows the timer is gone: the sound moves past one
    // second while the slider keeps its value.
    page->player->play();
    advance(1);
    EXPECT_GT(page->player->currentTime(), 1);
    EXPECT_EQ(page->timeSlider->value(), slider);

    // Once the navigation stack lets go, nothing of the page is left.
    std::weak_ptr<RecReadInViewController> gone = page;
    // Only the test's pointer held the page after the pop, so releasing it destroys the page.
    page.reset();
    EXPECT_TRUE(gone.expired());
}
