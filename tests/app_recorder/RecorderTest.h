#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/testing/Driver.h"
#include "support/AppFixture.h"

namespace kit {
class NavigationController;
class NullAudioDevice;
class View;
class ViewController;
class Window;
}
namespace tamsola {
class SoundReadViewController;
}

// The recording screen as the mode picker leaves it: pushed over a sign-in stand-in (index 0)
// and a home stand-in (index 1), with the flow dictionaries of a full reading against the
// stand-in server, a background-music WAV on disk, the null audio device (tests feed what the
// microphone hears) and the wall clock following the manual clock from 2024-12-30 12:00:00 UTC.
class RecorderTest : public AppFixture {
protected:
    static constexpr double startTime = 1735560000; // 2024-12-30 12:00:00 UTC, week-based year 2025

    void SetUp() override;
    void TearDown() override;

    // Opens the screen on a screen of the given size; agrees to the consent prompt unless told.
    void open(kit::Size screen = { 375, 667 }, bool agree = true);
    // One take of `seconds` (at least the start overlay's 2 s): tap the speak control, let time
    // pass, tap it again and let the panel slide in.
    void recordTake(double seconds);
    // Feeds the microphone `frames` stereo frames whose bytes (as written to 8-bit WAV) are a
    // ramp starting at `shift`; returns the bytes.
    std::vector<unsigned char> feedRamp(int frames, int shift = 0);

    void tapView(const kit::View&);
    void tapAlertButton(const std::string& title);
    bool isHome() const;
    kit::Rect frameInWindow(const kit::View&) const;
    void writeScreenshot(const std::string& name);

    std::unique_ptr<kit::Driver> driver;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::NavigationController> navigation;
    std::shared_ptr<kit::ViewController> homeStandIn;
    std::shared_ptr<tamsola::SoundReadViewController> screen;
    std::shared_ptr<kit::NullAudioDevice> device;
    std::string musicPath;
    kit::Value finallDic;
    kit::Value uploadDic;
    kit::Size screenSize { 375, 667 };
};

// The raw 8-bit sample bytes and format of a WAV file, read back with libsndfile.
struct WavFile {
    bool opened { false };
    int format { 0 };
    int sampleRate { 0 };
    int channels { 0 };
    long long frames { 0 };
    std::vector<unsigned char> bytes;
};
WavFile readWav(const std::string& path);
