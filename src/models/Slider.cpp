/*
 * Gives Slider its key table, pairing each JSON key with the member it fills; the record's id is
 * listed under "idd", not "id".
 */
#include "models/Slider.h"

namespace tamsola {

const Slider::Fields& Slider::fields()
{
    // A function-local static: built once, on the first call, and the same table is returned to
    // every caller after that.
    static const Fields table {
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
    };
    return table;
}

}
