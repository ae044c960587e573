#pragma once

#include "kit/core/Value.h"
#include "models/KeyedRecord.h"

namespace tamsola {

// The general list item: article, banner, grade, piece of music, picture, reading mode, filter
// choice. Fields hold the JSON values as sent; nil until filled.
class Slider : public KeyedRecord<Slider> {
public:
    static const Fields& fields();

    kit::Value idd;
    kit::Value count;
    kit::Value title;
    kit::Value check;
    kit::Value demonstrate;
    kit::Value name;
    kit::Value content;
    kit::Value img_url;
    kit::Value created_at;
    kit::Value sequence_number;
    kit::Value music_style_id;
    kit::Value music_style;
    kit::Value file_url;
    kit::Value background_imgs_style_id;
    kit::Value background_imgs_style;
};

}
