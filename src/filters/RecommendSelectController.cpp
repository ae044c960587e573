/*
 * Sets up the recommendation filter with five levels and no period list. On confirm it posts the
 * base class's five-id user info.
 */
#include "filters/RecommendSelectController.h"

#include "support/Notifications.h"

namespace tamsola {

RecommendSelectController::RecommendSelectController()
    : FilterSelectController({ FilterLevel::Subject, FilterLevel::District, FilterLevel::School, FilterLevel::Grade, FilterLevel::Class })
{
}

void RecommendSelectController::checkButtonClick()
{
    confirm(notification::recommendFilterChosen, filterUserInfo());
}

}
