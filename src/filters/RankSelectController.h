#pragma once

#include "filters/FilterSelectController.h"

namespace tamsola {

// The ranking filter: the list ("全部", "周榜", "月榜"), subject, district, school, grade and
// class. "确定" posts "排行榜刷新" with the five ids and "rank" ("all", "week" or "month").
class RankSelectController : public FilterSelectController {
public:
    RankSelectController();

    // The chosen period; by name only, with no id.
    Choices rankList { listAll() };

    // "all" for "全部", "week" for "周榜", "month" for any other name.
    static const char* rankValue(const Slider& period);

    void checkButtonClick() override;

protected:
    Choices& choices(FilterLevel) override;

private:
    static std::shared_ptr<Slider> listAll();
};

}
