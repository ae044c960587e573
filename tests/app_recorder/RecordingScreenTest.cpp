/*
 * Tests the recording screen through the RecorderTest fixture. It covers the consent prompt; the
 * ready, recording and reviewing states; the footer alerts; output routing; take file names and
 * contents; frames at each phone size; playback; and takes whose file cannot be made. Tests tap
 * the footer controls through the driver and advance the manual clock, which drives the start
 * overlay and the playback timer. Microphone input comes from feedRamp, and readWav reads takes
 * back so their bytes can be compared exactly. Parameterised suites keep each case in a small
 * struct, with PrintTo or a name generator for readable names.
 */
#include "RecorderTest.h"

#include <filesystem>
#include <fstream>

#include <sndfile.h>

#include "kit/core/DateFormat.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioPlayer.h"
#include "kit/media/AudioRecorder.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"
#include "studio/ReadContentTableViewCell.h"
#include "studio/ReadTableViewCell.h"
#include "studio/SoundReadViewController.h"
#include "support/ImageButtonView.h"
#include "support/ParamName.h"
#include "support/TouchView.h"

using kit::f32;
using kit::Rect;
using tamsola::SoundReadViewController;
using Category = kit::AudioSession::Category;

namespace {

bool shows(const kit::ImageView& view, const char* name)
{
    // False when the view has no image, so a missing artwork never matches a name whose image is
    // also missing.
    return view.image() && view.image() == kit::Image::named(name);
}

}

TEST_F(RecorderTest, ConsentThenTakesMoveThroughReadyRecordingAndReviewing)
{
    open({ 375, 667 }, false);
    // The expected text joins the title, the message and the button titles with |.
    EXPECT_EQ(visibleAlertText(), "提示|您的录音可能会被收集并显示到排行榜, 对此您是否同意|同意|不同意");
    writeScreenshot("recorder-consent-375x667.png");
    tapAlertButton("同意");
    writeScreenshot("recorder-ready-375x667.png");
    EXPECT_EQ(visibleAlertText(), "");
    EXPECT_FALSE(isHome());
    // Ready state: microphone artwork and no review panel yet.
    EXPECT_TRUE(shows(*screen->speak->myImageView, "icon_microphone_2"));
    EXPECT_EQ(screen->footerImageView, nullptr);

    // The first tap starts a take, showing the stop artwork and the 开始录音 overlay.
    tapView(*screen->speak);
    EXPECT_TRUE(screen->recFlag);
    EXPECT_TRUE(shows(*screen->speak->myImageView, "iconfont-tingzhi-2"));
    EXPECT_TRUE(driver->expect("开始录音"));
    driver->advance(0.35);
    writeScreenshot("recorder-recording-375x667.png");
    // At 0.35 s, under the play-and-record category, the music plays and the recorder writes to
    // recFilePath.
    EXPECT_EQ(kit::AudioSession::sharedInstance().category(), Category::PlayAndRecord);
    ASSERT_NE(screen->bgAudio, nullptr);
    EXPECT_TRUE(screen->bgAudio->isPlaying());
    ASSERT_NE(screen->recorder, nullptr);
    EXPECT_TRUE(screen->recorder->isRecording());
    EXPECT_EQ(screen->recFilePath, screen->recorder->path());

    // The start overlay takes every tap for 2 s, so a take lasts at least that long.
    driver->advance(1.55);
    // At 1.9 s (0.35 + 1.55) the tap falls inside the overlay's time and is ignored, so recording
    // goes on.
    tapView(*screen->speak);
    EXPECT_TRUE(screen->recFlag);
    EXPECT_TRUE(screen->recorder->isRecording());
    driver->advance(0.2);
    driver->settle();
    // At 2.1 s the overlay has gone, so the next tap reaches the speak control.
    EXPECT_FALSE(driver->expect("开始录音"));

    // This tap ends the take: the music stops at volume 0 and the review panel comes up.
    tapView(*screen->speak);
    driver->settle();
    double W = 375, H = 667;
    EXPECT_FALSE(screen->recFlag);
    EXPECT_TRUE(shows(*screen->speak->myImageView, "icon_microphone_2"));
    EXPECT_FALSE(screen->bgAudio->isPlaying());
    EXPECT_EQ(screen->bgAudio->volume(), 0);
    EXPECT_FALSE(screen->recorder->isRecording());
    ASSERT_NE(screen->footerImageView, nullptr);
    // The panel covers the bottom quarter, starting at 500.25 for a height of 667. blockView spans
    // from y 20 to the bottom.
    EXPECT_EQ(screen->footerImageView->frame(), (Rect { 0, 3 * H / 4, W, H / 4 }));
    EXPECT_EQ(screen->blockView->frame(), (Rect { 0, 20, W, H - 20 }));
    EXPECT_FALSE(screen->blockView->isHidden());
    writeScreenshot("recorder-reviewing-375x667.png");

    // The dimmed footer bar takes no taps while the panel is up.
    tapView(*screen->volume);
    EXPECT_EQ(visibleAlertText(), "");

    auto* panel = screen->footerImageView.get();
    // The value set here must survive the next take, because the same panel object comes back.
    screen->volumeSlider->setValue(0.4);
    // 重录 slides the panel down to y = H and hides blockView.
    tapView(*screen->replayButton);
    driver->settle();
    EXPECT_EQ(screen->footerImageView->frame(), (Rect { 0, H, W, H / 4 }));
    EXPECT_TRUE(screen->blockView->isHidden());

    std::string firstTake = screen->recFilePath;
    // A second take gets a new file and brings back the same panel, with its slider still at 0.4.
    recordTake(2.5);
    EXPECT_NE(screen->recFilePath, firstTake);
    EXPECT_EQ(screen->footerImageView.get(), panel);
    EXPECT_EQ(screen->footerImageView->frame(), (Rect { 0, 3 * H / 4, W, H / 4 }));
    EXPECT_FALSE(screen->blockView->isHidden());
    EXPECT_EQ(screen->volumeSlider->value(), 0.4);
}

// The footer's first control goes home and must not look like the volume control beside the
// slider: its artwork is a house (symmetric left to right), the loudspeaker's is not.
TEST_F(RecorderTest, HomeControlIsDrawnAsAHouseNotALoudspeaker)
{
    open({ 375, 667 });
    writeScreenshot("recorder-footer-375x667.png");
    // The volume control's artwork is compared pixel by pixel with the loudspeaker image of the
    // same size.
    auto home = screen->volume->myImageView->image();
    auto loudspeaker = kit::Image::named("icon_volume");
    ASSERT_TRUE(home);
    ASSERT_TRUE(loudspeaker);
    ASSERT_EQ(home->pixelWidth(), loudspeaker->pixelWidth());
    ASSERT_EQ(home->pixelHeight(), loudspeaker->pixelHeight());
    const int width = home->pixelWidth(), height = home->pixelHeight();
    // differing counts pixels unlike the loudspeaker's, and inked counts pixels whose top byte,
    // read as alpha, exceeds 128. asymmetric counts pixels whose alpha differs by more than 64
    // from the pixel mirrored across the vertical centre.
    long differing = 0, asymmetric = 0, inked = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = home->pixelAt(x, y);
            differing += pixel != loudspeaker->pixelAt(x, y);
            inked += (pixel >> 24) > 128;
            uint32_t mirrored = home->pixelAt(width - 1 - x, y);
            asymmetric += std::abs(int(pixel >> 24) - int(mirrored >> 24)) > 64;
        }
    }
    // Over a tenth of the pixels must differ, over a quarter must be inked and under a hundredth
    // may break the mirror. For 64 by 64 that is 409, 1024 and 40 pixels.
    EXPECT_GT(differing, width * height / 10);
    EXPECT_GT(inked, width * height / 4);
    EXPECT_LT(asymmetric, width * height / 100);
}

namespace {

// The name of the audio route (none when it cannot be read) and whether a take overrides the
// output to the loudspeaker.
struct RouteCase {
    std::optional<std::string> route;
    bool loudspeaker;
};

void PrintTo(const RouteCase& c, std::ostream* out)
{
    *out << c.route.value_or("(unreadable)");
}

// Only the two headphone routes leave output alone. Any other name, and a route that cannot be
// read, send output to the loudspeaker.
const RouteCase routeCases[] = {
    { "Headphone", false },
    { "HeadsetInOut", false },
    { "Speaker", true },
    { "Bluetooth", true },
    { std::nullopt, true },
};

}

class RecorderRouteTest : public RecorderTest, public testing::WithParamInterface<RouteCase> { };

TEST_P(RecorderRouteTest, OutputGoesToTheLoudspeakerUnlessHeadphonesAreIn)
{
    const RouteCase& c = GetParam();
    open();
    // The route is set after open. isHeadphone is checked directly, then the tap that starts a
    // take must apply the override to match.
    device->setRouteName(c.route);
    EXPECT_EQ(screen->isHeadphone(), !c.loudspeaker);
    tapView(*screen->speak);
    EXPECT_EQ(kit::AudioSession::sharedInstance().isOutputOverriddenToSpeaker(), c.loudspeaker);
}

INSTANTIATE_TEST_SUITE_P(Routes, RecorderRouteTest, testing::ValuesIn(routeCases),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.route.value_or("Unreadable"); });

TEST_F(RecorderTest, TakePathsUseTheCalendarYear)
{
    struct Case {
        double time;
        const char* name;
    };
    // Names are built from year, month, day, hour, minute and second of the wall time in UTC.
    // Three cases sit where the week-based year differs from the calendar year, so using the
    // week-based year would misname them.
    const Case cases[] = {
        { startTime, "20241230120000.wav" }, // week-based year 2025
        { 1609459199, "20201231235959.wav" }, // week-based year 2020
        { 1609459200, "20210101000000.wav" }, // week-based year 2020
        { 1704067200, "20240101000000.wav" },
    };
    for (auto& c : cases)
        EXPECT_EQ(SoundReadViewController::takePathAt(c.time), home() + "/Library/Caches/Rec/" + c.name);
    // The folder is Rec under Library/Caches of the test home.
    EXPECT_EQ(SoundReadViewController::takeFolder(), home() + "/Library/Caches/Rec");
}

TEST_F(RecorderTest, EachTakeIsANewWavFileOfTheMicrophoneOnly)
{
    open();
    // Two seconds of ramp are queued before the take, so they are what the microphone yields
    // first.
    auto fed = feedRamp(22050 * 2);
    // recordTake taps with no clock advance, so the wall time read here names the take file.
    double takeStart = kit::wallTime();
    recordTake(2.5);
    std::string first = screen->recFilePath;
    EXPECT_EQ(first, SoundReadViewController::takePathAt(takeStart));

    auto wav = readWav(first);
    ASSERT_TRUE(wav.opened);
    // Takes are unsigned 8-bit stereo PCM at 22050 Hz, so bytes line up one to one with fed
    // samples. 2.5 s is 55125 frames, with 441 allowed either way.
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_NEAR(wav.frames, 2.5 * 22050, 22050 * 0.02);
    ASSERT_GE(wav.bytes.size(), fed.size());
    EXPECT_TRUE(std::equal(fed.begin(), fed.end(), wav.bytes.begin()));
    // The music played meanwhile is not in the take: after the fed samples, silence.
    EXPECT_TRUE(std::all_of(wav.bytes.begin() + static_cast<std::ptrdiff_t>(fed.size()), wav.bytes.end(), [](unsigned char b) { return b == 128; }));

    // 重录 closes the panel before the second take.
    tapView(*screen->replayButton);
    driver->settle();
    // A short ramp shifted by 77, so its bytes differ from the first take's.
    auto second = feedRamp(3000, 77);
    recordTake(2.2);
    ASSERT_NE(screen->recFilePath, first);
    auto secondWav = readWav(screen->recFilePath);
    ASSERT_GE(secondWav.bytes.size(), second.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), secondWav.bytes.begin()));
    // The second take leaves the first take's file byte for byte unchanged.
    EXPECT_EQ(readWav(first).bytes, wav.bytes);

    // Exactly two .wav files in the folder: one per take, none overwritten.
    size_t takes = 0;
    for (auto& entry : std::filesystem::directory_iterator(SoundReadViewController::takeFolder()))
        takes += entry.path().extension() == ".wav";
    EXPECT_EQ(takes, 2u);
}

namespace {

// The given corrections of one screen size: the start overlay's extra offset, and the review
// panel's volume slider, vertical hairlines, buttons and play button.
struct RecorderSizeCase {
    kit::Size size;
    // Added to the start overlay's y offset of H / 3.335.
    double overlayExtra;
    // Added to the volume slider's y.
    double volumeSliderDy;
    // Added to the height h - 92 of both vertical hairlines.
    double verticalLineDh;
    // Added to the y of the upload and redo buttons.
    double buttonsDy;
    // When true, the play button sits 7 points above the play slider's top instead of at H / 6.06
    // + 5.
    bool playButtonOnSlider;
};

void PrintTo(const RecorderSizeCase& c, std::ostream* out)
{
    *out << c.size.width << "x" << c.size.height;
}

// Only 320 by 480 puts the play button on the slider. 375 by 667 has no correction apart from the
// overlay's 40.
const RecorderSizeCase recorderSizeCases[] = {
    { { 320, 480 }, 10, -2, 10, -5, true },
    { { 320, 568 }, 20, 0, 10, -3, false },
    { { 375, 667 }, 40, 0, 0, 0, false },
    { { 414, 736 }, 40, 0, -10, 0, false },
};

}

class RecorderAtEverySize : public RecorderTest, public testing::WithParamInterface<RecorderSizeCase> { };

TEST_P(RecorderAtEverySize, ScreenAndReviewPanelFrames)
{
    const RecorderSizeCase& c = GetParam();
    double W = c.size.width, H = c.size.height;
    open(c.size);
    // The picture runs from y 20 to 49 points above the bottom. The table ends at H - 60 (64 + H -
    // 124), where the 60-point footer starts.
    EXPECT_EQ(screen->bgImageView->frame(), (Rect { 0, 20, W, H - 69 }));
    EXPECT_EQ(screen->tableView->frame(), (Rect { 0, 64, W, H - 124 }));
    // The article's two rows, white over the picture; the text row measured at 20 points.
    EXPECT_DOUBLE_EQ(screen->tableView->rectForRowAtIndexPath({ 0, 0 }).height(), 80);
    // The text row is as tall as the content measured in the 20-point system font at full width.
    EXPECT_DOUBLE_EQ(screen->tableView->rectForRowAtIndexPath({ 0, 1 }).height(),
        kit::TextLayout::measure(finallDic["content"].text(), kit::Font::systemFont(20), { W, 10000 }).height);
    auto titleRow = std::dynamic_pointer_cast<tamsola::ReadTableViewCell>(screen->tableView->cellForRowAtIndexPath({ 0, 0 }));
    auto textRow = std::dynamic_pointer_cast<tamsola::ReadContentTableViewCell>(screen->tableView->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_NE(titleRow, nullptr);
    ASSERT_NE(textRow, nullptr);
    EXPECT_TRUE(titleRow->isFinall);
    EXPECT_TRUE(textRow->isFinall);
    EXPECT_EQ(titleRow->titleLabel->text(), "静夜思");
    EXPECT_EQ(textRow->contentLabel->text(), finallDic["content"].text());
    EXPECT_EQ(textRow->contentView()->backgroundColor(), kit::Color::clear());
    EXPECT_EQ(titleRow->backgroundColor(), kit::Color::clear());
    EXPECT_EQ(screen->footer->frame(), (Rect { 0, H - 60, W, 60 }));
    // The footer splits into thirds, volume, speak and music; at a width of 375 each is 125 wide.
    EXPECT_EQ(screen->volume->frame(), (Rect { 0, 0, W / 3, 60 }));
    EXPECT_EQ(screen->speak->frame(), (Rect { W / 3, 0, W / 3, 60 }));
    EXPECT_EQ(screen->music->frame(), (Rect { 2 * W / 3, 0, W / 3, 60 }));

    tapView(*screen->speak);
    auto hud = kit::ProgressHUD::hudForView(*screen->view());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode(), kit::ProgressHUD::Mode::Text);
    EXPECT_EQ(hud->labelText(), "开始录音");
    EXPECT_EQ(hud->margin(), 8);
    // The offset is H / 3.335 in float plus the per-size extra: about 200 + 40 for a height of
    // 667.
    EXPECT_EQ(hud->yOffset(), H / f32(3.335) + c.overlayExtra);
    // 2.1 s passes the overlay, so the next tap ends the take and brings up the panel.
    driver->advance(2.1);
    tapView(*screen->speak);
    driver->settle();

    auto frame = [](const auto& v) { return v->frame(); };
    double h = H / 4;
    // Divisors wrapped in f32 are rounded to float before dividing, while the others stay double.
    // These exact comparisons depend on which is which.
    double playSliderY = H / f32(5.7) + 5;
    EXPECT_EQ(screen->footerImageView->frame(), (Rect { 0, 3 * H / 4, W, h }));
    EXPECT_EQ(frame(screen->volumeImageView), (Rect { W / 15, H / f32(16.675), W / f32(23.43), H / f32(41.68) }));
    EXPECT_EQ(frame(screen->volumeSlider), (Rect { W / f32(5.35) - 15, H / f32(16.675) - 2 + c.volumeSliderDy, W / 3, 20 }));
    EXPECT_EQ(frame(screen->uploadButton), (Rect { W / f32(1.82) + 15, H / 66.7 + 5 + c.buttonsDy, W / 4.6875, H / f32(8.33) }));
    EXPECT_EQ(frame(screen->replayButton), (Rect { W / f32(1.31), H / f32(66.7) + 5 + c.buttonsDy, W / f32(4.68), H / f32(8.33) }));
    EXPECT_EQ(frame(screen->playButton), (Rect { W / 18.75, c.playButtonOnSlider ? playSliderY - 7 : H / f32(6.06) + 5, 32, 32 }));
    EXPECT_EQ(frame(screen->playSlider), (Rect { W / f32(5.43), playSliderY, W / 1.5, 20 }));
    // Two horizontal hairlines, black then white, lie 0.5 apart about 10 below the panel's middle:
    // y 92.875 and 93.375 when h is 166.75. Two vertical ones sit at (W - 1) / 1.8, 0.5 apart,
    // with height h - 92 plus the per-size correction.
    EXPECT_EQ(frame(screen->hairlines[0]), (Rect { 10, h / 2 - 0.5 + 10, W - 20, 0.5 }));
    EXPECT_EQ(frame(screen->hairlines[1]), (Rect { 10, h / 2 + 10, W - 20, 0.5 }));
    EXPECT_EQ(frame(screen->hairlines[2]), (Rect { (W - 1) / 1.8, 10, 0.5, h - 92 + c.verticalLineDh }));
    EXPECT_EQ(frame(screen->hairlines[3]), (Rect { (W - 1) / 1.8 + 0.5, 10, 0.5, h - 92 + c.verticalLineDh }));
    EXPECT_EQ(screen->hairlines[0]->backgroundColor(), kit::Color::black());
    EXPECT_EQ(screen->hairlines[1]->backgroundColor(), kit::Color::white());
    EXPECT_EQ(screen->uploadButton->myLabel->text(), "上传");
    EXPECT_EQ(screen->replayButton->myLabel->text(), "重录");
    // A new panel's volume slider starts at full volume.
    EXPECT_EQ(screen->volumeSlider->value(), 1);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, RecorderAtEverySize, testing::ValuesIn(recorderSizeCases),
    [](const testing::TestParamInfo<RecorderSizeCase>& info) { return std::to_string(int(info.param.size.width)) + "x" + std::to_string(int(info.param.size.height)); });

TEST_F(RecorderTest, PlaybackFollowsTheTakeOnTheManualClock)
{
    open();
    recordTake(3.0);
    // Playing switches the session to Playback and plays the take at full volume, with the stop
    // artwork on the button.
    tapView(*screen->playButton);
    EXPECT_TRUE(screen->isplay);
    EXPECT_EQ(screen->playButton->backgroundImage(), kit::Image::named("icon_stop"));
    EXPECT_EQ(kit::AudioSession::sharedInstance().category(), Category::Playback);
    ASSERT_NE(screen->audio, nullptr);
    EXPECT_EQ(screen->audio->path(), screen->recFilePath);
    EXPECT_EQ(screen->audio->volume(), 1.0f);
    EXPECT_TRUE(screen->audio->isPlaying());

    // After 0.5 s the progress timer is running, and the slider's maximum is the take's length,
    // about 3 s.
    driver->advance(0.5);
    double duration = screen->audio->duration();
    EXPECT_NEAR(duration, 3.0, 0.05);
    EXPECT_TRUE(screen->istimer);
    EXPECT_EQ(screen->playSlider->maximumValue(), duration);
    EXPECT_NEAR(screen->playSlider->value(), 0.5, 0.06);

    // Each slider is set and ValueChanged is sent by hand, as a drag would. The volume then
    // reaches the player, and the play slider seeks to 2 s.
    screen->volumeSlider->setValue(0.3);
    screen->volumeSlider->sendActionsForControlEvents(kit::ControlEvent::ValueChanged);
    EXPECT_FLOAT_EQ(screen->audio->volume(), 0.3f);
    screen->playSlider->setValue(2.0);
    screen->playSlider->sendActionsForControlEvents(kit::ControlEvent::ValueChanged);
    EXPECT_NEAR(screen->audio->currentTime(), 2.0, 0.01);

    tapView(*screen->playButton);
    EXPECT_FALSE(screen->isplay);
    EXPECT_FALSE(screen->audio->isPlaying());
    EXPECT_EQ(screen->playButton->backgroundImage(), kit::Image::named("icon_start"));

    // Play again: a new player from the beginning at full volume, whatever the slider shows.
    ASSERT_TRUE(screen->timer.isActive());
    // Counts the scheduled timers before replaying, to show that replay reuses the running timer.
    size_t timers = kit::RunLoop::main().scheduledTimers();
    tapView(*screen->playButton);
    EXPECT_NEAR(screen->audio->currentTime(), 0, 0.01);
    EXPECT_EQ(screen->audio->volume(), 1.0f);
    EXPECT_EQ(screen->volumeSlider->value(), 0.3);
    EXPECT_TRUE(screen->timer.isActive());
    EXPECT_EQ(kit::RunLoop::main().scheduledTimers(), timers) << "the progress timer runs on, no second one";

    // Playing past the end clears isplay, returns the slider to 0 and restores the start artwork.
    driver->advance(duration + 0.1);
    EXPECT_FALSE(screen->isplay);
    EXPECT_EQ(screen->playSlider->value(), 0);
    EXPECT_EQ(screen->playButton->backgroundImage(), kit::Image::named("icon_start"));

    // Popping the screen must stop the progress timer.
    navigation->popViewController(kit::Animated::No);
    EXPECT_FALSE(screen->timer.isActive());
}

TEST_F(RecorderTest, MissingMusicStillLeadsToReview)
{
    // Without the music file there is no background player, yet the take still runs and the panel
    // comes up.
    std::filesystem::remove(musicPath);
    open();
    tapView(*screen->speak);
    EXPECT_EQ(screen->bgAudio, nullptr);
    EXPECT_TRUE(screen->recFlag);
    driver->advance(2.1);
    tapView(*screen->speak);
    driver->settle();
    ASSERT_NE(screen->footerImageView, nullptr);
    EXPECT_FALSE(screen->blockView->isHidden());
    // The take is written to disk even without music.
    EXPECT_TRUE(std::filesystem::exists(screen->recFilePath));

    // A take gone from the folder: playing finds no file, and the control still toggles.
    std::filesystem::remove(screen->recFilePath);
    tapView(*screen->playButton);
    EXPECT_EQ(screen->audio, nullptr);
    EXPECT_EQ(screen->playButton->backgroundImage(), kit::Image::named("icon_stop"));
    tapView(*screen->playButton);
    EXPECT_EQ(screen->playButton->backgroundImage(), kit::Image::named("icon_start"));
}

// A take whose file cannot be made: the student is told, nothing is recorded, the music stops
// and the screen stays ready; once the cause has gone, the next tap records.
struct UnrecordableTake {
    const char* name;
    // Puts something in the take's way before the tap; the path it made, for the cleanup.
    std::string (*block)(const std::string& home, const std::string& takePath);
    // Text that must appear in at least one log line.
    const char* logged;
};

class TakeCannotStartTest : public RecorderTest,
                            public testing::WithParamInterface<UnrecordableTake> {
};

// Two causes: a plain file named Rec where the take folder must be made, and a folder at the exact
// path of the take file.
INSTANTIATE_TEST_SUITE_P(Causes, TakeCannotStartTest,
    testing::Values(
        UnrecordableTake { "FileWhereTheTakeFolderShouldBe",
            [](const std::string& home, const std::string&) {
                std::filesystem::create_directories(home + "/Library/Caches");
                std::string folder = home + "/Library/Caches/Rec";
                // The temporary stream creates the file, writes one byte and closes at the end of
                // the statement.
                std::ofstream(folder) << "x";
                return folder;
            },
            "创建录音文件夹失败" },
        UnrecordableTake { "FolderWhereTheTakeFileShouldBe",
            [](const std::string&, const std::string& takePath) {
                std::filesystem::create_directories(takePath);
                return takePath;
            },
            "录音文件无法创建" }),
    [](const testing::TestParamInfo<UnrecordableTake>& info) { return std::string(info.param.name); });

TEST_P(TakeCannotStartTest, TheStudentIsToldAndTheScreenStaysReady)
{
    open();
    // The path comes from the wall time now. The tap follows with no clock advance, so the screen
    // tries the same path.
    std::string blocked = GetParam().block(home(), SoundReadViewController::takePathAt(kit::wallTime()));
    tapView(*screen->speak);
    writeScreenshot(std::string("recorder-take-failed-") + GetParam().name + "-375x667.png");

    EXPECT_EQ(visibleAlertText(), std::string("提示|") + SoundReadViewController::takeFileFailedMessage + "|确定");
    auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.find(GetParam().logged) != std::string::npos; }))
        << GetParam().logged;
    // The screen stays ready: not recording, microphone artwork, no overlay, music created but
    // stopped and no take path.
    EXPECT_FALSE(screen->recFlag);
    EXPECT_TRUE(shows(*screen->speak->myImageView, "icon_microphone_2"));
    EXPECT_FALSE(driver->expect("开始录音"));
    ASSERT_NE(screen->bgAudio, nullptr);
    EXPECT_FALSE(screen->bgAudio->isPlaying());
    EXPECT_TRUE(screen->recFilePath.empty());
    tapAlertButton("确定");
    EXPECT_EQ(screen->footerImageView, nullptr);

    // With the blocker removed, a normal take succeeds. The extra second also moves the new take
    // to a different file name.
    std::filesystem::remove_all(blocked);
    driver->advance(1);
    feedRamp(22050 * 2);
    recordTake(2.5);
    EXPECT_EQ(visibleAlertText(), "");
    ASSERT_NE(screen->footerImageView, nullptr);
    EXPECT_TRUE(readWav(screen->recFilePath).opened);
}

namespace {

enum class AlertControl {
    None,
    Volume,
    Music,
};

// The control tapped (none: the consent prompt of a new screen), the alert it shows, the button
// tapped and whether the screen then goes home.
struct AlertCase {
    const char* name;
    AlertControl control;
    std::string alert;
    const char* button;
    bool home;
};

void PrintTo(const AlertCase& c, std::ostream* out)
{
    *out << c.name;
}

// Disagreeing with the consent goes home, as 是 does on the home prompt. 否 and the music-name
// notice leave the screen in place, and Spring comes from finallDic's musicName.
const AlertCase alertCases[] = {
    { "disagree", AlertControl::None, "提示|您的录音可能会被收集并显示到排行榜, 对此您是否同意|同意|不同意", "不同意", true },
    { "home yes", AlertControl::Volume, "提示|是否返回主页|是|否", "是", true },
    { "home no", AlertControl::Volume, "提示|是否返回主页|是|否", "否", false },
    { "music", AlertControl::Music, "提示|音乐名称:Spring|确定", "确定", false },
};

}

class RecorderAlertTest : public RecorderTest, public testing::WithParamInterface<AlertCase> { };

TEST_P(RecorderAlertTest, AlertsOfTheFooterAndTheConsent)
{
    const AlertCase& c = GetParam();
    // Only the consent case opens without agreeing, so its prompt is the alert under test.
    open({ 375, 667 }, c.control != AlertControl::None);
    if (c.control != AlertControl::None)
        tapView(c.control == AlertControl::Volume ? static_cast<kit::View&>(*screen->volume) : *screen->music);
    EXPECT_EQ(visibleAlertText(), c.alert);
    tapAlertButton(c.button);
    EXPECT_EQ(isHome(), c.home);
    // Every button closes its alert.
    EXPECT_EQ(visibleAlertText(), "");
}

INSTANTIATE_TEST_SUITE_P(Alerts, RecorderAlertTest, testing::ValuesIn(alertCases),
    [](const testing::TestParamInfo<AlertCase>& info) { return tamsola::test::paramName(info.param.name); });
