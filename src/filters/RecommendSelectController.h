#pragma once

#include "filters/FilterSelectController.h"

namespace tamsola {

// The recommendation filter: subject, district, school, grade and class. "确定" posts
// "推荐朗读刷新" with the five ids.
class RecommendSelectController : public FilterSelectController {
public:
    RecommendSelectController();

    void checkButtonClick() override;
};

}
