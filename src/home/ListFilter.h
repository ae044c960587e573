#pragma once

#include <string>

#include "kit/core/Value.h"

namespace tamsola {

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

}
