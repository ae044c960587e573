/*
 * Plays a WAV or MP3 from a URL while it downloads. StreamPlayer is a thin handle over a shared
 * State, and every transfer and queue callback holds State only weakly, so callbacks that arrive
 * after the player is gone do nothing. Bytes go to head until sniff() names the kind, then to a
 * decoder; advance() calls prepare() until the format is known, after which becomeReady() builds
 * the DecodedFrameQueue and PlaybackSource and decodeAhead() keeps the queue filled. Seeks made
 * before that are kept in pendingSeek, and any failure tears down the decoder, queue and source
 * and keeps only the error.
 */
#include "kit/media/StreamPlayer.h"

#include <cmath>
#include <utility>
#include <vector>

#include "kit/core/Log.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/AudioMixer.h"
#include "kit/media/DecodedFrameQueue.h"
#include "kit/media/PlaybackSource.h"
#include "kit/media/StreamDecoder.h"
#include "kit/net/Transfer.h"

namespace kit {

static constexpr double idleTimeout = 30;
static constexpr size_t decodeChunkFrames = 4096;

class StreamPlayer::State : public std::enable_shared_from_this<State> {
public:
    explicit State(std::string url)
        : url(std::move(url))
    {
    }
    ~State()
    {
        // The transfer is cancelled and the source taken out of the mixer, so no callback reaches
        // this state once it is gone.
        if (transfer)
            Transfer::cancel(transfer);
        if (source)
            device->mixer().remove(source.get());
    }

    void start();
    void didReceiveResponse(const URLResponse&);
    void didReceiveData(std::string_view);
    void didFinish();
    void fail(std::string failure);
    void decodeAhead();
    void seekTo(double seconds);
    void didReachEnd();

    std::string url;
    std::shared_ptr<AudioDevice> device { AudioDevice::shared() };
    uint64_t transfer { 0 };
    Status status { Status::Loading };
    std::string error;
    int64_t expectedLength { -1 };
    // The first bytes, until they tell what kind of file this is.
    std::string head;
    std::unique_ptr<StreamDecoder> decoder;
    int64_t decodedFrame { 0 };
    std::shared_ptr<DecodedFrameQueue> queue;
    std::shared_ptr<PlaybackSource> source;
    bool wantsPlay { false };
    bool atEnd { false };
    std::optional<double> pendingSeek;

private:
    void advance();
    void becomeReady();
};

void StreamPlayer::State::start()
{
    TransferOrder transferSpec;
    transferSpec.url = url;
    transferSpec.streamData = true;
    transferSpec.maximumBytes = net::streamedReadingBytes;
    // No overall deadline; only the idle timeout ends a transfer that stops sending.
    transferSpec.deadline = 0;
    std::weak_ptr<State> weak = weak_from_this();
    Transfer::Handlers handlers;
    handlers.response = [weak](const URLResponse& response) {
        if (auto state = weak.lock())
            state->didReceiveResponse(response);
    };
    handlers.data = [weak](std::string_view piece) {
        if (auto state = weak.lock())
            state->didReceiveData(piece);
    };
    handlers.finish = [weak](const URLResponse&, std::string) {
        if (auto state = weak.lock()) {
            // The transfer is over, so its id is cleared first and fail() does not cancel it
            // again.
            state->transfer = 0;
            state->didFinish();
        }
    };
    handlers.fail = [weak](const URLError& failure) {
        if (auto state = weak.lock()) {
            state->transfer = 0;
            state->fail(failure.description());
        }
    };
    transfer = Transfer::start(std::move(transferSpec), idleTimeout, std::move(handlers));
}

void StreamPlayer::State::didReceiveResponse(const URLResponse& response)
{
    // Any status outside 2xx, a 404 for example, fails before its body is read as audio.
    if (response.statusCode < 200 || response.statusCode > 299) {
        fail(format("HTTP status %ld", response.statusCode));
        return;
    }
    expectedLength = response.expectedContentLength;
}

void StreamPlayer::State::didReceiveData(std::string_view piece)
{
    // Pieces still arriving after a failure are dropped.
    if (status == Status::Failed)
        return;
    if (decoder) {
        decoder->append(piece);
        advance();
        return;
    }
    head.append(piece);
    auto kind = StreamDecoder::sniff(head);
    if (kind == StreamDecoder::Kind::NeedMoreData)
        return;
    decoder = StreamDecoder::create(kind);
    if (!decoder) {
        fail("the data is not a WAV or MP3 file");
        return;
    }
    decoder->setExpectedLength(expectedLength);
    // The decoder gets every byte from the start, the sniffed head included; later pieces go to it
    // directly.
    decoder->append(head);
    head.clear();
    advance();
}

void StreamPlayer::State::didFinish()
{
    if (status == Status::Failed)
        return;
    if (!decoder) {
        // The download ended before its bytes could tell the kind.
        fail("the data is not a WAV or MP3 file");
        return;
    }
    decoder->finishInput();
    advance();
}

void StreamPlayer::State::advance()
{
    if (status == Status::Loading) {
        // False without a failure only means more bytes are needed; the next piece calls advance
        // again.
        if (!decoder->prepare()) {
            if (decoder->hasFailed())
                fail(decoder->error());
            return;
        }
        becomeReady();
    }
    decodeAhead();
}

void StreamPlayer::State::becomeReady()
{
    status = Status::ReadyToPlay;
    std::weak_ptr<State> weak = weak_from_this();
    // The queue calls back when it wants more frames, so decoding goes on as playback uses them
    // up.
    queue = std::make_shared<DecodedFrameQueue>(decoder->sampleRate(), decoder->channels(), [weak] {
        if (auto state = weak.lock())
            state->decodeAhead();
    });
    source = std::make_shared<PlaybackSource>(queue, [weak] {
        if (auto state = weak.lock())
            state->didReachEnd();
    });
    if (auto seconds = std::exchange(pendingSeek, std::nullopt))
        seekTo(*seconds);
    // Checked again because the pending seek decodes ahead, which can fail and reset the source.
    if (wantsPlay && source)
        device->mixer().add(source);
}

// Keeps the queue a few seconds ahead of playback, from where the queue says playback goes on.
void StreamPlayer::State::decodeAhead()
{
    if (!queue || status == Status::Failed)
        return;
    int64_t next = queue->endFrame();
    // The queue restarts elsewhere after a seek or when the device's side jumps, so the decoder is
    // repositioned to match.
    if (next != decodedFrame) {
        decoder->seek(next);
        decodedFrame = next;
    }
    auto channels = static_cast<size_t>(decoder->channels());
    for (int64_t wanted = queue->framesWanted(); wanted > 0; wanted = queue->framesWanted()) {
        // At most decodeChunkFrames per pass: wanting 10000 frames gives chunks of 4096, 4096 and
        // 1808.
        std::vector<float> chunk(static_cast<size_t>(std::min<int64_t>(wanted, decodeChunkFrames)) * channels);
        size_t decoded = decoder->decode(chunk.data(), chunk.size() / channels);
        // 0 means the bytes so far are used up or the sound is over; the end and failure checks
        // below tell which.
        if (decoded == 0)
            break;
        chunk.resize(decoded * channels);
        int64_t first = decodedFrame;
        decodedFrame += static_cast<int64_t>(decoded);
        // Refused when the device's side moved elsewhere meanwhile; it asks again from there.
        if (!queue->push(first, std::move(chunk)))
            return;
    }
    // Reached only when nothing was refused, so the end is marked at the frame after the last one
    // pushed.
    if (decoder->hasFailed())
        fail(decoder->error());
    else if (decoder->atEnd())
        queue->pushEnd(decodedFrame);
}

void StreamPlayer::State::seekTo(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Clamped only when the length is known: 10 s at 44100 Hz restarts the queue at frame 441000.
    if (auto frames = decoder->frames())
        seconds = std::min(seconds, static_cast<double>(*frames) / decoder->sampleRate());
    atEnd = false;
    // The queue restarts before the source moves, and decodeAhead then fills the queue from the
    // new frame.
    queue->restartAt(static_cast<int64_t>(std::floor(seconds * decoder->sampleRate())));
    source->setCurrentTime(seconds);
    decodeAhead();
}

void StreamPlayer::State::didReachEnd()
{
    // Ignored when playback was paused or the source was added back to the mixer before this
    // notice came, since the sound then goes on.
    if (!source || !wantsPlay || device->mixer().contains(source.get()))
        return;
    // While atEnd is set, play() only records the wish; a seek clears it and adds the source
    // again.
    atEnd = true;
    wantsPlay = false;
}

void StreamPlayer::State::fail(std::string failure)
{
    // Only the first failure is kept and logged.
    if (status == Status::Failed)
        return;
    status = Status::Failed;
    error = std::move(failure);
    log("stream %@ failed: %@", url, error);
    if (transfer)
        Transfer::cancel(std::exchange(transfer, 0));
    // The source leaves the mixer before it is released, so the device thread stops reading it.
    if (source)
        device->mixer().remove(source.get());
    source.reset();
    queue.reset();
    decoder.reset();
    head.clear();
    atEnd = false;
    pendingSeek.reset();
}

StreamPlayer::StreamPlayer(std::string url)
    : m_state(std::make_shared<State>(std::move(url)))
{
    m_state->start();
}

StreamPlayer::~StreamPlayer() = default;

void StreamPlayer::play()
{
    auto& state = *m_state;
    state.wantsPlay = true;
    // Before the source exists, wantsPlay alone makes becomeReady add it later.
    if (state.source && !state.atEnd)
        state.device->mixer().add(state.source);
}

void StreamPlayer::pause()
{
    auto& state = *m_state;
    state.wantsPlay = false;
    if (state.source)
        state.device->mixer().remove(state.source.get());
}

bool StreamPlayer::isPlaying() const
{
    // The wish to play, which may be true while loading or stalled waiting for bytes.
    return m_state->wantsPlay;
}

double StreamPlayer::currentTime() const
{
    auto& state = *m_state;
    // Before ready, a requested seek is reported as the position.
    if (!state.source)
        return state.pendingSeek.value_or(0.0);
    // At the end the position is reported as the whole length when known, not as the 0 the source
    // went back to.
    if (state.atEnd)
        return duration().value_or(state.source->currentTime());
    return state.source->currentTime();
}

std::optional<double> StreamPlayer::duration() const
{
    auto& state = *m_state;
    if (!state.source)
        return std::nullopt;
    auto frames = state.decoder->frames();
    // Unknown until the decoder learns its frame count.
    if (!frames)
        return std::nullopt;
    return static_cast<double>(*frames) / state.decoder->sampleRate();
}

void StreamPlayer::seek(double seconds)
{
    auto& state = *m_state;
    // Before ready, only a Loading player keeps the seek, with negative or non-finite times as 0;
    // a failed player ignores it.
    if (!state.source) {
        if (state.status == Status::Loading)
            state.pendingSeek = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
        return;
    }
    state.seekTo(seconds);
    // The mixer may have dropped the source at the end, so a playing seek puts it back.
    if (state.wantsPlay && state.source)
        state.device->mixer().add(state.source);
}

StreamPlayer::Status StreamPlayer::status() const
{
    return m_state->status;
}

const std::string& StreamPlayer::url() const
{
    return m_state->url;
}

std::string StreamPlayer::error() const
{
    return m_state->error;
}

}
