#include "models/Slider.h"

#include "models/RecordKeys.h"

namespace tamsola {

namespace {

const RecordKeys<Slider>& keys()
{
    static const RecordKeys<Slider> table({
        { "idd", &Slider::idd },
        { "count", &Slider::count },
        { "title", &Slider::title },
        { "check", &Slider::check },
        { "demonstrate", &Slider::demonstrate },
        { "name", &Slider::name },
        { "content", &Slider::content },
        { "img_url", &Slider::img_url },
        { "created_at", &Slider::created_at },
        { "sequence_number", &Slider::sequence_number },
        { "music_style_id", &Slider::music_style_id },
        { "music_style", &Slider::music_style },
        { "file_url", &Slider::file_url },
        { "background_imgs_style_id", &Slider::background_imgs_style_id },
        { "background_imgs_style", &Slider::background_imgs_style },
    });
    return table;
}

}

std::shared_ptr<Slider> Slider::initWithDic(const kit::Value& dic)
{
    auto slider = std::make_shared<Slider>();
    keys().fill(*slider, dic);
    return slider;
}

kit::Value Slider::valueForKey(const std::string& key) const
{
    return keys().valueForKey(*this, key);
}

void Slider::setValueForKey(const kit::Value& value, const std::string& key)
{
    keys().setValueForKey(*this, value, key);
}

}
