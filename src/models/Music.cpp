#include "models/Music.h"

#include "models/RecordKeys.h"

namespace tamsola {

namespace {

const RecordKeys<Music>& keys()
{
    static const RecordKeys<Music> table({
        { "idd", &Music::idd },
        { "name", &Music::name },
        { "created_at", &Music::created_at },
    });
    return table;
}

}

std::shared_ptr<Music> Music::initWithDic(const kit::Value& dic)
{
    auto music = std::make_shared<Music>();
    keys().fill(*music, dic);
    return music;
}

kit::Value Music::valueForKey(const std::string& key) const
{
    return keys().valueForKey(*this, key);
}

void Music::setValueForKey(const kit::Value& value, const std::string& key)
{
    keys().setValueForKey(*this, value, key);
}

}
