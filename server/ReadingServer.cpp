#include "server/ReadingServer.h"

#include "server/ContentStore.h"
#include "server/HttpServer.h"
#include "server/HttpText.h"
#include "server/SampleContent.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace standin {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A request body: an upload with its take (a take of the application is 44 KB a second, so this
// holds about 25 minutes). Takes go to disk as they arrive; only this much is ever read.
constexpr size_t maxBodyBytes = 64 * 1024 * 1024;
// Everything of a request that is kept in memory: a form, or the text parts of a multipart body.
constexpr size_t maxFormBytes = 1024 * 1024;
// Bounds on the parts of one multipart body and on the byte ranges of one Range header; going past
// them refuses the request with 413 and 416.
constexpr size_t maxParts = 64;
constexpr size_t maxRanges = 8;
// Texts a reading keeps, in UTF-16 code units as the application counts them.
constexpr size_t maxCommentUnits = 500;
// Limit that checkText applies to the device path sent with an upload.
constexpr size_t maxFieldBytes = 4096;
// The record of received requests, for tests: its length, and how much of the uploaded files it
// keeps (per request, and over the whole record; older copies are let go first).
constexpr size_t maxRecordedRequests = 2000;
// Across all file parts of one request, only the first 4 MiB are copied into the record; each
// part's size still counts every byte.
constexpr size_t recordedFileBytes = 4 * 1024 * 1024;
constexpr size_t recordedFileBudget = 64 * 1024 * 1024;
// The admin switch for a delay accepts at most an hour.
constexpr double maxDelaySeconds = 3600;

void replyJson(httplib::Response& res, const json& body, int status = 200)
{
    res.status = status;
    // Bytes that are not valid UTF-8 are replaced rather than making dump throw.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void replyError(httplib::Response& res, int status, const std::string& message)
{
    replyJson(res, json { { "error", message } }, status);
}

// A value of another JSON type than the one given.
json retyped(const json& value)
{
    // Numbers and booleans become their JSON text (42 gives "42"), and a string becomes its length
    // ("abc" gives 3). An object becomes the array of its values, and an array becomes an empty
    // object. Null and other kinds come back unchanged.
    switch (value.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
    case json::value_t::boolean:
        return value.dump();
    case json::value_t::string:
        return value.get_ref<const std::string&>().size();
    case json::value_t::object: {
        json values = json::array();
        for (const auto& member : value)
            values.push_back(member);
        return values;
    }
    case json::value_t::array:
        return json::object();
    default:
        return value;
    }
}

// Every value of a record (an object, or each object of a list) changed by `change`; other
// elements of a list are changed themselves.
json alterRecords(const json& reply, const std::function<json(const json&)>& change)
{
    // A record is an object whose members are each changed; anything else is changed as a whole,
    // so nested objects are not walked member by member.
    auto alterRecord = [&](const json& record) {
        if (!record.is_object())
            return change(record);
        json altered = json::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            altered[it.key()] = change(it.value());
        return altered;
    };
    if (!reply.is_array())
        return alterRecord(reply);
    json altered = json::array();
    for (const auto& element : reply)
        altered.push_back(alterRecord(element));
    return altered;
}

// Announces the whole body but sends only its first half; the library closes the connection
// when the provider gives up.
void truncate(httplib::Response& res)
{
    // A reply that already has a content provider keeps it and its announced length; a plain body
    // is moved into a shared string so that the new provider can still read it later.
    size_t length = res.content_length_;
    httplib::ContentProvider provider = std::move(res.content_provider_);
    if (!provider) {
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        length = body->size();
        provider = [body](size_t offset, size_t count, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, count);
        };
    }
    // set_content_provider adds a Content-Type header of its own, so the old one is removed first
    // to avoid sending two.
    std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    // For a 1000-byte body, Content-Length stays 1000, and the first call writes bytes 0 to 499.
    // The next call, at offset 500, returns false.
    size_t half = length / 2;
    res.set_content_provider(length, type, [provider, half](size_t offset, size_t, httplib::DataSink& sink) {
        return offset < half && provider(offset, half - offset, sink);
    });
}

void alterReply(Fault::Kind kind, httplib::Response& res)
{
    if (kind == Fault::Kind::TruncatedBody) {
        truncate(res);
        return;
    }
    if (kind != Fault::Kind::WrongTypes && kind != Fault::Kind::Nulls)
        return;
    // Bodies that are not JSON, such as HTML pages or media, pass through unaltered: parse runs
    // without exceptions and marks them as discarded.
    auto reply = json::parse(res.body, nullptr, false);
    if (reply.is_discarded())
        return;
    if (kind == Fault::Kind::WrongTypes)
        reply = alterRecords(reply, retyped);
    else
        reply = alterRecords(reply, [](const json&) { return json(); });
    // Keeps the reply's content type while removing the header that set_content would otherwise
    // add a second time.
    std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    res.set_content(reply.dump(-1, ' ', false, json::error_handler_t::replace), type);
}

// Uploaded files of one request, written to the data folder's "incoming" folder as they arrive;
// whatever a handler does not take is removed with the request.
class SpooledFiles {
public:
    SpooledFiles() = default;
    SpooledFiles(const SpooledFiles&) = delete;
    SpooledFiles& operator=(const SpooledFiles&) = delete;
    // Deletes each spooled file no handler took, ignoring errors, so files of refused or failed
    // requests do not stay in incoming.
    ~SpooledFiles()
    {
        std::error_code error;
        for (const auto& [name, path] : m_files)
            fs::remove(path, error);
    }

    void add(const std::string& name, const fs::path& path) { m_files.emplace_back(name, path); }
    // The first file sent under `name`; the caller owns it from now on.
    std::optional<fs::path> take(const std::string& name)
    {
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            if (it->first == name) {
                fs::path path = it->second;
                m_files.erase(it);
                return path;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<std::string, fs::path>> m_files;
};

}

struct ReadingServer::Impl {
    // What a handler gets: the raw request and response, the parsed description kept in the
    // record, and the spooled uploads; all refer to objects living in serve's frame.
    struct Call {
        const httplib::Request& req;
        httplib::Response& res;
        const ReceivedRequest& received;
        SpooledFiles& files;
    };
    using Handler = std::function<void(Call&)>;

    explicit Impl(HttpLimits limits)
        : http(limits)
    {
    }

    HttpServer http;
    bool running { false };
    std::unique_ptr<ContentStore> store;
    fs::path dataDir;
    int port { 0 };
    // Read by the logger and by route lambdas on server threads without taking the mutex.
    std::atomic<bool> logging { true };
    std::atomic<bool> adminEnabled { false };
    // Numbers both the spool files and the names of stored uploads, so names stay distinct within
    // a run.
    std::atomic<uint64_t> uploadCounter { 0 };

    mutable std::mutex stateMutex;
    std::map<std::string, Fault> faults;
    std::deque<ReceivedRequest> received;
    // Bytes of uploaded-file copies currently held in the record, kept against recordedFileBudget.
    size_t recordedBytes { 0 };
    // Starts at 1 so that serve can use 0 to mean a request that was not recorded.
    uint64_t nextSequence { 1 };
    // Set by stop under the mutex; delayed requests test it in their wait predicate.
    bool stopping { false };
    // Moves on whenever faults are cleared, which ends the waits of delayed requests.
    uint64_t faultsCleared { 0 };
    std::condition_variable stopSignal;

    void registerRoutes();
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void put(const std::string& pattern, Handler handler);
    void admin(const std::string& pattern, Handler handler);
    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader,
        const Handler& handler, bool recorded);

    ReceivedRequest describe(const httplib::Request& req) const;
    // Reads the body within the bounds above. Returns 0, or the status refusing the request.
    int readBody(const httplib::Request& req, const httplib::ContentReader& reader, ReceivedRequest& request,
        SpooledFiles& files);
    // Refuses, before its body is read, a request the server will not take (as a reply in `res`).
    bool refuseEarly(const httplib::Request& req, httplib::Response& res);
    uint64_t record(ReceivedRequest request);
    void setStatus(uint64_t sequence, int status);
    void putFault(const std::string& path, const Fault& fault);
    std::optional<Fault> takeFault(const std::string& path);
    // Returns true when the fault produced the reply (false for a delay that ran out normally,
    // and for the faults that alter the normal reply).
    bool applyFault(const Fault& fault, Call& call);
    // Under stateMutex.
    void clearFaultsLocked(const std::optional<std::string>& path);

    void signIn(Call& call);
    void upload(Call& call);
    void comment(Call& call);
    void rate(Call& call);
    void praise(Call& call);
    void share(Call& call);
    void media(Call& call);
    void readingList(Call& call, ReadingFilter filter);
    void setFaultFromAdmin(Call& call);
};

// The lambdas below capture the Impl by reference; it sits behind m_impl and keeps its address for
// the object's lifetime.
ReadingServer::ReadingServer(HttpLimits limits)
    : m_impl(std::make_unique<Impl>(limits))
{
    auto& impl = *m_impl;
    impl.registerRoutes();
    impl.http.set_payload_max_length(maxBodyBytes);
    // One line per request on stderr; a dropped connection is logged as dropped instead of with a
    // status that was never sent.
    impl.http.set_logger([&impl](const httplib::Request& req, const httplib::Response& res) {
        if (!impl.logging)
            return;
        std::string path = http_text::escapeForLog(req.path);
        if (HttpServer::connectionDropped())
            std::fprintf(stderr, "%s %s dropped\n", http_text::escapeForLog(req.method).c_str(), path.c_str());
        else
            std::fprintf(stderr, "%s %s %d\n", http_text::escapeForLog(req.method).c_str(), path.c_str(), res.status);
    });
    // Runs before routing, so a request that refuseEarly refuses never reaches a route handler.
    impl.http.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        return impl.refuseEarly(req, res) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client waiting for 100 Continue gets the refusal status instead and need not send its
    // body.
    impl.http.set_expect_100_continue_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        return impl.refuseEarly(req, res) ? res.status : 100;
    });
    // Gives a JSON error body to error replies that have none; replies on a dropped connection are
    // left as they are.
    impl.http.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            // A 416 keeps its empty body: any body would be cut by the library's range handling.
            if (!res.body.empty() || HttpServer::connectionDropped() || res.status == 416)
                return httplib::Server::HandlerResponse::Unhandled;
            replyError(res, res.status, "request failed");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

ReadingServer::~ReadingServer()
{
    // stop does nothing when the server is not running.
    stop();
}

// Prepares the data folder and opens the store, then listens. Sample content is seeded only into a
// database created just now, while sample media are checked on each start. Returns the port that
// was bound.
int ReadingServer::start(const fs::path& dataDir, int port)
{
    auto& impl = *m_impl;
    if (impl.running)
        throw std::runtime_error("the reading server is already running");
    fs::create_directories(dataDir / "uploads" / "readings");
    // canonical needs the folder to exist, hence create_directories first; every path built from
    // dataDir afterwards is absolute.
    impl.dataDir = fs::canonical(dataDir);
    // Uploads still arriving are spooled here, outside what /uploads serves; none outlive a run.
    fs::remove_all(impl.dataDir / "incoming");
    fs::create_directories(impl.dataDir / "incoming");
    impl.store = std::make_unique<ContentStore>(impl.dataDir / "tamsola-server.db");
    if (impl.store->createdFresh())
        SampleContent::seed(*impl.store);
    SampleContent::ensureMedia(*impl.store, impl.dataDir);
    {
        std::lock_guard lock(impl.stateMutex);
        // Cleared before listening, so a restart after stop does not answer delayed requests with
        // 503 at once.
        impl.stopping = false;
    }

    int bound = impl.http.start("127.0.0.1", port);
    if (bound <= 0) {
        // Closing the store again leaves the object not running, so start can be called once more.
        impl.store.reset();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    impl.port = bound;
    impl.running = true;
    return bound;
}

void ReadingServer::stop()
{
    auto& impl = *m_impl;
    if (!impl.running)
        return;
    {
        std::lock_guard lock(impl.stateMutex);
        // Set under the mutex and notified afterwards, so a delayed request cannot test the flag
        // and then miss the wake-up; such requests answer 503 instead of running their handler.
        impl.stopping = true;
    }
    impl.stopSignal.notify_all();
    impl.http.stop();
    impl.running = false;
    impl.store.reset();
}

int ReadingServer::port() const
{
    return m_impl->port;
}

std::string ReadingServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port);
}

fs::path ReadingServer::dataDir() const
{
    return m_impl->dataDir;
}

void ReadingServer::setFault(const std::string& path, Fault fault)
{
    m_impl->putFault(path, fault);
}

void ReadingServer::clearFault(const std::string& path)
{
    std::lock_guard lock(m_impl->stateMutex);
    // Besides removing the fault, this advances faultsCleared, which ends any delay currently
    // waiting.
    m_impl->clearFaultsLocked(path);
}

void ReadingServer::clearFaults()
{
    std::lock_guard lock(m_impl->stateMutex);
    m_impl->clearFaultsLocked(std::nullopt);
}

std::vector<ReceivedRequest> ReadingServer::receivedRequests() const
{
    std::lock_guard lock(m_impl->stateMutex);
    // Returns a copy, so callers can read it while requests keep being recorded.
    return { m_impl->received.begin(), m_impl->received.end() };
}

std::vector<ReceivedRequest> ReadingServer::receivedRequests(const std::string& path) const
{
    std::lock_guard lock(m_impl->stateMutex);
    std::vector<ReceivedRequest> matching;
    for (const auto& request : m_impl->received) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

void ReadingServer::clearReceivedRequests()
{
    std::lock_guard lock(m_impl->stateMutex);
    m_impl->received.clear();
    m_impl->recordedBytes = 0;
}

void ReadingServer::setLogging(bool on)
{
    m_impl->logging = on;
}

void ReadingServer::setAdminEnabled(bool on)
{
    m_impl->adminEnabled = on;
}

std::string ReadingServer::serveBytes(std::string_view request)
{
    return m_impl->http.serveBytes(request);
}

void ReadingServer::Impl::get(const std::string& pattern, Handler handler)
{
    // GET routes get no content reader; a GET with a body is refused in refuseEarly instead.
    http.Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        serve(req, res, nullptr, handler, true);
    });
}

void ReadingServer::Impl::post(const std::string& pattern, Handler handler)
{
    http.Post(pattern, [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) { serve(req, res, &reader, handler, true); });
}

void ReadingServer::Impl::put(const std::string& pattern, Handler handler)
{
    http.Put(pattern, [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) { serve(req, res, &reader, handler, true); });
}

void ReadingServer::Impl::admin(const std::string& pattern, Handler handler)
{
    // With the admin switch off, an admin path behaves like an unknown one: a recorded 404 that
    // faults can also hit. Switched on, its requests are neither recorded nor subject to faults,
    // so setting up a test leaves no trace in the record.
    http.Post(pattern, [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        if (adminEnabled)
            serve(req, res, &reader, handler, false);
        else
            serve(
                req, res, &reader, [](Call& call) { replyError(call.res, 404, "not found"); }, true);
    });
}

ReceivedRequest ReadingServer::Impl::describe(const httplib::Request& req) const
{
    ReceivedRequest request;
    request.method = req.method;
    request.path = req.path;
    request.target = req.target;
    request.contentType = req.get_header_value("Content-Type");
    request.range = req.get_header_value("Range");
    if (auto question = req.target.find('?'); question != std::string::npos)
        request.query = http_text::decodeForm(std::string_view(req.target).substr(question + 1));
    return request;
}

int ReadingServer::Impl::readBody(const httplib::Request& req, const httplib::ContentReader& reader,
    ReceivedRequest& request, SpooledFiles& files)
{
    int refusal = 0;
    size_t total = 0, kept = 0, recorded = 0;
    // Counts every body byte toward maxBodyBytes and those kept in memory toward maxFormBytes.
    // Once either is passed, refusal stays 413 and each later call returns false, which stops the
    // reader.
    auto take = [&](size_t bytes, bool inMemory) {
        total += bytes;
        kept += inMemory ? bytes : 0;
        if (total > maxBodyBytes || kept > maxFormBytes)
            refusal = 413;
        return refusal == 0;
    };
    bool complete = false;
    if (req.is_multipart_form_data()) {
        std::ofstream spool;
        complete = reader(
            [&](const httplib::MultipartFormData& header) {
                // A part header counts its name and filename as memory; a 65th part is refused
                // even within the byte limits.
                if (request.parts.size() == maxParts || !take(header.name.size() + header.filename.size(), true)) {
                    refusal = 413;
                    return false;
                }
                // Closing here ends the previous part's file before a new one may be opened; text
                // parts leave the stream closed and never write to it.
                spool.close();
                ReceivedPart part;
                part.name = header.name;
                part.filename = header.filename;
                part.contentType = header.content_type;
                part.isFile = !header.filename.empty();
                if (part.isFile) {
                    // The spool file is registered before the open is checked, so even a failed
                    // open is removed with the request; the exception is caught in serve and
                    // becomes a 500.
                    fs::path path = dataDir / "incoming" / (std::to_string(++uploadCounter) + ".part");
                    spool.open(path, std::ios::binary | std::ios::trunc);
                    files.add(part.name, path);
                    if (!spool)
                        throw std::runtime_error("cannot spool an upload");
                }
                request.parts.push_back(std::move(part));
                return true;
            },
            [&](const char* data, size_t length) {
                // Data before any part header cannot belong to a part and ends the read.
                if (request.parts.empty())
                    return false;
                ReceivedPart& part = request.parts.back();
                if (!take(length, !part.isFile))
                    return false;
                part.size += length;
                if (!part.isFile) {
                    part.content.append(data, length);
                    return true;
                }
                spool.write(data, static_cast<std::streamsize>(length));
                // `recorded` counts across all file parts of this request: once 4 MiB are copied,
                // min gives 0 and later data only goes to disk.
                size_t copied = std::min(length, recordedFileBytes - recorded);
                part.content.append(data, copied);
                recorded += copied;
                // A failed disk write stops the read; complete is then false and the request is
                // refused with 400.
                return static_cast<bool>(spool);
            });
        spool.close();
        // Text parts also become named fields, so handlers read them the same way as a form.
        for (const auto& part : request.parts) {
            if (!part.isFile)
                request.fields.emplace_back(part.name, part.content);
        }
    } else {
        std::string body;
        complete = reader([&](const char* data, size_t length) {
            if (!take(length, true))
                return false;
            body.append(data, length);
            return true;
        });
        // Any body that is not multipart is decoded as a URL-encoded form, whatever its content
        // type.
        request.fields = http_text::decodeForm(body);
    }
    // A read that stopped without a size refusal, because a callback declined or the stream
    // failed, becomes 400.
    if (refusal == 0 && !complete)
        refusal = 400;
    return refusal;
}

bool ReadingServer::Impl::refuseEarly(const httplib::Request& req, httplib::Response& res)
{
    int status = 0;
    std::string message;
    // Every body arrives announced by its Content-Length: chunked ones were decoded on arrival.
    auto bytes = http_text::parseInteger(req.get_header_value("Content-Length"));
    bool hasBody = bytes && *bytes > 0;
    // Checked in this order, so a request with too many ranges gets 416 even when its body is also
    // refused.
    if (req.ranges.size() > maxRanges) {
        status = 416;
    } else if (req.method != "POST" && req.method != "PUT" && hasBody) {
        status = 400;
        message = "this request takes no body";
    } else if (bytes && static_cast<uint64_t>(*bytes) > maxBodyBytes) {
        status = 413;
        message = "request body too large";
    }
    if (status == 0)
        return false;
    // Starts from an empty response, so only the refusal's status, body and headers are sent.
    res = httplib::Response();
    res.status = status;
    // A 416 has no body: the library would cut any body by the ranges asked for.
    if (!message.empty())
        replyError(res, status, message);
    // The body stays unread, so the connection cannot be reused and closes after the reply.
    res.set_header("Connection", "close");
    HttpServer::closeAfterReply();
    // Requests to enabled admin paths stay out of the record, as admin routes do in serve; all
    // others are recorded with the refusal status.
    bool admin = req.path.starts_with("/__") && adminEnabled;
    if (!admin) {
        ReceivedRequest request = describe(req);
        request.status = status;
        record(std::move(request));
    }
    return true;
}

uint64_t ReadingServer::Impl::record(ReceivedRequest request)
{
    std::lock_guard lock(stateMutex);
    request.sequence = nextSequence++;
    // Once 2000 requests are held, the oldest is dropped for each new one.
    if (received.size() >= maxRecordedRequests)
        received.pop_front();
    for (const auto& part : request.parts)
        recordedBytes += part.isFile ? part.content.size() : 0;
    received.push_back(std::move(request));
    // Over budget, the oldest copies of uploaded files go first (their sizes stay).
    for (auto it = received.begin(); recordedBytes > recordedFileBudget && it != received.end(); ++it) {
        for (auto& part : it->parts) {
            if (part.isFile && !part.content.empty()) {
                // min keeps the unsigned count from wrapping below zero.
                recordedBytes -= std::min(recordedBytes, part.content.size());
                std::string().swap(part.content);
            }
        }
    }
    return received.back().sequence;
}

void ReadingServer::Impl::setStatus(uint64_t sequence, int status)
{
    std::lock_guard lock(stateMutex);
    // Sequences in the record are consecutive, oldest first.
    if (received.empty() || sequence < received.front().sequence)
        return;
    // With the oldest recorded sequence at 10, sequence 15 is at index 5.
    uint64_t index = sequence - received.front().sequence;
    if (index < received.size())
        received[index].status = status;
}

void ReadingServer::Impl::putFault(const std::string& path, const Fault& fault)
{
    std::lock_guard lock(stateMutex);
    // A kind of None or a times of 0 removes the path's fault instead of storing one that would
    // never fire.
    if (fault.kind == Fault::Kind::None || fault.times == 0)
        faults.erase(path);
    else
        faults[path] = fault;
}

std::optional<Fault> ReadingServer::Impl::takeFault(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    auto match = faults.find(path);
    if (match == faults.end()) {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->first.ends_with('*') && path.starts_with(std::string_view(it->first).substr(0, it->first.size() - 1))) {
                match = it;
                break;
            }
        }
    }
    if (match == faults.end())
        return std::nullopt;
    Fault fault = match->second;
    // A positive times counts down and the fault is removed at zero; a negative times, such as the
    // admin default of -1, never runs out. The copy returned is the one from before the count.
    if (match->second.times > 0 && --match->second.times == 0)
        faults.erase(match);
    return fault;
}

bool ReadingServer::Impl::applyFault(const Fault& fault, Call& call)
{
    auto& res = call.res;
    switch (fault.kind) {
    case Fault::Kind::None:
        return false;
    case Fault::Kind::ServerError:
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html; charset=utf-8");
        return true;
    case Fault::Kind::HtmlBody:
        res.status = 200;
        res.set_content("<!DOCTYPE html><html><head><title>维护中</title></head><body><p>系统维护中，请稍后再试。</p></body></html>",
            "text/html; charset=utf-8");
        return true;
    case Fault::Kind::ObjectForArray:
        replyJson(res, json { { "code", 0 }, { "message", "ok" }, { "data", json::array() } });
        return true;
    case Fault::Kind::SignInText:
        replyJson(res, json { { "text", "用户名或密码错误" } });
        return true;
    case Fault::Kind::DropConnection:
        // Marks the connection to be dropped; serve sees connectionDropped and records status 0,
        // whatever this status is.
        HttpServer::dropConnection();
        res.status = 500;
        return true;
    case Fault::Kind::Delay: {
        std::unique_lock lock(stateMutex);
        // The wait ends early on stop or on any clearing of faults, seen as a changed
        // faultsCleared, and the predicate guards against spurious wake-ups. Unless stopping,
        // false is returned and the handler runs normally, only later.
        uint64_t cleared = faultsCleared;
        stopSignal.wait_for(lock, std::chrono::duration<double>(fault.delaySeconds), [&] { return stopping || faultsCleared != cleared; });
        if (!stopping)
            return false;
        res.status = 503;
        res.set_content("<html><body>server stopping</body></html>", "text/html; charset=utf-8");
        return true;
    }
    // These need the normal reply, which serve alters through alterReply after the handler has
    // run.
    case Fault::Kind::WrongTypes:
    case Fault::Kind::Nulls:
    case Fault::Kind::TruncatedBody:
        return false;
    }
    return false;
}

void ReadingServer::Impl::clearFaultsLocked(const std::optional<std::string>& path)
{
    if (path)
        faults.erase(*path);
    else
        faults.clear();
    // Advanced even when nothing matched the path, so any clear wakes every delayed request, and
    // each of them then runs its handler.
    ++faultsCleared;
    stopSignal.notify_all();
}

void ReadingServer::Impl::serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader,
    const Handler& handler, bool recorded)
{
    // The body is read before the request is recorded, so the record holds its fields and parts.
    // The fault is taken only after a read that did not throw, and its count is spent even when
    // the body is refused. The status is filled in last, once the reply exists.
    ReceivedRequest request = describe(req);
    SpooledFiles files;
    int refusal = 0;
    std::string failure;
    try {
        if (reader)
            refusal = readBody(req, *reader, request, files);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    uint64_t sequence = recorded ? record(request) : 0;
    Call call { req, res, request, files };
    try {
        if (!failure.empty())
            throw std::runtime_error(failure);
        auto fault = recorded ? takeFault(req.path) : std::nullopt;
        if (refusal) {
            // The rest of the body stays unread: the connection closes after this reply.
            replyError(res, refusal, refusal == 413 ? "request body too large" : "request body is malformed");
            res.set_header("Connection", "close");
            HttpServer::closeAfterReply();
        } else if (!fault || !applyFault(*fault, call)) {
            handler(call);
            if (fault)
                alterReply(fault->kind, res);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s %s failed: %s\n", http_text::escapeForLog(req.method).c_str(),
            http_text::escapeForLog(req.path).c_str(), error.what());
        replyError(res, 500, "internal error");
    }
    if (sequence) {
        // A status of -1 means no handler set one, as with a media content provider; the library
        // then sends 200, or 206 when ranges were asked for. A dropped connection is recorded as
        // 0.
        int status = HttpServer::connectionDropped() ? 0 : res.status == -1 ? (req.ranges.empty() ? 200 : 206)
                                                                            : res.status;
        setStatus(sequence, status);
    }
}

void ReadingServer::Impl::registerRoutes()
{
    auto query = [](Call& call, const char* name) { return http_text::parseInteger(call.received.queryValue(name)); };
    // page falls back to 1 when absent and raises anything below 1 to 1, so page=0 and page=-3
    // both ask for page 1.
    auto page = [query](Call& call) { return std::max<int64_t>(1, query(call, "page").value_or(1)); };
    auto list = [](Call& call, const json& body) { replyJson(call.res, body); };

    post("/api/login.json", [this](Call& call) { signIn(call); });

    using Named = ContentStore::NamedList;
    const std::pair<const char*, Named> namedLists[] = {
        { "/api/grade.json", Named::Grades },
        { "/api/grade/grades.json", Named::Grades },
        { "/api/subjects.json", Named::Subjects },
        { "/api/districts.json", Named::Districts },
        { "/api/music_styles.json", Named::MusicStyles },
        { "/api/photo_styles.json", Named::PhotoStyles },
    };
    for (auto [path, which] : namedLists)
        get(path, [this, list, which = which](Call& call) { list(call, store->namedList(which)); });

    get("/api/banners.json", [this, list](Call& call) { list(call, store->banners()); });
    get("/api/articles.json", [this, list, query, page](Call& call) {
        list(call, store->articles(query(call, "grade_id").value_or(0), page(call)));
    });
    get("/api/musics.json", [this, list, query](Call& call) {
        list(call, store->musics(query(call, "music_style_id").value_or(0)));
    });
    get("/api/photo.json", [this, list, query, page](Call& call) {
        list(call, store->photos(query(call, "background_imgs_style_id").value_or(0), page(call)));
    });
    get("/api/reading_roles.json", [this, list](Call& call) { list(call, store->readingRoles()); });

    get("/api/schools.json", [this, list, query](Call& call) {
        list(call, store->schools(query(call, "district_id").value_or(0)));
    });
    get("/api/schools/team_classes.json", [this, list, query](Call& call) {
        list(call, store->teamClasses(query(call, "school_id").value_or(0), query(call, "grade_id").value_or(0)));
    });

    auto filtered = [query](Call& call) {
        ReadingFilter filter;
        filter.subjectId = query(call, "subject_id").value_or(0);
        filter.districtId = query(call, "district_id").value_or(0);
        filter.schoolId = query(call, "school_id").value_or(0);
        filter.gradeId = query(call, "grade_id").value_or(0);
        filter.teamClassId = query(call, "team_class_id").value_or(0);
        return filter;
    };
    get("/api/recommend.json", [this, filtered](Call& call) { readingList(call, filtered(call)); });
    get("/api/rank.json", [this, filtered](Call& call) {
        ReadingFilter filter = filtered(call);
        // Any rank_list other than week or month, or none at all, ranks over all readings.
        auto period = call.received.queryValue("rank_list").value_or("all");
        filter.period = period == "week" ? ReadingFilter::Period::Week
            : period == "month"          ? ReadingFilter::Period::Month
                                         : ReadingFilter::Period::All;
        filter.order = ReadingFilter::Order::Ranking;
        readingList(call, filter);
    });
    get("/api/results.json", [this](Call& call) {
        ReadingFilter filter;
        // No query narrowing applies here; readingList sets the viewer from teacher_id or
        // student_id, and this flag limits the list to that viewer's readings.
        filter.onlyViewersReadings = true;
        readingList(call, filter);
    });
    get("/api/recommend/search.json", [this](Call& call) {
        ReadingFilter filter;
        // A missing keyword counts as an empty one.
        filter.keyword = call.received.queryValue("keyword").value_or("");
        readingList(call, filter);
    });

    post("/api/results.json", [this](Call& call) { upload(call); });
    post("/api/article_rates.json", [this](Call& call) { comment(call); });
    // The captured digits are the reading id, which rate reads through req.matches[1].
    put(R"(/api/results/(\d+)\.json)", [this](Call& call) { rate(call); });
    post("/api/praise.json", [this](Call& call) { praise(call); });

    get("/welcome/share", [this](Call& call) { share(call); });
    get("/uploads/(.+)", [this](Call& call) { media(call); });

    admin("/__fault", [this](Call& call) { setFaultFromAdmin(call); });
    admin("/__fault/clear", [this](Call& call) {
        std::lock_guard lock(stateMutex);
        clearFaultsLocked(call.received.field("path"));
        replyJson(call.res, json { { "ok", true } });
    });

    // Anything else is recorded too, so tests see requests the server does not know.
    auto unknown = [](Call& call) { replyError(call.res, 404, "not found"); };
    get(".*", unknown);
    // Like the GET catch-all above, registered after every other route, so as the library tries
    // patterns in order it catches only paths nothing above matched.
    post(".*", unknown);
    put(".*", unknown);
}

void ReadingServer::Impl::signIn(Call& call)
{
    auto userId = call.received.field("user_id");
    auto password = call.received.field("password");
    std::optional<json> user;
    // A missing user_id or password gets the same 200 reply with a text member as a wrong one, not
    // an error status.
    if (userId && password)
        user = store->signIn(*userId, *password);
    replyJson(call.res, user ? *user : json { { "text", "用户名或密码错误" } });
}

void ReadingServer::Impl::readingList(Call& call, ReadingFilter filter)
{
    auto teacher = http_text::parseInteger(call.received.queryValue("teacher_id"));
    auto student = http_text::parseInteger(call.received.queryValue("student_id"));
    // teacher_id wins when both ids are given.
    if (teacher) {
        filter.viewer = ReadingFilter::Viewer::Teacher;
        filter.viewerId = *teacher;
    } else if (student) {
        filter.viewer = ReadingFilter::Viewer::Student;
        filter.viewerId = *student;
    }
    // An empty keyword gives an empty list at once, without a store query.
    if (filter.keyword && filter.keyword->empty()) {
        replyJson(call.res, json::array());
        return;
    }
    auto page = std::max<int64_t>(1, http_text::parseInteger(call.received.queryValue("page")).value_or(1));
    replyJson(call.res, store->readings(filter, page));
}

void ReadingServer::Impl::upload(Call& call)
{
    const auto& received = call.received;
    // Both are needed: the recorded part supplies the filename, the spooled file the bytes. Taking
    // the file from call.files makes this handler responsible for deleting it on each failing path
    // below.
    const ReceivedPart* file = received.file("file_url");
    auto spooled = call.files.take("file_url");
    if (!file || !spooled) {
        replyError(call.res, 422, "the recording (file part \"file_url\") is missing");
        return;
    }
    // A text field also named file_url carries the path on the device; it is checked and stored
    // with the reading.
    auto devicePath = received.field("file_url").value_or("");
    if (auto problem = http_text::checkText(devicePath, maxFieldBytes)) {
        fs::remove(*spooled);
        replyError(call.res, 422, "file_url " + *problem);
        return;
    }
    auto extension = fs::path(file->filename).extension().string();
    // Any other or missing extension is stored as .wav, so "take.3gp" becomes upload-<ms>-<n>.wav.
    if (extension != ".wav" && extension != ".mp3" && extension != ".amr")
        extension = ".wav";
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    std::string name = "upload-" + std::to_string(millis.count()) + "-" + std::to_string(++uploadCounter) + extension;
    fs::path target = dataDir / "uploads" / "readings" / name;
    // The spool and the target both lie under dataDir, and the file is moved rather than written
    // again.
    fs::rename(*spooled, target);

    ContentStore::UploadFields fields;
    // Ids that are absent stay empty; the store's result holds either the new reading's id or an
    // error text.
    fields.studentId = http_text::parseInteger(received.field("student_id"));
    fields.articleId = http_text::parseInteger(received.field("article_id"));
    fields.musicId = http_text::parseInteger(received.field("music_id"));
    fields.photoId = http_text::parseInteger(received.field("background_img_id"));
    fields.readingRoleId = http_text::parseInteger(received.field("reading_role_id"));
    fields.readAloudFile = "/uploads/readings/" + name;
    fields.devicePath = devicePath;
    auto result = store->createReading(fields);
    if (auto* error = std::get_if<std::string>(&result)) {
        // The stored file is deleted again, so a rejected upload leaves nothing under /uploads.
        fs::remove(target);
        replyError(call.res, 422, *error);
        return;
    }
    replyJson(call.res, json { { "read_aloud_id", std::get<int64_t>(result) }, { "read_aloud_file", fields.readAloudFile } });
}

void ReadingServer::Impl::comment(Call& call)
{
    const auto& received = call.received;
    auto text = received.field("comment");
    if (!text) {
        replyError(call.res, 422, "comment is missing");
        return;
    }
    // A missing comment and one that checkText rejects are both answered 422 before the store is
    // touched.
    if (auto problem = http_text::checkText(*text, maxCommentUnits)) {
        replyError(call.res, 422, "comment " + *problem);
        return;
    }
    auto result = store->addComment(http_text::parseInteger(received.field("read_aloud_id")),
        http_text::parseInteger(received.field("article_id")), http_text::parseInteger(received.field("student_id")), *text);
    if (auto* error = std::get_if<std::string>(&result)) {
        replyError(call.res, 422, *error);
        return;
    }
    replyJson(call.res, json { { "status", "ok" }, { "id", std::get<int64_t>(result) } });
}

void ReadingServer::Impl::rate(Call& call)
{
    // An id that does not parse is passed to the store as 0.
    auto readingId = http_text::parseInteger(std::string(call.req.matches[1]));
    auto error = store->rate(readingId.value_or(0), http_text::parseInteger(call.received.field("rate")),
        http_text::parseInteger(call.received.field("teacher_id")));
    if (error) {
        // Only the store's "no such reading" text maps to 404; every other error is 422.
        replyError(call.res, *error == "no such reading" ? 404 : 422, *error);
        return;
    }
    replyJson(call.res, json { { "status", "ok" } });
}

void ReadingServer::Impl::praise(Call& call)
{
    const auto& received = call.received;
    // The presence of teacher_id, even with an empty value, makes this a teacher's praise, and
    // student_id is then ignored.
    bool teacher = received.field("teacher_id").has_value();
    auto userId = http_text::parseInteger(received.field(teacher ? "teacher_id" : "student_id"));
    auto error = store->praise(http_text::parseInteger(received.field("read_aloud_id")), userId, teacher);
    if (error) {
        replyError(call.res, 422, *error);
        return;
    }
    replyJson(call.res, json { { "status", "ok" } });
}

void ReadingServer::Impl::share(Call& call)
{
    using http_text::escapeHtml;
    auto id = http_text::parseInteger(call.received.queryValue("result_id"));
    auto details = id ? store->shareDetails(*id) : std::nullopt;
    if (!details) {
        call.res.status = 404;
        call.res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>朗读不存在</title></head>"
                             "<body><p>这篇朗读不存在。</p></body></html>",
            "text/html; charset=utf-8");
        return;
    }
    // A reading stored as AMR is linked as the .mp3 file of the same name:
    // "/uploads/readings/a.amr" becomes "/uploads/readings/a.mp3".
    std::string audio = details->readAloudFile;
    if (audio.ends_with("amr"))
        audio.replace(audio.size() - 3, 3, "mp3");
    // Every value from the store is HTML-escaped before it enters the page.
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                       "content=\"width=device-width\"><title>"
        + escapeHtml(details->title) + "</title></head><body>";
    if (!details->imgUrl.empty())
        page += "<img src=\"" + escapeHtml(details->imgUrl) + "\" alt=\"\" style=\"width:100%\">";
    page += "<h1>" + escapeHtml(details->title) + "</h1><p>" + escapeHtml(details->author) + "</p><p>"
        + escapeHtml(details->school) + escapeHtml(details->teamClass) + " " + escapeHtml(details->studentName)
        + " 朗读</p><audio controls src=\"" + escapeHtml(audio) + "\"></audio></body></html>";
    call.res.set_content(page, "text/html; charset=utf-8");
}

void ReadingServer::Impl::media(Call& call)
{
    std::string requested = call.req.matches[1];
    // The name is normalised and then rejected if it is empty, absolute, holds a NUL, or keeps any
    // '.' or '..' component; "a/../../x" normalises to "../x" and is refused.
    fs::path relative = fs::path(requested).lexically_normal();
    // A NUL would end the name where the file system reads it, and name another file.
    bool safe = !relative.empty() && relative.is_relative() && requested.find('\0') == std::string::npos;
    for (const auto& component : relative) {
        if (component == ".." || component == ".")
            safe = false;
    }
    fs::path file = dataDir / "uploads" / relative;
    std::error_code error;
    // Folders, missing files and rejected names all get the same 404.
    if (!safe || !fs::is_regular_file(file, error)) {
        replyError(call.res, 404, "not found");
        return;
    }
    auto size = static_cast<size_t>(fs::file_size(file, error));
    if (error) {
        replyError(call.res, 404, "not found");
        return;
    }
    // Ranges that overlap may together ask for more than the file; they are refused like ranges
    // past its end, so that no reply is larger than the file itself.
    size_t requestedBytes = 0;
    // The library gives -1 for a missing end, so "500-" is (500, -1) and the suffix "-200" is (-1,
    // 200). For a 1000-byte file, "0-499,400-999" adds 500 and 600, passes 1000, and is refused
    // with 416.
    for (const auto& [first, last] : call.req.ranges) {
        bool startsPastEnd = first >= 0 && static_cast<size_t>(first) >= size;
        bool emptySuffix = first < 0 && last == 0;
        bool backwards = first >= 0 && last >= 0 && last < first;
        if (!startsPastEnd && !emptySuffix && !backwards) {
            if (first < 0)
                requestedBytes += std::min(static_cast<size_t>(last), size);
            else if (last < 0)
                requestedBytes += size - static_cast<size_t>(first);
            else
                requestedBytes += std::min(static_cast<size_t>(last), size - 1) - static_cast<size_t>(first) + 1;
        }
        if (startsPastEnd || emptySuffix || backwards || requestedBytes > size) {
            call.res.status = 416;
            call.res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    // The library cuts this whole-file provider down to the requested ranges itself.
    call.res.set_header("Accept-Ranges", "bytes");
    call.res.set_content_provider(size, http_text::contentTypeForPath(file.string()),
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            // The file is reopened on each call and read in chunks of at most 64 KiB; a file
            // shorter than announced, or a failed write, returns false and ends the reply.
            std::ifstream in(file, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(offset));
            std::vector<char> buffer(std::min<size_t>(length, 64 * 1024));
            while (length > 0 && in) {
                in.read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
                auto got = static_cast<size_t>(in.gcount());
                if (got == 0 || !sink.write(buffer.data(), got))
                    return false;
                length -= got;
            }
            return length == 0;
        });
}

void ReadingServer::Impl::setFaultFromAdmin(Call& call)
{
    const auto& received = call.received;
    auto path = received.field("path");
    // An unknown or missing kind leaves kind empty, and the request is refused with the list of
    // names.
    auto kind = Fault::kindFromName(received.field("kind").value_or(""));
    if (!path || path->empty() || !kind) {
        replyError(call.res, 400, "expected fields: path, kind (none, status500, html, object, delay, drop, signin-text, types, nulls, truncated)");
        return;
    }
    Fault fault;
    fault.kind = *kind;
    if (auto seconds = received.field("seconds")) {
        try {
            // Text that stod cannot read becomes -1 and fails the range check below with the same
            // message; "inf" and "nan" fail through isfinite.
            fault.delaySeconds = std::stod(*seconds);
        } catch (...) {
            fault.delaySeconds = -1;
        }
        if (!std::isfinite(fault.delaySeconds) || fault.delaySeconds < 0 || fault.delaySeconds > maxDelaySeconds) {
            replyError(call.res, 400, "seconds must be a number from 0 to 3600");
            return;
        }
    }
    // A missing times gives -1, which never runs out, and values below -1 become -1; the upper
    // clamp keeps the cast to int in range. A times of 0 removes the path's fault through
    // putFault.
    fault.times = static_cast<int>(std::clamp<int64_t>(http_text::parseInteger(received.field("times")).value_or(-1), -1, INT32_MAX));
    putFault(*path, fault);
    replyJson(call.res, json { { "ok", true }, { "path", *path }, { "kind", Fault::nameOf(fault.kind) } });
}

}
