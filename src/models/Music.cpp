/*
 * Lists Music's three fields by key for KeyedRecord, building the table once on first use.
 */
#include "models/Music.h"

namespace tamsola {

const Music::Fields& Music::fields()
{
    static const Fields table {
        { "idd", &Music::idd },
        { "name", &Music::name },
        { "created_at", &Music::created_at },
    };
    return table;
}

}
