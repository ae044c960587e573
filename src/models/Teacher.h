#pragma once

#include <memory>

#include "kit/core/Value.h"

namespace tamsola {

// The teacher object of a reading entry in the own-readings and ranking lists: only "id" and
// "name" are taken, as they come.
class Teacher {
public:
    static std::shared_ptr<Teacher> initWithDic(const kit::Value& dic);

    kit::Value idd;
    kit::Value name;
};

}
