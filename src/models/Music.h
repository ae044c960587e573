#pragma once

#include "kit/core/Value.h"
#include "models/KeyedRecord.h"

namespace tamsola {

// The style of a piece of music or of a picture. Fields hold the JSON values as sent.
class Music : public KeyedRecord<Music> {
public:
    static const Fields& fields();

    kit::Value idd;
    kit::Value name;
    kit::Value created_at;
};

}
