/*
 * Generates deterministic sample media: cairo pictures saved as PNG or JPEG, a synthesized mono
 * tune and stereo voice-like take, and a silent AMR file. Every random choice comes from a
 * Sequence seeded by the caller, so the same seed and size give the same content on each run.
 * Sound goes through writeSound, which writes WAV with libsndfile or, for .mp3, a temporary WAV
 * that the lame program encodes; canEncodeMp3 checks beforehand whether lame is on PATH. Each
 * writer creates parent directories and throws std::runtime_error when a file cannot be opened.
 */
#include "server/MediaFactory.h"

#include <cairo.h>
#include <jpeglib.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace standin {

namespace fs = std::filesystem;

namespace {

// Frames per second of every generated sound; 2 s is 44100 frames.
constexpr int sampleRate = 22050;

// A small deterministic generator, so every start draws the same sample media.
class Sequence {
public:
    explicit Sequence(uint32_t seed)
        : m_state(seed * 2654435761u + 12345u)
    {
    }
    // Advances a linear congruential state and returns its upper 24 bits.
    uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    double unit() { return double(next() % 10000) / 10000.0; }

private:
    uint32_t m_state;
};

struct Rgb {
    double r, g, b;
};

Rgb colourFor(Sequence& sequence)
{
    static const Rgb palette[] = { { 0.42, 0.62, 0.12 }, { 0.93, 0.41, 0.25 }, { 0.02, 0.16, 0.47 },
        { 0.01, 0.46, 0.66 }, { 0.56, 0.76, 0.18 }, { 0.98, 0.78, 0.30 }, { 0.60, 0.35, 0.71 },
        { 0.20, 0.60, 0.86 }, { 0.95, 0.61, 0.73 }, { 0.18, 0.55, 0.34 } };
    // Uses one draw per colour, so the order of calls decides every later value.
    return palette[sequence.next() % std::size(palette)];
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface drawPicture(int width, int height, uint32_t seed)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    Sequence sequence(seed);
    Rgb from = colourFor(sequence), to = colourFor(sequence);
    // A diagonal gradient between two palette colours, then six circles at 35% opacity with radii
    // of 8% to 28% of the shorter side.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, to.r, to.g, to.b);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    for (int i = 0; i < 6; ++i) {
        Rgb c = colourFor(sequence);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
        cairo_arc(cr, sequence.unit() * width, sequence.unit() * height,
            (0.08 + 0.2 * sequence.unit()) * std::min(width, height), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

void writeJpeg(const fs::path& file, cairo_surface_t* surface)
{
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        // Rows are addressed by cairo's stride, which may exceed width * 4; each RGB24 pixel is a
        // native 32-bit word with red in bits 16-23, green in 8-15 and blue in 0-7, repacked here
        // as three bytes for libjpeg.
        auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>(pixels[x] >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(pixels[x]);
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

void writeWav(const fs::path& file, const std::vector<float>& frames, int channels, int format)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sound)
        throw std::runtime_error("cannot write " + file.string() + ": " + sf_strerror(nullptr));
    // Samples are interleaved, so 88200 stereo samples are 44100 frames.
    sf_writef_float(sound, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    sf_close(sound);
}

bool runLame(const fs::path& wav, const fs::path& mp3)
{
    std::string program = "lame", quiet = "--quiet", rateFlag = "-b", rate = "64";
    std::string in = wav.string(), out = mp3.string();
    // Arguments reach lame as separate strings without a shell, so spaces in paths need no
    // quoting; output is 64 kbit/s.
    char* argv[] = { program.data(), quiet.data(), rateFlag.data(), rate.data(), in.data(), out.data(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, "lame", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // Only a normal exit with status 0 succeeds; a failed spawn, a failed wait or a signal count
    // as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void writeSound(const fs::path& file, const std::vector<float>& frames, int channels, int format)
{
    fs::create_directories(file.parent_path());
    // Other extensions get a WAV in the requested format; an .mp3 goes through "<name>.tmp.wav" in
    // 16-bit PCM whatever format was asked for.
    if (file.extension() != ".mp3") {
        writeWav(file, frames, channels, format);
        return;
    }
    fs::path wav = file;
    wav += ".tmp.wav";
    writeWav(wav, frames, channels, SF_FORMAT_PCM_16);
    bool encoded = runLame(wav, file);
    if (encoded) {
        fs::remove(wav);
        return;
    }
    // Without an encoder the WAV bytes stand in; readers that sniff the content still play it.
    fs::rename(wav, file);
}

}

void MediaFactory::writePicture(const fs::path& file, int width, int height, uint32_t seed)
{
    fs::create_directories(file.parent_path());
    Surface surface = drawPicture(width, height, seed);
    auto extension = file.extension();
    // Only lowercase .jpg and .jpeg give JPEG; every other extension is written as PNG.
    if (extension == ".jpg" || extension == ".jpeg") {
        writeJpeg(file, surface.get());
        return;
    }
    if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
}

void MediaFactory::writeTune(const fs::path& file, uint32_t seed, double seconds)
{
    static const double scale[] = { 261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.25, 783.99, 880.00 };
    Sequence sequence(seed);
    // Notes last 0.25 s plus 0.05 s per step of seed % 4: seed 6 gives 0.35 s, truncated to 7717
    // frames; the last note is cut at the total.
    const double noteSeconds = 0.25 + 0.05 * (seed % 4);
    const size_t total = static_cast<size_t>(seconds * sampleRate);
    const size_t noteFrames = static_cast<size_t>(noteSeconds * sampleRate);
    std::vector<float> frames(total);
    double melody = 0, harmony = 0;
    for (size_t start = 0; start < total; start += noteFrames) {
        melody = scale[sequence.next() % std::size(scale)];
        harmony = melody * 1.5;
        for (size_t i = 0; i < noteFrames && start + i < total; ++i) {
            double t = double(i) / sampleRate;
            // t restarts at each note, giving a 20 ms linear attack then exponential decay; peaks
            // stay within 0.45 + 0.15 = 0.6, inside float's [-1, 1].
            double envelope = std::min(1.0, t / 0.02) * std::exp(-3.0 * t);
            double value = 0.45 * std::sin(2 * M_PI * melody * t) + 0.15 * std::sin(2 * M_PI * harmony * t);
            frames[start + i] = static_cast<float>(value * envelope);
        }
    }
    writeSound(file, frames, 1, SF_FORMAT_PCM_16);
}

void MediaFactory::writeTake(const fs::path& file, uint32_t seed, double seconds)
{
    Sequence sequence(seed);
    // The only draw from the sequence: a base pitch from 140 to about 220 Hz.
    const double pitch = 140 + 80 * sequence.unit();
    const size_t total = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> frames(total * 2);
    for (size_t i = 0; i < total; ++i) {
        double t = double(i) / sampleRate;
        // Pitch wobbles 5% at 5 Hz, loudness swells between 0 and 1 at 3.5 Hz; harmonics weighted
        // 1/n sum to at most about 2.28, so samples stay under 0.69 after the 0.3 factor.
        double f = pitch * (1 + 0.05 * std::sin(2 * M_PI * 5 * t));
        double syllables = 0.5 + 0.5 * std::sin(2 * M_PI * 3.5 * t);
        double voice = 0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            voice += std::sin(2 * M_PI * f * harmonic * t) / harmonic;
        auto value = static_cast<float>(0.3 * voice * syllables);
        frames[i * 2] = value;
        frames[i * 2 + 1] = value;
    }
    // Both channels carry the same sample; a non-mp3 target is unsigned 8-bit WAV.
    writeSound(file, frames, 2, SF_FORMAT_PCM_U8);
}

void MediaFactory::writeSilentAmr(const fs::path& file, double seconds)
{
    fs::create_directories(file.parent_path());
    // "#!AMR\n", then one frame per 20 ms; a frame header of type 15 (no data) carries no bytes.
    std::string bytes = "#!AMR\n";
    // The count truncates: 2 s gives 100 bytes after the 6-byte header, 0.03 s only 1.
    bytes.append(static_cast<size_t>(seconds * 50), '\x7C');
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed even after a short write, and either failure throws.
    if (std::fclose(out) != 0 || !written)
        throw std::runtime_error("cannot write " + file.string());
}

bool MediaFactory::canEncodeMp3()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / "lame";
        // True as soon as any PATH directory holds an executable named lame, searched in order;
        // with PATH unset only /usr/bin and /bin are tried.
        if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}
