/*
 * Looks up a recorded request's items by name, each returning the first match in arrival order, so
 * a repeated name yields its earliest value.
 */
#include "server/ReceivedRequest.h"

namespace standin {

namespace {

std::optional<std::string> find(const ReceivedRequest::Pairs& pairs, const std::string& name)
{
    for (auto& [key, value] : pairs) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

}

std::optional<std::string> ReceivedRequest::queryValue(const std::string& name) const
{
    return find(query, name);
}

std::optional<std::string> ReceivedRequest::field(const std::string& name) const
{
    return find(fields, name);
}

const ReceivedPart* ReceivedRequest::file(const std::string& name) const
{
    for (auto& part : parts) {
        // Text parts with the same name are passed over; only parts marked as files match.
        if (part.isFile && part.name == name)
            return &part;
    }
    return nullptr;
}

}
