#pragma once

#include "kit/core/Value.h"
#include "models/KeyedRecord.h"

namespace tamsola {

// The signed-in user, and every part of a reading entry. Fields hold the JSON values as the
// server sent them (a number field may hold a text); nil until filled. Shared by reference
// between a feed and the detail page it opens.
class Login : public KeyedRecord<Login> {
public:
    static const Fields& fields();

    kit::Value idd;
    kit::Value name;
    kit::Value is_teacher;
    kit::Value music_name;
    kit::Value praise;
    kit::Value is_praised;
    kit::Value title;
    kit::Value content;
    kit::Value img_url;
    kit::Value library;
    kit::Value grade;
    kit::Value count;
    kit::Value rate_time;
    kit::Value rate;
    kit::Value created_at;
    kit::Value read_aloud_file;
    kit::Value comment;
    kit::Value school;
    kit::Value team_class;
    kit::Value teacher_name;
    kit::Value district;
};

}
