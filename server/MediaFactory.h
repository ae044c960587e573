#pragma once

#include <cstdint>
#include <filesystem>

namespace standin {

// Draws and composes the sample media: gradient pictures (PNG or JPEG), short tunes and
// voice-like takes (WAV, and MP3 through the `lame` encoder when it is installed).
// Output is deterministic for a given seed.
class MediaFactory {
public:
    static void writePicture(const std::filesystem::path& file, int width, int height, uint32_t seed);
    // A pentatonic tune, mono 16-bit at 22050 Hz; ".mp3" files are encoded with lame.
    static void writeTune(const std::filesystem::path& file, uint32_t seed, double seconds);
    // A take as the application records it: RIFF WAV, 22050 Hz, 8-bit unsigned, 2 channels.
    static void writeTake(const std::filesystem::path& file, uint32_t seed, double seconds);
    // An AMR-NB file of no-data frames (silence), as a phone that records AMR would keep it.
    static void writeSilentAmr(const std::filesystem::path& file, double seconds);
    static bool canEncodeMp3();
};

}
