#pragma once

#include <functional>
#include <optional>

#include "kit/core/Value.h"

namespace tamsola::api {

// A teacher's rating of a reading: a PUT of "rate" and "teacher_id" (when there is one) to the
// reading's address. False, and nothing sent, when the reading's id is no whole number.
bool rate(const kit::Value& entryId, const kit::Value& score, const kit::Value& teacherId, std::function<void()> rated, std::function<void()> failed);

// The praise request's fields by role ("teacher_id" or "student_id", then "read_aloud_id"), up
// to the first absent value; none when the role is neither "true" nor "false" or the user's id
// is absent, as such a praise would count for nobody.
std::optional<kit::Value> praiseFields(const kit::Value& isTeacher, const kit::Value& userId, const kit::Value& entryId);
// Posts a praise with those fields; any success counts.
void praise(const kit::Value& fields, std::function<void()> praised, std::function<void()> failed);

}
