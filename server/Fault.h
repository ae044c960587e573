#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// A fault switch for one path: how the server misbehaves instead of answering normally.
struct Fault {
    enum class Kind {
        None,
        ServerError, // status 500 with an HTML body
        HtmlBody, // status 200 with an HTML page instead of JSON
        ObjectForArray, // status 200 with a JSON object where a list is expected
        Delay, // waits delaySeconds (cut short when the faults are cleared), then answers normally
        DropConnection, // closes the connection without any reply
        SignInText, // status 200 with {"text": …}, the sign-in refusal
        // The normal reply, altered after it was made (so what the request changes is done):
        WrongTypes, // every value of its records in another JSON type (numbers as texts, ...)
        Nulls, // every value of its records null
        TruncatedBody, // headers announce the whole body, half of it is sent, then the connection closes
    };

    Kind kind { Kind::None };
    double delaySeconds { 70 }; // past the longest client time-out (60 s)
    // How many requests the fault hits before it switches itself off; -1: until cleared.
    int times { -1 };

    // Names used by the admin endpoint: "none", "status500", "html", "object", "delay", "drop",
    // "signin-text", "types", "nulls", "truncated".
    static std::optional<Kind> kindFromName(std::string_view name);
    static const char* nameOf(Kind kind);
};

}
