#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/net/ReplyLimits.h"

namespace kit {

// One part of a multipart/form-data body: a text, or a file streamed from disk. A file part
// whose file is not there when the body is built is left out.
struct MultipartPart {
    std::string name;
    std::string text;
    bool isFile { false };
    std::string filePath;
    std::string fileName;
    std::string mimeType;
};

// Everything the worker needs to run one HTTP transfer.
struct TransferOrder {
    std::string url;
    std::string method { "GET" };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasBody { false };
    bool multipart { false };
    std::vector<MultipartPart> parts;
    // Deliver body pieces as they arrive; otherwise the body is collected and handed over whole.
    bool streamData { false };
    // With streamData: the body is also written to this file (created, or emptied) as it arrives,
    // on the worker, and flushed to disk before the finish is delivered; the file is removed when
    // the transfer fails or is cancelled. After the finish it is the caller's.
    std::string bodyFile;
    // The most body bytes the reply may have (net::apiReplyBytes and its neighbours); a larger
    // one fails with DataLengthExceedsMaximum and nothing of it is delivered after the cap.
    int64_t maximumBytes { net::apiReplyBytes };
    // Seconds on the run loop's clock the whole transfer may take before it fails with TimedOut,
    // besides the idle time-out; 0: only the idle time-out.
    double deadline { net::requestDeadlineSeconds };
};

}
