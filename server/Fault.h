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
        Delay, // waits delaySeconds, then answers normally
        DropConnection, // closes the connection without any reply
        SignInText, // status 200 with {"text": …}, the sign-in refusal
    };

    Kind kind { Kind::None };
    double delaySeconds { 70 }; // past the longest client time-out (60 s)
    // How many requests the fault hits before it switches itself off; -1: until cleared.
    int times { -1 };

    // Names used by the admin endpoint: "none", "status500", "html", "object", "delay", "drop", "signin-text".
    static std::optional<Kind> kindFromName(std::string_view name);
    static const char* nameOf(Kind kind);
};

}
