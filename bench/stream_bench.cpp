// A streamed recording: an 8 MB WAV in the recordings' own format (22050 Hz, 8-bit, stereo)
// served at 1 MB/s by a throttled loopback server, played by kit::StreamPlayer on the null
// audio device and the system clock. In one run it measures the time from play() to the first
// frame of the recording that the device pulls, and the time until the whole file has arrived
// (goals: first audio at most 300 ms, at most 0.05 of the whole fetch). The benchmark's own
// time is the first-audio time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/media/StreamPlayer.h"
#include "kit/net/NetworkActivity.h"
#include "tests/support/LoopbackServer.h"

namespace {

constexpr size_t fileBytes = 8u << 20;
constexpr double bytesPerSecond = 1u << 20;

// A sawtooth that never crosses the silent middle value, so every frame of it is audible.
std::string takeWav()
{
    auto put = [](std::string& s, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t dataSize = fileBytes - 44;
    std::string wav = "RIFF";
    put(wav, 36 + dataSize, 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 2, 2);
    put(wav, 22050, 4);
    put(wav, 22050 * 2, 4);
    put(wav, 2, 2);
    put(wav, 8, 2);
    wav += "data";
    put(wav, dataSize, 4);
    for (uint32_t i = 0; i < dataSize; ++i)
        wav.push_back(static_cast<char>(140 + (i / 2) % 100));
    return wav;
}

void BM_StreamFirstAudio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto& loop = kit::RunLoop::main();
    loop.adoptCurrentThread();
    loop.setClock(nullptr);
    auto device = std::make_shared<kit::NullAudioDevice>();
    kit::AudioDevice::setShared(device);
    test_support::LoopbackServer server;
    server.set("/take.wav", { .body = takeWav(), .bytesPerSecond = bytesPerSecond });

    double firstAudio = 0;
    double wholeFile = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bool heard = false;
        device->setPlaybackObserver([&](float* interleaved, size_t frames) {
            for (size_t i = 0; i < 2 * frames && !heard; ++i) {
                if (interleaved[i] != 0.0f) {
                    heard = true;
                    firstAudio = std::chrono::duration<double>(Clock::now() - start).count();
                }
            }
        });
        kit::StreamPlayer player(server.url("/take.wav"));
        player.play();
        auto deadline = start + std::chrono::seconds(60);
        while (!heard && player.status() != kit::StreamPlayer::Status::Failed && Clock::now() < deadline)
            loop.runOnce(0.002);
        while (kit::net::inFlight() > 0 && Clock::now() < deadline)
            loop.runOnce(0.01);
        wholeFile = std::chrono::duration<double>(Clock::now() - start).count();
        if (!heard || player.status() != kit::StreamPlayer::Status::ReadyToPlay || kit::net::inFlight() > 0) {
            state.SkipWithError(("the stream did not play: " + player.error()).c_str());
            break;
        }
        state.SetIterationTime(firstAudio);
        device->setPlaybackObserver(nullptr);
    }
    state.counters["first_audio_ms"] = firstAudio * 1000;
    state.counters["whole_file_ms"] = wholeFile * 1000;
    state.counters["ratio"] = wholeFile > 0 ? firstAudio / wholeFile : 0;
    kit::AudioDevice::setShared(nullptr);
}

}

// One run fetches the whole file (about 8 s at 1 MB/s).
BENCHMARK(BM_StreamFirstAudio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
