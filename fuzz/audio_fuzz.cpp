// Sound files come from the server: music downloaded to disk and read back, and recordings
// streamed while they arrive. WAV and MP3 bytes of any kind, streamed in any split into pieces,
// with any announced length and a seek along the way, decode or fail: no crash, no more frames
// than asked for, and a format once prepared.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/media/SoundFile.h"
#include "kit/media/StreamDecoder.h"

namespace {

namespace fs = std::filesystem;

// Set once per process in LLVMFuzzerInitialize; every input overwrites this one file before it is
// read back as a sound file.
fs::path soundPath;

// Decodes what the bytes so far allow, a bounded amount per call.
void decodeSome(kit::StreamDecoder& decoder, std::vector<float>& buffer)
{
    // Only a prepared decoder reaches here, so a non-positive channel count or sample rate counts
    // as a failure; the channel count is also divided by on the next line.
    if (decoder.channels() <= 0 || decoder.sampleRate() <= 0)
        std::abort();
    // Asks for about 4096 samples per call: 2 channels give 2048 frames and a 4096-float buffer,
    // and more than 4096 channels still give 1 frame.
    size_t frames = std::max<size_t>(1, 4096 / static_cast<size_t>(decoder.channels()));
    buffer.resize(frames * static_cast<size_t>(decoder.channels()));
    // At most 64 calls, so a decoder that keeps producing frames cannot stall one input; a call
    // that gives 0 frames ends the loop early.
    for (int round = 0; round < 64; ++round) {
        size_t got = decoder.decode(buffer.data(), frames);
        // More frames than asked for would have been written past the end of the buffer.
        if (got > frames)
            std::abort();
        if (got == 0)
            break;
    }
    (void)decoder.frames();
    (void)decoder.atEnd();
}

// Feeds the bytes in pieces whose lengths come from split, used as a xorshift state, the way a
// download hands over whatever has arrived.
void stream(const std::string& bytes, uint64_t split, int64_t announced, int64_t seekTo)
{
    auto kind = kit::StreamDecoder::Kind::NeedMoreData;
    std::unique_ptr<kit::StreamDecoder> decoder;
    std::vector<float> buffer;
    size_t offset = 0;
    bool sought = false;
    while (offset < bytes.size()) {
        split ^= split << 13;
        split ^= split >> 7;
        split ^= split << 17;
        // Each piece is 1 to 2048 bytes: split % 2048 == 0 gives 1 byte, and the last piece is
        // clipped to what remains.
        size_t piece = std::min<size_t>(bytes.size() - offset, 1 + split % 2048);
        if (!decoder) {
            // Sniffing sees every byte received so far, not just the new piece, until it names a
            // kind or refuses.
            kind = kit::StreamDecoder::sniff(std::string_view(bytes).substr(0, offset + piece));
            if (kind == kit::StreamDecoder::Kind::NotAudio)
                return;
            if (kind != kit::StreamDecoder::Kind::NeedMoreData) {
                decoder = kit::StreamDecoder::create(kind);
                decoder->setExpectedLength(announced);
                // The bytes sniffed in earlier rounds go in first; this round's piece follows
                // below, so the decoder gets the stream in order and exactly once.
                decoder->append(std::string_view(bytes).substr(0, offset));
            }
        }
        if (decoder) {
            decoder->append(std::string_view(bytes).substr(offset, piece));
            // Decoding starts only once prepare() succeeds, which may take several pieces until
            // the header is complete.
            if (decoder->prepare()) {
                decodeSome(*decoder, buffer);
                // One seek, once more than half the bytes have arrived, to seekTo, which may be
                // negative or past the end.
                if (!sought && offset > bytes.size() / 2) {
                    decoder->seek(seekTo);
                    sought = true;
                }
            }
        }
        offset += piece;
    }
    // When every prefix sniffed as NeedMoreData, no decoder was made and there is nothing to
    // finish.
    if (!decoder)
        return;
    // Ends the input, then decodes, seeks and decodes again on the complete stream.
    decoder->finishInput();
    if (decoder->prepare()) {
        decodeSome(*decoder, buffer);
        decoder->seek(seekTo);
        decodeSome(*decoder, buffer);
    }
}

void readFile(const std::string& bytes)
{
    {
        std::ofstream out(soundPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto file = kit::SoundFile::open(soundPath.string());
    if (!file)
        return;
    // The buffer is capped at 64 channels' worth of 4096 frames: 128 channels give 4096*64/128 =
    // 2048 frames per read.
    std::vector<float> buffer(4096 * static_cast<size_t>(std::min(file->channels(), 64)));
    size_t frames = buffer.size() / static_cast<size_t>(file->channels());
    if (frames == 0)
        return;
    (void)file->duration();
    // Up to 64 reads, stopping at the first one that returns no frames.
    for (int round = 0; round < 64 && file->read(buffer.data(), frames) > 0; ++round) { }
    if (file->seek(file->frames() / 2))
        (void)file->read(buffer.data(), frames);
}

void removeSound()
{
    // The error_code overload reports failure instead of throwing while the process exits.
    std::error_code error;
    fs::remove(soundPath, error);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The process id keeps parallel fuzzing processes from sharing one file.
    soundPath = fs::temp_directory_path() / ("tamsola-audio-fuzz-" + std::to_string(::getpid()));
    std::atexit(removeSound);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // A zero xorshift state would stay zero forever; setting the low bit keeps it moving.
    auto split = input.ConsumeIntegral<uint64_t>() | 1;
    int64_t announced = input.ConsumeBool() ? -1 : input.ConsumeIntegralInRange<int64_t>(0, int64_t(1) << 24);
    int64_t seekTo = input.ConsumeIntegralInRange<int64_t>(-16, int64_t(1) << 22);
    auto bytes = input.ConsumeRemainingBytesAsString();
    // The same bytes go through both paths: streamed while arriving and read back from disk.
    stream(bytes, split, announced, seekTo);
    readFile(bytes);
    return 0;
}
