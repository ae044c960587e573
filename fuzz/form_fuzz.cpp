// Form fields carry what users type (comments, search words) and what the server sent. Sent as
// a form body and as multipart/form-data (with a file part) to a loopback server, every value,
// whatever bytes it holds, arrives exactly as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/RequestManager.h"

namespace {

namespace fs = std::filesystem;

// What the server parsed from the latest request: plain fields, plus the one part that carried a
// file name.
struct Received {
    std::map<std::string, std::string> fields;
    std::string fileName;
    std::string fileContent;
};

// Created once and kept for the whole process, since its listening thread is detached.
httplib::Server* server;
int port;
// Guards received, which the server thread writes and the fuzzing thread reads.
std::mutex mutex;
Received received;
fs::path filePath;

void startServer()
{
    server = new httplib::Server;
    // Form-body fields and multipart parts without a file name both land in fields, so one
    // comparison serves both encodings.
    server->Post(".*", [](const httplib::Request& request, httplib::Response& response) {
        Received got;
        for (auto& [name, value] : request.params)
            got.fields[name] = value;
        for (auto& [name, part] : request.files) {
            if (!part.filename.empty()) {
                got.fileName = part.filename;
                got.fileContent = part.content;
            } else {
                got.fields[name] = part.content;
            }
        }
        {
            std::lock_guard lock(mutex);
            received = std::move(got);
        }
        response.set_content("{}", "application/json");
    });
    // Raised to 16 MB so that large file contents from the input are not refused.
    server->set_payload_max_length(size_t(16) << 20);
    // Lets the system choose a free port, which send() puts into the URL.
    port = server->bind_to_any_port("127.0.0.1");
    std::thread([] { server->listen_after_bind(); }).detach();
    // Waits until the listener runs, so the first request is not refused.
    while (!server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Builds names from the 37 characters of letters; sizeof letters - 2 leaves out the terminating
// null, giving indexes 0 to 36.
std::string fieldName(FuzzedDataProvider& input)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    std::string name;
    size_t length = input.ConsumeIntegralInRange<size_t>(1, 12);
    for (size_t i = 0; i < length; ++i)
        name += letters[input.ConsumeIntegralInRange<size_t>(0, sizeof letters - 2)];
    return name;
}

// Clearing received first means a reply left over from an earlier request cannot pass the
// comparison.
Received send(bool multipart, const kit::Value& parameters, const std::string& fileName)
{
    {
        std::lock_guard lock(mutex);
        received = {};
    }
    bool done = false;
    bool ok = false;
    auto url = "http://127.0.0.1:" + std::to_string(port) + "/api/form";
    // Either callback sets done; only the success callback sets ok.
    auto success = [&](const kit::RequestManager::Reply&) { done = ok = true; };
    auto failure = [&](const kit::URLError& error) {
        std::fprintf(stderr, "request failed: %s\n", error.description().c_str());
        done = true;
    };
    if (multipart)
        kit::RequestManager().postMultipart(url, parameters, { { "file_url", filePath.string(), fileName } }, success, failure);
    else
        kit::RequestManager().post(url, parameters, success, failure);
    // Runs the main loop for up to 30 s until a callback has run and no request is in flight; a
    // timeout or a failure aborts.
    if (!kit::RunLoop::main().runUntil([&] { return done && kit::net::inFlight() == 0; }, 30) || !ok)
        std::abort();
    std::lock_guard lock(mutex);
    return received;
}

void removeFile()
{
    std::error_code error;
    fs::remove(filePath, error);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kit::RunLoop::main().adoptCurrentThread();
    filePath = fs::temp_directory_path() / ("tamsola-form-fuzz-" + std::to_string(::getpid()));
    std::atexit(removeFile);
    startServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Keyed by name, so a repeated name keeps its last value, just as the parameters dictionary
    // built from this map does.
    std::map<std::string, std::string> fields;
    auto count = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i) {
        auto name = fieldName(input);
        fields[name] = input.ConsumeRandomLengthString(4096);
    }
    auto content = input.ConsumeRemainingBytesAsString();
    auto parameters = kit::Value::dictionary();
    for (auto& [name, value] : fields)
        parameters.set(name, kit::Value(value));

    // The plain form body carries no file part, so only the fields are compared.
    auto form = send(false, parameters, {});
    if (form.fields != fields) {
        std::fprintf(stderr, "the form body did not arrive as sent\n");
        std::abort();
    }

    {
        // The remaining input becomes the file whose bytes the multipart request must deliver
        // unchanged.
        std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    const std::string fileName = "2026-01-02 03:04:05 +0000.wav";
    auto parts = send(true, parameters, fileName);
    if (parts.fields != fields || parts.fileName != fileName || parts.fileContent != content) {
        std::fprintf(stderr, "the multipart body did not arrive as sent\n");
        std::abort();
    }
    return 0;
}
