/*
 * Lists Login's fields by their JSON keys for KeyedRecord. The table is built once, on the first
 * call, and every key lookup scans it in order. A key not listed here is ignored when filling and
 * reads as nil.
 */
#include "models/Login.h"

namespace tamsola {

const Login::Fields& Login::fields()
{
    // The first entry is keyed "idd", not "id"; KeyedRecord turns a JSON "id" into "idd" before
    // looking it up.
    static const Fields table {
        { "idd", &Login::idd },
        { "name", &Login::name },
        { "is_teacher", &Login::is_teacher },
        { "music_name", &Login::music_name },
        { "praise", &Login::praise },
        { "is_praised", &Login::is_praised },
        { "title", &Login::title },
        { "content", &Login::content },
        { "img_url", &Login::img_url },
        { "library", &Login::library },
        { "grade", &Login::grade },
        { "count", &Login::count },
        { "rate_time", &Login::rate_time },
        { "rate", &Login::rate },
        { "created_at", &Login::created_at },
        { "read_aloud_file", &Login::read_aloud_file },
        { "comment", &Login::comment },
        { "school", &Login::school },
        { "team_class", &Login::team_class },
        { "teacher_name", &Login::teacher_name },
        { "district", &Login::district },
    };
    return table;
}

}
