/*
 * Keeps the chosen language in one atomic, so any thread reads and sets it without a lock.
 */
#include "kit/core/Localization.h"

#include <atomic>

namespace kit {

namespace {

std::atomic<Language> s_language { Language::English };

}

Language Localization::language()
{
    return s_language;
}

void Localization::setLanguage(Language language)
{
    s_language = language;
}

}
