/*
 * Joins the five filter values into the server's query string. Each value is written as its "%@"
 * text, looked up under the notification filter keys.
 */
#include "home/ListFilter.h"

#include "support/Notifications.h"

namespace tamsola {

std::string ListFilter::query(const kit::Value& filter)
{
    namespace key = notification::filterKey;
    return kit::format("subject_id=%@&district_id=%@&school_id=%@&grade_id=%@&team_class_id=%@", filter[key::subject], filter[key::district], filter[key::school],
        filter[key::grade], filter[key::teamClass]);
}

}
