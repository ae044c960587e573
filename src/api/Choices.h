#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/net/URLError.h"

namespace tamsola {
class Slider;
}

namespace tamsola::api {

// The filter screens' choice lists. A school or class list needs whole-number ids (DecimalId):
// with another id there is no address, and nothing is asked.
std::string subjectsAddress();
std::string districtsAddress();
std::optional<std::string> schoolsAddress(const kit::Value& districtId);
std::string gradesAddress();
std::optional<std::string> teamClassesAddress(const kit::Value& schoolId, const kit::Value& gradeId);

// A choice list as the filter screens take it: one record per object of the reply's array that
// has a whole-number id. None when the reply is no JSON array.
using Choices = std::vector<std::shared_ptr<Slider>>;
std::optional<Choices> choicesFromReply(std::string_view body);

// GETs a choice list (any content type): `done` gets choicesFromReply of the body; `failed` the
// error of a request that failed. One of the two runs, on the main thread.
void fetchChoices(const std::string& address, std::function<void(std::optional<Choices>)> done, std::function<void(const kit::URLError&)> failed);

}
