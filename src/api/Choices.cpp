/*
 * Builds the addresses of the filter lists (subjects, districts, schools, grades, classes) and
 * turns a list reply into choices. Addresses that take parent ids return nothing when an id has no
 * decimal text, so no request goes out with a broken query. fetchChoices fetches the raw bytes and
 * parses them here.
 */
#include "api/Choices.h"

#include "api/Endpoints.h"
#include "kit/net/RequestManager.h"
#include "models/Slider.h"
#include "support/DecimalId.h"

namespace tamsola::api {

std::string subjectsAddress()
{
    return address(endpoint::subjects);
}

std::string districtsAddress()
{
    return address(endpoint::districts);
}

std::optional<std::string> schoolsAddress(const kit::Value& districtId)
{
    auto district = DecimalId::text(districtId);
    if (!district)
        return std::nullopt;
    return address(endpoint::schools, "district_id=" + *district);
}

std::string gradesAddress()
{
    return address(endpoint::grades);
}

std::optional<std::string> teamClassesAddress(const kit::Value& schoolId, const kit::Value& gradeId)
{
    auto school = DecimalId::text(schoolId);
    auto grade = DecimalId::text(gradeId);
    if (!school || !grade)
        return std::nullopt;
    return address(endpoint::teamClasses, "school_id=" + *school + "&grade_id=" + *grade);
}

std::optional<Choices> choicesFromReply(std::string_view body)
{
    // A body that is no JSON array gives no choices at all. An array whose elements are all
    // dropped instead gives an empty list.
    auto json = kit::RequestManager::parseJsonDocument(body);
    if (!json || !json->isArray())
        return std::nullopt;
    // A choice goes on to the filter screen by its id: elements that are no object, or have no
    // whole-number id, are no choices.
    Choices choices;
    for (size_t i = 0; i < json->count(); ++i) {
        auto element = (*json)[i];
        if (!element.isDictionary())
            continue;
        auto record = Slider::initWithDic(element);
        if (DecimalId::value(record->idd))
            choices.push_back(record);
    }
    return choices;
}

void fetchChoices(const std::string& address, std::function<void(std::optional<Choices>)> done, std::function<void(const kit::URLError&)> failed)
{
    kit::RequestManager manager;
    // Raw keeps the body as bytes, so choicesFromReply does all the parsing.
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.get(
        address, [done = std::move(done)](const kit::RequestManager::Reply& reply) { done(choicesFromReply(reply.body)); },
        std::move(failed));
}

}
