#pragma once

#include <string>
#include <string_view>

#include "kit/core/Value.h"
#include "kit/net/URLRequest.h"

namespace tamsola::api {

// Sign-in: a POST of "user_id=…&password=…" (each value escaped) to the login endpoint, with a
// 15-second time-out. The screen sends it on its own URL connection and collects the body.
kit::URLRequest loginRequest(const std::string& userId, const std::string& password);

// The sign-in reply as the screen reads it: the body parsed as JSON (nil when it is no JSON
// object or array), and whether it signs the user in. It does when it is an object without the
// key "text" that carries "id", "name" and "is_teacher"; anything else is a wrong id or
// password.
struct LoginReply {
    kit::Value json;
    bool signedIn { false };
};
LoginReply loginReply(std::string_view body);

}
