/*
 * Runs the HTTP transfers on one background thread that drives a libcurl multi handle, and reports
 * each transfer's response, data pieces, activity, finish or failure to the main run loop through
 * Transfer's deliver functions. submit() and cancel() queue work under the mutex and wake the
 * poll. On each turn, run() takes both queues, adds new jobs before removing cancelled ones,
 * performs the transfers and handles the finished ones. The callbacks work on the Job that owns
 * each easy handle. Redirects are not left to libcurl: they are followed here, on the same origin
 * only, and each hop resets that Job's per-response state. A reply body is collected in memory or
 * posted in pieces when streamed, and can also be copied to a file.
 */
#include "kit/net/HttpWorker.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "kit/core/RunLoop.h"
#include "kit/net/Transfer.h"
#include "kit/net/URLError.h"
#include "kit/net/URLResponse.h"

namespace kit {

// Owns everything libcurl needs for one transfer. Its address is given to libcurl as the
// callbacks' user data and as the handle's private pointer, so it must not move while the handle
// is in use; holding it by unique_ptr ensures that.
struct HttpWorker::Job {
    uint64_t id { 0 };
    TransferOrder transferSpec;
    // A notice is posted only when this flag flips from false to true, so while it stays set,
    // further progress posts nothing.
    std::shared_ptr<std::atomic<bool>> activityPending;
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    curl_mime* mime { nullptr };
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    bool responsePosted { false };
    std::string body;
    // Body bytes of the current response, and whether they passed the transfer's cap.
    int64_t received { 0 };
    bool tooLarge { false };
    // The current response is a redirect: its body is not the reply.
    bool redirecting { false };
    // Limits headComplete() to once per response; onHeader() clears it at each new status line.
    bool headChecked { false };
    int redirects { 0 };
    // The last counts seen by onProgress(); unchanged counts post no activity.
    curl_off_t lastUp { 0 };
    curl_off_t lastDown { 0 };
    // libcurl fills this with a readable message when a transfer fails.
    char errorBuffer[CURL_ERROR_SIZE] {};
    // The open body file (TransferOrder::bodyFile) until the transfer ends.
    int bodyFd { -1 };
    bool bodyFileFailed { false };

    ~Job()
    {
        dropBodyFile();
        if (easy)
            curl_easy_cleanup(easy);
        if (mime)
            curl_mime_free(mime);
        if (headerList)
            curl_slist_free_all(headerList);
    }

    // A body file that is not handed over goes with its transfer, before its failure is posted.
    void dropBodyFile()
    {
        // Only a file that is still open is removed, so a file flushed and closed on success
        // survives.
        if (bodyFd < 0)
            return;
        ::close(bodyFd);
        bodyFd = -1;
        ::unlink(transferSpec.bodyFile.c_str());
    }

    URLResponse makeResponse() const
    {
        URLResponse response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = status;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        response.expectedContentLength = length;
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        // This is the address after the hops taken by follow(), falling back to the requested one.
        response.url = effective ? effective : transferSpec.url;
        response.headers = responseHeaders;
        response.setContentType(response.valueForHTTPHeaderField("Content-Type"));
        return response;
    }

    void postResponseOnce()
    {
        // Posted once per response, just before its first body byte. follow() clears the flag for
        // the next hop.
        if (responsePosted)
            return;
        responsePosted = true;
        RunLoop::main().post([id = id, response = makeResponse()]() mutable { Transfer::deliverResponse(id, std::move(response)); });
    }
};

namespace {

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Called once the head of a response is complete (before its first body byte, or at its end).
void headComplete(HttpWorker::Job& job)
{
    // onBody() calls this for every piece and run() calls it again at the end, so only the first
    // call per response acts.
    if (job.headChecked)
        return;
    job.headChecked = true;
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    // A redirect status counts only when a Location header is present; a 302 without one is
    // treated as the reply itself.
    if (isRedirectStatus(status)) {
        for (auto& [name, value] : job.responseHeaders) {
            if (name.size() == 8 && strncasecmp(name.c_str(), "Location", 8) == 0)
                job.redirecting = true;
        }
    }
    // Redirect bodies are dropped and streamed bodies are never kept, so only a collected body
    // gets storage reserved, and only when the announced length fits the cap.
    if (job.redirecting || job.transferSpec.streamData)
        return;
    curl_off_t length = -1;
    if (curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 && length <= job.transferSpec.maximumBytes)
        job.body.reserve(static_cast<size_t>(length));
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* job = static_cast<HttpWorker::Job*>(user);
    std::string_view line(data, size * count);
    // Each status line starts a new response, including interim and redirect ones, so the previous
    // response's headers and flags are discarded.
    if (line.starts_with("HTTP/")) {
        job->responseHeaders.clear();
        job->redirecting = false;
        job->headChecked = false;
        // Returning anything other than the byte count given would abort the transfer.
        return size * count;
    }
    if (auto field = URLResponse::headerField(line))
        job->responseHeaders.push_back(std::move(*field));
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* job = static_cast<HttpWorker::Job*>(user);
    size_t length = size * count;
    // The cap counts redirect bodies too, and each response is counted afresh because follow()
    // resets received.
    headComplete(*job);
    job->received += static_cast<int64_t>(length);
    if (job->received > job->transferSpec.maximumBytes) {
        // Ends the transfer with CURLE_WRITE_ERROR.
        job->tooLarge = true;
        return 0;
    }
    // Redirect bodies are consumed but never posted, written or kept, so the body file holds only
    // the final reply.
    if (job->redirecting)
        return length;
    // The response is queued before the first data piece, so the main loop sees it first.
    job->postResponseOnce();
    if (job->bodyFd >= 0) {
        // Short writes continue where they stopped, and EINTR retries. Any other failure aborts
        // the transfer by returning zero.
        for (size_t written = 0; written < length;) {
            ssize_t n = ::write(job->bodyFd, data + written, length - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                job->bodyFileFailed = true;
                return 0;
            }
            written += static_cast<size_t>(n);
        }
    }
    if (job->transferSpec.streamData) {
        // In streaming mode each piece goes to the main loop as a copy, and body stays empty.
        if (length > 0)
            RunLoop::main().post([id = job->id, piece = std::string(data, length)]() mutable { Transfer::deliverData(id, std::move(piece)); });
    } else {
        job->body.append(data, length);
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* job = static_cast<HttpWorker::Job*>(user);
    if (uploaded == job->lastUp && downloaded == job->lastDown)
        return 0;
    job->lastUp = uploaded;
    job->lastDown = downloaded;
    if (!job->activityPending->exchange(true))
        RunLoop::main().post([id = job->id] { Transfer::deliverActivity(id); });
    // Returning 0 lets the transfer go on.
    return 0;
}

URLError errorFor(CURLcode code, const char* message, bool tooLarge, bool bodyFileFailed)
{
    using Code = URLError::Code;
    // A zero return from onBody() reaches libcurl as CURLE_WRITE_ERROR whatever the cause, so the
    // job's own flags are checked before the code.
    if (tooLarge)
        return URLError(Code::DataLengthExceedsMaximum);
    if (bodyFileFailed)
        return URLError(Code::Unknown, "the file could not be written");
    switch (code) {
    case CURLE_FILESIZE_EXCEEDED:
        return URLError(Code::DataLengthExceedsMaximum);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return URLError(Code::BadURL);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError(Code::CannotFindHost);
    case CURLE_COULDNT_CONNECT:
        return URLError(Code::CannotConnectToHost);
    case CURLE_OPERATION_TIMEDOUT:
        return URLError(Code::TimedOut);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLError(Code::SecureConnectionFailed, message);
    case CURLE_READ_ERROR:
        return URLError(Code::FileNotReadable);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError(Code::NetworkConnectionLost);
    default:
        // Uses the error buffer's text when libcurl filled it, and otherwise the generic text for
        // the code.
        return URLError(Code::Unknown, message && *message ? message : curl_easy_strerror(code));
    }
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

// Two addresses share an origin when scheme, host and port match. Scheme and host are compared
// without case, and CURLU_DEFAULT_PORT fills in the scheme's port, so an address without a port
// matches one that names the default port. An address that cannot be parsed, or lacks a part,
// gives nothing, which follow() treats as another origin.
std::optional<Origin> originOf(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::nullopt;
    std::optional<Origin> origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* parts[3] {};
        CURLUPart names[3] = { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT };
        bool complete = true;
        for (int i = 0; i < 3; ++i)
            complete = curl_url_get(parsed, names[i], &parts[i], CURLU_DEFAULT_PORT) == CURLUE_OK && complete;
        if (complete) {
            auto lower = [](std::string text) {
                for (auto& c : text)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return text;
            };
            origin = Origin { lower(parts[0]), lower(parts[1]), parts[2] };
        }
        for (auto* part : parts)
            curl_free(part);
    }
    curl_url_cleanup(parsed);
    return origin;
}

bool configure(HttpWorker::Job& job)
{
    auto& transferSpec = job.transferSpec;
    CURL* easy = job.easy;
    curl_easy_setopt(easy, CURLOPT_URL, transferSpec.url.c_str());
    // run() gets the Job back from a finished handle through this pointer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
    // Keeps libcurl from using signals for timeouts, which use from a non-main thread requires.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the worker, and only on the request's own origin.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl refuses early when the announced length exceeds the cap; onBody() still checks the
    // bytes as they come.
    if (transferSpec.maximumBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transferSpec.maximumBytes));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Loopback servers are always reached directly, whatever proxy the environment names.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);

    for (auto& [name, value] : transferSpec.headers)
        job.headerList = curl_slist_append(job.headerList, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip before large bodies.
    job.headerList = curl_slist_append(job.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job.headerList);

    // libcurl silently sends a request again when a reused connection turns out to be closed.
    // That is harmless for reads but would upload, comment or praise twice: requests that
    // change something go on a connection of their own.
    if (transferSpec.method != "GET" && transferSpec.method != "HEAD") {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }

    if (transferSpec.multipart) {
        job.mime = curl_mime_init(easy);
        for (auto& part : transferSpec.parts) {
            if (part.isFile) {
                std::error_code error;
                // A file part whose path is not a regular file is left out of the form instead of
                // failing it. A file that libcurl cannot take fails the setup.
                if (!std::filesystem::is_regular_file(part.filePath, error))
                    continue;
                auto* field = curl_mime_addpart(job.mime);
                curl_mime_name(field, part.name.c_str());
                if (curl_mime_filedata(field, part.filePath.c_str()) != CURLE_OK)
                    return false;
                curl_mime_filename(field, part.fileName.c_str());
                if (!part.mimeType.empty())
                    curl_mime_type(field, part.mimeType.c_str());
            } else {
                auto* field = curl_mime_addpart(job.mime);
                curl_mime_name(field, part.name.c_str());
                curl_mime_data(field, part.text.data(), part.text.size());
            }
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, job.mime);
        if (transferSpec.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transferSpec.method.c_str());
        return true;
    }

    // A GET with a body falls through and is sent like a POST, but under the GET name.
    if (transferSpec.method == "GET" && !transferSpec.hasBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return true;
    }
    if (transferSpec.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return true;
    }
    // libcurl reads the body from transferSpec without copying it. That works because the Job owns
    // transferSpec until the handle is cleaned up.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transferSpec.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transferSpec.body.data());
    if (transferSpec.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transferSpec.method.c_str());
    return true;
}

}

HttpWorker& HttpWorker::shared()
{
    // Created on first use, which starts the worker thread.
    static HttpWorker worker;
    return worker;
}

HttpWorker::HttpWorker()
{
    curl_global_init(CURL_GLOBAL_ALL);
    m_multi = curl_multi_init();
    // The thread starts last, once the multi handle it uses exists.
    m_thread = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // run() checks this at the top of each turn and returns, so transfers still in progress
        // post nothing more.
        m_stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_thread.joinable())
        m_thread.join();
    // The thread has stopped, so the jobs can be detached here. Clearing them cleans up each easy
    // handle and removes any body file still open.
    for (auto& [id, job] : m_jobs)
        curl_multi_remove_handle(static_cast<CURLM*>(m_multi), job->easy);
    m_jobs.clear();
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpWorker::submit(uint64_t id, TransferOrder transferSpec, std::shared_ptr<std::atomic<bool>> activityPending)
{
    // The Job is built on the caller's thread and handed over under the lock. The wakeup ends the
    // worker's poll, so the job is added on its next turn.
    auto job = std::make_unique<Job>();
    job->id = id;
    job->transferSpec = std::move(transferSpec);
    job->activityPending = std::move(activityPending);
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpWorker::cancel(uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        // The removal happens on the worker. A cancelled job posts nothing, and an unknown id is
        // ignored.
        m_cancelled.push_back(id);
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpWorker::addJob(std::unique_ptr<Job> job)
{
    job->easy = curl_easy_init();
    // The body file is created or emptied, and is readable by its owner only.
    if (!job->transferSpec.bodyFile.empty())
        job->bodyFd = ::open(job->transferSpec.bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // If the handle, the configuration or the file fails, the file is removed and a setup failure
    // is posted instead of adding the job. The Job is freed on return.
    if (!job->easy || !configure(*job) || (!job->transferSpec.bodyFile.empty() && job->bodyFd < 0)) {
        job->dropBodyFile();
        RunLoop::main().post([id = job->id] { Transfer::deliverFailure(id, URLError(URLError::Code::Unknown, "the request could not be set up")); });
        return;
    }
    curl_multi_add_handle(static_cast<CURLM*>(m_multi), job->easy);
    m_jobs.emplace(job->id, std::move(job));
}

void HttpWorker::removeJob(uint64_t id)
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    // Erasing the Job cleans up its handle and removes any body file still open.
    curl_multi_remove_handle(static_cast<CURLM*>(m_multi), it->second->easy);
    m_jobs.erase(it);
}

std::optional<URLError> HttpWorker::follow(Job& job)
{
    // Every hop counts, so with a limit of N, the redirect after the Nth fails.
    if (++job.redirects > net::maximumRedirects)
        return URLError(URLError::Code::HTTPTooManyRedirects);
    // The Location resolved against the address it answers (known once the response is done).
    char* location = nullptr;
    // With FOLLOWLOCATION off, libcurl still gives the Location resolved against the response's
    // address.
    curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &location);
    std::string target = location ? location : "";
    auto from = originOf(job.transferSpec.url);
    if (!from || target.empty() || originOf(target) != from)
        return URLError(URLError::Code::RedirectToOtherOrigin);
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    auto* multi = static_cast<CURLM*>(m_multi);
    // A handle must leave the multi handle before it is changed and added again; adding it back
    // restarts it on the new address.
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_setopt(job.easy, CURLOPT_URL, target.c_str());
    // As browsers do: a 303 asks for the new address with GET, and so do 301 and 302 after a
    // POST; 307 and 308 repeat the request as it was (on the same origin only).
    auto& method = job.transferSpec.method;
    // For example, a PUT answered by 303 becomes a GET, while a POST answered by 307 stays a POST
    // with its body.
    if (method != "HEAD" && (status == 303 || ((status == 301 || status == 302) && method == "POST"))) {
        curl_easy_setopt(job.easy, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(job.easy, CURLOPT_HTTPGET, 1L);
    }
    // The next response starts fresh: its head is checked, its response posted and its size capped
    // on their own.
    job.responseHeaders.clear();
    job.responsePosted = false;
    job.body.clear();
    job.received = 0;
    job.redirecting = false;
    job.headChecked = false;
    curl_multi_add_handle(multi, job.easy);
    return std::nullopt;
}

void HttpWorker::run()
{
    auto* multi = static_cast<CURLM*>(m_multi);
    for (;;) {
        // The queues are swapped out under the lock, so libcurl work runs without holding it.
        std::deque<std::unique_ptr<Job>> incoming;
        std::vector<uint64_t> cancelled;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            incoming.swap(m_incoming);
            cancelled.swap(m_cancelled);
        }
        // New jobs are added before cancellations are applied, so a cancel that arrives in the
        // same turn as its submit still removes the job.
        for (auto& job : incoming)
            addJob(std::move(job));
        for (auto id : cancelled)
            removeJob(id);

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Job* job = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
            if (!job)
                continue;
            CURLcode result = message->data.result;
            // A response without any body never reached onBody(), such as a 302 with an empty
            // body, so its head is checked here.
            if (result == CURLE_OK)
                headComplete(*job);
            if (result == CURLE_OK && job->redirecting) {
                // A followed redirect keeps the job running; only a refused one ends it.
                if (auto refusal = follow(*job)) {
                    job->dropBodyFile();
                    RunLoop::main().post([id = job->id, error = std::move(*refusal)]() mutable { Transfer::deliverFailure(id, std::move(error)); });
                    removeJob(job->id);
                }
                continue;
            }
            if (result == CURLE_OK && job->bodyFd >= 0) {
                // A body file counts as written only when both fsync and close succeed. Otherwise
                // it is removed and the transfer fails as a write error.
                bool flushed = ::fsync(job->bodyFd) == 0;
                flushed = ::close(job->bodyFd) == 0 && flushed;
                job->bodyFd = -1;
                if (!flushed) {
                    ::unlink(job->transferSpec.bodyFile.c_str());
                    result = CURLE_WRITE_ERROR;
                    job->bodyFileFailed = true;
                }
            }
            if (result != CURLE_OK)
                job->dropBodyFile();
            if (result == CURLE_OK) {
                // The response is read from the handle before removeJob() frees it, and the
                // collected body (empty when streamed) moves into the post.
                RunLoop::main().post([id = job->id, response = job->makeResponse(), body = std::move(job->body)]() mutable {
                    Transfer::deliverFinish(id, std::move(response), std::move(body));
                });
            } else {
                // The error text is taken from the error buffer here, while the Job still exists.
                RunLoop::main().post([id = job->id, error = errorFor(result, job->errorBuffer, job->tooLarge, job->bodyFileFailed)]() mutable {
                    Transfer::deliverFailure(id, std::move(error));
                });
            }
            removeJob(job->id);
        }
        // Waits up to one second for socket activity, or less when submit(), cancel() or the
        // destructor wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}
