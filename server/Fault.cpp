/*
 * Maps each fault kind to its admin-endpoint name and back through one table, scanned linearly in
 * both directions, so every kind and its name are paired in one place.
 */
#include "server/Fault.h"

#include <array>
#include <utility>

namespace standin {

namespace {

constexpr std::array<std::pair<Fault::Kind, const char*>, 10> names { {
    { Fault::Kind::None, "none" },
    { Fault::Kind::ServerError, "status500" },
    { Fault::Kind::HtmlBody, "html" },
    { Fault::Kind::ObjectForArray, "object" },
    { Fault::Kind::Delay, "delay" },
    { Fault::Kind::DropConnection, "drop" },
    { Fault::Kind::SignInText, "signin-text" },
    { Fault::Kind::WrongTypes, "types" },
    { Fault::Kind::Nulls, "nulls" },
    { Fault::Kind::TruncatedBody, "truncated" },
} };

}

std::optional<Fault::Kind> Fault::kindFromName(std::string_view name)
{
    for (auto& [kind, text] : names) {
        if (name == text)
            return kind;
    }
    // Matching is exact, so an unknown or differently cased name yields no kind.
    return std::nullopt;
}

const char* Fault::nameOf(Kind kind)
{
    for (auto& [candidate, text] : names) {
        if (candidate == kind)
            return text;
    }
    // Reached only for a kind missing from the table, which then reports the name of None.
    return "none";
}

}
