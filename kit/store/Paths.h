#pragma once

#include <string>

namespace kit {

// The application's sandbox: one home folder holding Documents, Library and Library/Caches, as a
// phone gives every application. Paths the application builds by hand, such as
// home() + "/Documents/app.db", are relative to this folder.
//
// The home folder is $XDG_DATA_HOME/tamsola, else ~/.local/share/tamsola, unless the application
// moves it with setHome() (from its settings; tests use their own). The standard folders are created
// when a home is first used. Texts come back absolute, without a trailing "/". Thread-safe.
class Paths {
public:
    static std::string home();
    static void setHome(const std::string& folder);
    // Back to the folder the environment names.
    static void resetHome();
    static std::string defaultHome();

    static std::string documents();
    static std::string library();
    static std::string caches();
    // Library/Preferences, where user defaults keep their files.
    static std::string preferences();
};

}
