#include "models/Login.h"

#include "models/RecordKeys.h"

namespace tamsola {

namespace {

const RecordKeys<Login>& keys()
{
    static const RecordKeys<Login> table({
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
    });
    return table;
}

}

std::shared_ptr<Login> Login::initWithDic(const kit::Value& dic)
{
    auto login = std::make_shared<Login>();
    keys().fill(*login, dic);
    return login;
}

kit::Value Login::valueForKey(const std::string& key) const
{
    return keys().valueForKey(*this, key);
}

void Login::setValueForKey(const kit::Value& value, const std::string& key)
{
    keys().setValueForKey(*this, value, key);
}

}
