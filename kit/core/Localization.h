#pragma once

namespace kit {

// The language the platform speaks in its own texts (the default title of a back button, for
// one), as an application's bundle chooses it. English until the application names another.
enum class Language {
    English,
    SimplifiedChinese,
};

class Localization {
public:
    static Language language();
    static void setLanguage(Language);
};

}
