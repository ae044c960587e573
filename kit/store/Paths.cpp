/*
 * Holds the home folder in a static string guarded by s_mutex, where empty means not chosen yet;
 * home() fills it from the environment on demand and setHome() sets it. Each time a home is chosen
 * the standard folders are created, with failures ignored, and the other accessors append fixed
 * subpaths to home().
 */
#include "kit/store/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kit/store/Files.h"

namespace kit {

namespace {

std::mutex s_mutex;
std::string s_home;

std::string normalized(const std::string& folder)
{
    std::error_code error;
    // Relative text becomes absolute against the working folder, or stays as given on error; e.g.
    // "a/./b/../c/" becomes "<cwd>/a/c/" and the loop drops the final slash, while "/" stays as it
    // is.
    auto path = std::filesystem::absolute(folder, error);
    if (error)
        path = folder;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Only home may need intermediates; the others are made in order, so each parent exists first.
void createStandardFolders(const std::string& home)
{
    (void)Files::createDirectory(home, Files::Intermediates::Yes);
    (void)Files::createDirectory(home + "/Documents", Files::Intermediates::No);
    (void)Files::createDirectory(home + "/Library", Files::Intermediates::No);
    (void)Files::createDirectory(home + "/Library/Caches", Files::Intermediates::No);
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}

std::string Paths::defaultHome()
{
    if (auto data = environment("XDG_DATA_HOME"); !data.empty())
        return normalized(data + "/tamsola");
    if (auto user = environment("HOME"); !user.empty())
        return normalized(user + "/.local/share/tamsola");
    return normalized(".tamsola");
}

std::string Paths::home()
{
    std::lock_guard lock(s_mutex);
    if (s_home.empty()) {
        s_home = defaultHome();
        createStandardFolders(s_home);
    }
    return s_home;
}

void Paths::setHome(const std::string& folder)
{
    std::lock_guard lock(s_mutex);
    s_home = normalized(folder);
    createStandardFolders(s_home);
}

void Paths::resetHome()
{
    std::lock_guard lock(s_mutex);
    s_home.clear();
}

std::string Paths::documents()
{
    return home() + "/Documents";
}

std::string Paths::library()
{
    return home() + "/Library";
}

std::string Paths::caches()
{
    return home() + "/Library/Caches";
}

std::string Paths::preferences()
{
    return home() + "/Library/Preferences";
}

}
