/*
 * Builds a Teacher from a dictionary, taking only its "id" and "name" values.
 */
#include "models/Teacher.h"

namespace tamsola {

std::shared_ptr<Teacher> Teacher::initWithDic(const kit::Value& dic)
{
    auto teacher = std::make_shared<Teacher>();
    teacher->idd = dic["id"];
    teacher->name = dic["name"];
    return teacher;
}

}
