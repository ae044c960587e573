#include "kit/media/StreamPlayer.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <curl/curl.h>
#include <unistd.h>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioPlayer.h"

namespace kit {

class StreamPlayer::State : public std::enable_shared_from_this<State> {
public:
    explicit State(std::string url)
        : url(std::move(url))
    {
    }
    ~State()
    {
        *cancelled = true;
        player = nullptr;
        if (!tempPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(tempPath, ignored);
        }
    }

    void start();
    void didFinishDownload(std::string path, std::string failure);

    std::string url;
    std::shared_ptr<std::atomic<bool>> cancelled { std::make_shared<std::atomic<bool>>(false) };
    Status status { Status::Loading };
    std::string error;
    std::string tempPath;
    std::shared_ptr<AudioPlayer> player;
    bool wantsPlay { false };
    bool atEnd { false };
    std::optional<double> pendingSeek;
};

struct Download {
    FILE* file { nullptr };
    std::shared_ptr<std::atomic<bool>> cancelled;
};

static size_t writeBody(char* data, size_t size, size_t count, void* context)
{
    auto& download = *static_cast<Download*>(context);
    if (download.cancelled->load())
        return 0;
    return std::fwrite(data, size, count, download.file) * size;
}

static int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Download*>(context)->cancelled->load() ? 1 : 0;
}

// Runs on the worker thread: fetches url into the open file fd (and closes it); returns an
// empty text on success.
static std::string fetch(const std::string& url, int fd, const std::shared_ptr<std::atomic<bool>>& cancelled)
{
    Download download { fdopen(fd, "wb"), cancelled };
    if (!download.file) {
        close(fd);
        return "cannot write a temporary file";
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(download.file);
        return "cannot start a transfer";
    }
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    bool written = std::fclose(download.file) == 0;
    if (result != CURLE_OK)
        return message[0] ? message : curl_easy_strerror(result);
    if (status < 200 || status > 299)
        return format("HTTP status %ld", status);
    if (!written)
        return "cannot write the temporary file";
    return {};
}

void StreamPlayer::State::start()
{
    auto directory = std::filesystem::temp_directory_path();
    std::string pattern = (directory / "tamsola-stream-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        RunLoop::main().post([weak = weak_from_this()] {
            if (auto state = weak.lock())
                state->didFinishDownload({}, "cannot create a temporary file");
        });
        return;
    }
    tempPath = pattern;
    std::thread([url = url, fd, path = pattern, cancelled = cancelled, weak = weak_from_this()] {
        std::string failure = fetch(url, fd, cancelled);
        if (cancelled->load())
            return;
        RunLoop::main().post([weak, path, failure] {
            if (auto state = weak.lock())
                state->didFinishDownload(path, failure);
        });
    }).detach();
}

void StreamPlayer::State::didFinishDownload(std::string path, std::string failure)
{
    if (failure.empty()) {
        player = AudioPlayer::create(path);
        if (!player)
            failure = "the file does not decode";
    }
    if (!failure.empty()) {
        status = Status::Failed;
        error = failure;
        log("stream %@ failed: %@", url, failure);
        return;
    }
    status = Status::ReadyToPlay;
    player->setFinishHandler([weak = weak_from_this()](AudioPlayer&, bool) {
        if (auto state = weak.lock()) {
            state->atEnd = true;
            state->wantsPlay = false;
        }
    });
    if (pendingSeek)
        player->setCurrentTime(*pendingSeek);
    pendingSeek.reset();
    if (wantsPlay)
        player->play();
}

StreamPlayer::StreamPlayer(std::string url)
    : m_state(std::make_shared<State>(std::move(url)))
{
    m_state->start();
}

StreamPlayer::~StreamPlayer() = default;

void StreamPlayer::play()
{
    m_state->wantsPlay = true;
    if (m_state->player && !m_state->atEnd)
        m_state->player->play();
}

void StreamPlayer::pause()
{
    m_state->wantsPlay = false;
    if (m_state->player)
        m_state->player->pause();
}

bool StreamPlayer::isPlaying() const
{
    return m_state->wantsPlay;
}

double StreamPlayer::currentTime() const
{
    auto& state = *m_state;
    if (!state.player)
        return state.pendingSeek.value_or(0.0);
    return state.atEnd ? state.player->duration() : state.player->currentTime();
}

std::optional<double> StreamPlayer::duration() const
{
    if (!m_state->player)
        return std::nullopt;
    return m_state->player->duration();
}

void StreamPlayer::seek(double seconds)
{
    auto& state = *m_state;
    if (!state.player) {
        state.pendingSeek = seconds;
        return;
    }
    state.atEnd = false;
    state.player->setCurrentTime(seconds);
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
