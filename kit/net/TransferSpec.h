#pragma once

#include <string>
#include <utility>
#include <vector>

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
struct TransferSpec {
    std::string url;
    std::string method { "GET" };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasBody { false };
    bool multipart { false };
    std::vector<MultipartPart> parts;
    // Deliver body pieces as they arrive; otherwise the body is collected and handed over whole.
    bool streamData { false };
};

}
