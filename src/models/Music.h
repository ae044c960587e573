#pragma once

#include <memory>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {

// The style of a piece of music or of a picture. Fields hold the JSON values as sent.
class Music {
public:
    static std::shared_ptr<Music> initWithDic(const kit::Value& dic);

    kit::Value valueForKey(const std::string& key) const;
    void setValueForKey(const kit::Value& value, const std::string& key);

    kit::Value idd;
    kit::Value name;
    kit::Value created_at;
};

}
