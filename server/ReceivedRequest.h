#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// One part of a multipart body, as it arrived.
struct ReceivedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    // The part's bytes. Of the files of one request the record keeps the first 4 MiB in all (and,
    // once it holds over 64 MiB of files, lets the oldest copies go). `size` counts every byte.
    std::string content;
    size_t size { 0 };
    bool isFile { false };
};

// What the server received in one request, kept in memory for tests (never logged).
struct ReceivedRequest {
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    uint64_t sequence { 0 };
    std::string method;
    std::string path; // decoded path, without the query
    std::string target; // the request line's target as sent (escaped)
    std::string contentType;
    std::string range; // the Range header, if any
    Pairs query; // decoded query items, in order
    Pairs fields; // form fields: a urlencoded body, or the text parts of a multipart body, in order
    std::vector<ReceivedPart> parts; // every multipart part, in order
    int status { 0 }; // the reply's status once answered; 0 while pending or when the connection was dropped

    std::optional<std::string> queryValue(const std::string& name) const;
    std::optional<std::string> field(const std::string& name) const;
    const ReceivedPart* file(const std::string& name) const;
};

}
