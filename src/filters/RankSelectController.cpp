/*
 * Sets up the ranking filter with six levels. The first level is a list of periods that this class
 * keeps itself. On confirm, the chosen period's name becomes a "rank" value added to the base
 * class's user info.
 */
#include "filters/RankSelectController.h"

#include "models/Slider.h"
#include "support/Notifications.h"

namespace tamsola {

RankSelectController::RankSelectController()
    : FilterSelectController({ FilterLevel::List, FilterLevel::Subject, FilterLevel::District, FilterLevel::School, FilterLevel::Grade, FilterLevel::Class })
{
}

std::shared_ptr<Slider> RankSelectController::listAll()
{
    auto choice = std::make_shared<Slider>();
    choice->name = "全部";
    return choice;
}

FilterSelectController::Choices& RankSelectController::choices(FilterLevel level)
{
    // Only the List level goes to rankList. Every other level uses the base class's storage.
    return level == FilterLevel::List ? rankList : FilterSelectController::choices(level);
}

const char* RankSelectController::rankValue(const Slider& period)
{
    const std::string& name = period.name.text();
    if (name == "全部")
        return "all";
    if (name == "周榜")
        return "week";
    return "month";
}

void RankSelectController::checkButtonClick()
{
    auto info = filterUserInfo();
    // rankList starts with the "全部" record from listAll, so if nothing replaces it, the rank sent
    // is "all".
    info.set(notification::filterKey::rank, rankValue(*rankList.front()));
    confirm(notification::rankFilterChosen, info);
}

}
