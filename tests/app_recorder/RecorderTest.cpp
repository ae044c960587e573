/*
 * Implements the recording-screen fixture. SetUp writes a background-music WAV under the test home
 * and fills the two flow dictionaries. open() builds the window and navigation stack inside the
 * driver's launch block, ties the wall clock to the driver's manual clock and installs the null
 * audio device, in that order, before launching. The helpers tap, record takes, feed microphone
 * samples and read takes back as raw bytes with libsndfile. TearDown settles pending work,
 * releases the views and controllers, then unhooks the shared device and the wall time source
 * before the base teardown.
 */
#include "RecorderTest.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sndfile.h>

#include "kit/core/DateFormat.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/net/NetworkActivity.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "studio/SoundReadViewController.h"
#include "support/TouchView.h"

namespace {

// Runs once during static initialisation. The 0 passed to setenv keeps an existing
// FONTCONFIG_FILE, while TZ is overwritten with UTC and applied by tzset, so times format the same
// on every machine.
const bool environmentPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// Three seconds of a quiet stereo tone as the background music.
void writeMusic(const std::string& path)
{
    SF_INFO info {};
    info.samplerate = 22050;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // The buffer holds 22050 frames per second for three seconds, two samples per frame. Since i /
    // 2 is the frame index, the sign flips every 25 frames: a square wave of 22050 / 50 = 441 Hz
    // at amplitude 0.1.
    std::vector<float> samples(22050 * 3 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 2 % 50 < 25) ? 0.1f : -0.1f;
    sf_writef_float(file, samples.data(), 22050 * 3);
    sf_close(file);
}

}

// Reads the sample data undecoded with sf_read_raw into a buffer of frames times channels bytes,
// which is one byte per sample for 8-bit files. The buffer is cut to the count actually read, and
// a file that cannot be opened returns opened false with every other field zero.
WavFile readWav(const std::string& path)
{
    WavFile wav;
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wav;
    wav.opened = true;
    wav.format = info.format;
    wav.sampleRate = info.samplerate;
    wav.channels = info.channels;
    wav.frames = info.frames;
    wav.bytes.resize(static_cast<size_t>(info.frames * info.channels));
    sf_count_t n = sf_read_raw(file, wav.bytes.data(), static_cast<sf_count_t>(wav.bytes.size()));
    wav.bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    sf_close(file);
    return wav;
}

void RecorderTest::SetUp()
{
    AppFixture::SetUp();
    (void)environmentPinned;
    // Resets the shared session so the category and speaker-override checks see no state left from
    // an earlier test.
    kit::AudioSession::sharedInstance().reset();

    // The music lives in Library/Caches, the same folder that holds the Rec folder for takes.
    musicPath = home() + "/Library/Caches/Spring.wav";
    std::filesystem::create_directories(home() + "/Library/Caches");
    writeMusic(musicPath);

    finallDic = kit::Value::dictionary();
    finallDic.set("title", "静夜思");
    finallDic.set("name", "李白");
    finallDic.set("content", "床前明月光，疑是地上霜。举头望明月，低头思故乡。");
    finallDic.set("count", 326);
    finallDic.set("musicName", "Spring");
    finallDic.set("img_url", serverUrl() + "/uploads/photos/photo-1.png");

    uploadDic = kit::Value::dictionary();
    uploadDic.set("student_id", 4);
    uploadDic.set("article_id", 1);
    uploadDic.set("music_id", 2);
    uploadDic.set("background_img_id", 1);
    uploadDic.set("reading_role_id", 3);
}

void RecorderTest::TearDown()
{
    // Settling first lets in-flight work finish before the screen, the navigation stack and the
    // window are released.
    if (driver)
        driver->settle();
    screen.reset();
    homeStandIn.reset();
    navigation.reset();
    window.reset();
    driver.reset();
    kit::AlertView::removeAll();
    // The shared device pointer is cleared before the fixture's own reference is dropped.
    kit::AudioDevice::setShared(nullptr);
    device.reset();
    kit::setWallTimeSource(nullptr);
    AppFixture::TearDown();
}

void RecorderTest::open(kit::Size size, bool agree)
{
    screenSize = size;
    // At launch this builds a root controller at index 0, homeStandIn at index 1 and the recording
    // screen on top. isHome() therefore means the screen has popped back to exactly those two.
    driver = std::make_unique<kit::Driver>([this] {
        window = kit::make<kit::Window>(kit::Screen::main().bounds());
        window->setBackgroundColor(kit::Color::white());
        navigation = kit::make<kit::NavigationController>(kit::make<kit::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        homeStandIn = kit::make<kit::ViewController>();
        navigation->pushViewController(homeStandIn, kit::Animated::No);
        screen = kit::make<tamsola::SoundReadViewController>();
        screen->setMusicPath(musicPath);
        screen->setFinallDic(finallDic);
        screen->setUploadDic(uploadDic);
        navigation->pushViewController(screen, kit::Animated::No);
    });
    driver->setScreenSize(size);
    // settle() waits until no network request is in flight.
    driver->setSettledPredicate([] { return kit::net::inFlight() == 0; });
    driver->setRealTimeout(20);
    auto clock = driver->clock();
    // Wall time is startTime plus the manual clock's time elapsed since open. For example,
    // advance(2.5) moves the next take's file name on by 2.5 seconds.
    kit::setWallTimeSource([clock, origin = clock->now()] { return startTime + clock->now() - origin; });
    device = std::make_shared<kit::NullAudioDevice>();
    kit::AudioDevice::setShared(device);
    driver->launch();
    driver->settle();
    // With agree false the consent prompt stays up for the test to inspect.
    if (agree)
        tapAlertButton("同意");
}

void RecorderTest::recordTake(double seconds)
{
    tapView(*screen->speak);
    driver->advance(seconds);
    tapView(*screen->speak);
    driver->settle();
}

std::vector<unsigned char> RecorderTest::feedRamp(int frames, int shift)
{
    std::vector<unsigned char> bytes;
    std::vector<float> samples;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            // The left byte counts up from shift and the right byte counts down, both mod 256.
            // Frame 0 with shift 77 gives 77 and 178. Each byte b is fed as (b - 128) / 128.
            auto b = static_cast<unsigned char>(c == 0 ? (f + shift) % 256 : 255 - (f + shift) % 256);
            bytes.push_back(b);
            samples.push_back(static_cast<float>(b - 128) / 128.0f);
        }
    }
    device->feedCapture(samples);
    return bytes;
}

void RecorderTest::tapView(const kit::View& view)
{
    driver->tapView(view);
}

void RecorderTest::tapAlertButton(const std::string& title)
{
    auto alert = kit::AlertView::visibleAlert();
    // Fails with the screen description if no alert is up or no button has that title, and settles
    // after the tap.
    ASSERT_NE(alert, nullptr) << "no alert for " << title;
    std::string error;
    ASSERT_TRUE(driver->tap(title, &error)) << error << "\n"
                                            << driver->screenDescription();
    driver->settle();
}

bool RecorderTest::isHome() const
{
    // True only when the stack holds exactly the root controller and homeStandIn, with homeStandIn
    // on top.
    return navigation->viewControllers().size() == 2 && navigation->topViewController() == homeStandIn;
}

kit::Rect RecorderTest::frameInWindow(const kit::View& view) const
{
    // Converts the view's own origin to window coordinates and keeps its size.
    return { view.convertToWindow(view.bounds().origin), view.bounds().size };
}

void RecorderTest::writeScreenshot(const std::string& name)
{
    // Screenshots are written only when TAMSOLA_SCREENSHOTS names a folder; otherwise the call
    // does nothing.
    if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
        std::filesystem::create_directories(folder);
        driver->screenshot(std::string(folder) + "/" + name);
    }
}
