#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {
class Login;
}

namespace tamsola::api {

// What a reading-list request hands back: the parsed reply (a JSON array of reading entries when
// all is well; nil when the reply was not JSON), on the main thread.
using ListReply = std::function<void(const kit::Value& reply)>;
// The request failed and no reply of its address is kept: nothing to hand back.
using NoReply = std::function<void()>;

// The part of a recommended or ranked list's address that narrows it: the filter screens'
// choices as query items, in the server's order.
class ListFilter {
public:
    // Every choice "all".
    static constexpr const char* none = "subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0";

    // "subject_id", "district_id", "school_id" and "grade_id" from the same keys of the filter
    // and "team_class_id" from its "class_id", each as the "%@" text of its value.
    static std::string query(const kit::Value& filter);
};

// The reading lists of the home screen and the search, one function per endpoint and kind of
// load. The user's id goes into every address through DecimalId: a user whose id is not a whole
// number has no address, and the functions then start nothing and return false.
//
// The role key: the recommended list and the search ask as a teacher ("teacher_id") when
// `is_teacher` is the text "true" and as a student ("student_id") for any other value; the
// ranking and the user's readings know only "true" and "false", and have no address for any
// other role.

// Recommended readings: a page under a filter (none: every choice "all"), or with no page for
// the filtered reload.
std::optional<std::string> recommendAddress(const Login*, const kit::Value* filter, std::optional<int64_t> page);
// A page, by the cached GET.
[[nodiscard]] bool recommend(const Login*, const kit::Value* filter, int64_t page, ListReply);
// The filtered reload: no page, past the reply cache (the reply is neither kept nor replayed).
[[nodiscard]] bool recommendFiltered(const Login*, const kit::Value& filter, ListReply, NoReply);

// The ranking: a page under a filter (none: every choice "all" and the week's ranking; else the
// filter's "rank").
std::optional<std::string> rankAddress(const Login*, const kit::Value* filter, int64_t page);
[[nodiscard]] bool rank(const Login*, const kit::Value* filter, int64_t page, ListReply, NoReply);
// The filtered reload: its first page, past the reply cache.
[[nodiscard]] bool rankFiltered(const Login*, const kit::Value& filter, ListReply, NoReply);

// The user's readings: a student's own, or a teacher's students'.
std::optional<std::string> resultsAddress(const Login*, int64_t page);
[[nodiscard]] bool results(const Login*, int64_t page, ListReply, NoReply);

// Search of the readings by `keyword` (escaped here as one query value).
std::optional<std::string> searchAddress(const Login*, const std::string& keyword, int64_t page);
[[nodiscard]] bool search(const Login*, const std::string& keyword, int64_t page, ListReply);

}
