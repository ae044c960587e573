/*
 * Sends a teacher's rating as a PUT and a praise as a POST through RequestManager. Each request
 * reports only success or failure to its callbacks and ignores the reply body. praiseFields picks
 * the role field from the is_teacher value's description text before a praise can be built.
 */
#include "api/Review.h"

#include <string>
#include <string_view>

#include "api/Endpoints.h"
#include "kit/net/RequestManager.h"
#include "support/DecimalId.h"

namespace tamsola::api {

namespace {

bool saysText(const kit::Value& value, std::string_view text)
{
    // A nil value never matches, whatever its description would be.
    return !value.isNil() && value.description() == text;
}

}

bool rate(const kit::Value& entryId, const kit::Value& score, const kit::Value& teacherId, std::function<void()> rated, std::function<void()> failed)
{
    auto entry = DecimalId::text(entryId);
    // An entry id that is not decimal means nothing is sent.
    if (!entry)
        return false;
    auto fields = kit::Value::dictionary();
    fields.set("rate", score);
    // teacher_id is left out when it is nil, so only "rate" is sent.
    if (!teacherId.isNil())
        fields.set("teacher_id", teacherId);
    kit::RequestManager().put(
        address(endpoint::rate, {}, *entry), fields,
        [rated = std::move(rated)](const kit::RequestManager::Reply&) { rated(); },
        [failed = std::move(failed)](const kit::URLError&) { failed(); });
    return true;
}

std::optional<kit::Value> praiseFields(const kit::Value& isTeacher, const kit::Value& userId, const kit::Value& entryId)
{
    std::string userField;
    if (saysText(isTeacher, "true"))
        userField = "teacher_id";
    else if (saysText(isTeacher, "false"))
        userField = "student_id";
    // Example: isTeacher "true", userId 9 and a nil entryId give {teacher_id: 9}. A nil userId
    // gives none.
    if (userField.empty() || userId.isNil())
        return std::nullopt;
    auto fields = kit::Value::dictionary();
    fields.set(userField, userId);
    if (!entryId.isNil())
        fields.set("read_aloud_id", entryId);
    return fields;
}

void praise(const kit::Value& fields, std::function<void()> praised, std::function<void()> failed)
{
    kit::RequestManager().post(
        address(endpoint::praise), fields,
        [praised = std::move(praised)](const kit::RequestManager::Reply&) { praised(); },
        [failed = std::move(failed)](const kit::URLError&) { failed(); });
}

}
