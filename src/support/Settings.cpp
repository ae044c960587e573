/*
 * Builds the application's Settings from TAMSOLA_ variables and a KEY=value file, and keeps one
 * shared copy. load() merges command-line overrides into the process environment, picks the home
 * folder from that merge, reads its settings.conf and passes both to fromSources(), where
 * environment values beat file values. The shared copy is made by load() on the first current() or
 * setCurrent(), and setCurrent() replaces it whole; one mutex serialises the two.
 */
#include "support/Settings.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/ui/Screen.h"

extern char** environ;

namespace tamsola {

namespace {

std::mutex s_mutex;
Settings& stored()
{
    // Runs load() once; even a first setCurrent() loads before overwriting, so the environment is
    // always read at least once.
    static Settings settings = Settings::load();
    return settings;
}

// Strips spaces, tabs and the CR a CRLF file leaves: "  a = b \r" gives "a = b"; an all-blank line
// gives empty.
std::string trimmed(const std::string& text)
{
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::map<std::string, std::string> parseFile(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Split at the first '=', so "K = a=b" stores K as "a=b"; a line without '=' is skipped,
        // and a repeated key keeps its last value.
        auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        values[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    return values;
}

std::map<std::string, std::string> processEnvironment()
{
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        // rfind at position 0 is a prefix test: only TAMSOLA_ variables are kept.
        if (text.rfind("TAMSOLA_", 0) != 0)
            continue;
        auto equals = text.find('=');
        if (equals != std::string::npos)
            values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return values;
}

}

const Settings& Settings::current()
{
    std::lock_guard lock(s_mutex);
    return stored();
}

void Settings::setCurrent(Settings settings)
{
    std::lock_guard lock(s_mutex);
    stored() = std::move(settings);
}

Settings Settings::load(const std::map<std::string, std::string>& overrides)
{
    auto environment = processEnvironment();
    for (auto& [key, value] : overrides)
        environment[key] = value;
    // Home is settled before the file is read, so a TAMSOLA_HOME inside settings.conf cannot
    // choose which file is read, though fromSources still copies it into home when the environment
    // has none. A missing file reads as empty text and gives defaults.
    std::string home = environment.count("TAMSOLA_HOME") ? environment["TAMSOLA_HOME"] : kit::Paths::defaultHome();
    return fromSources(environment, kit::Files::read(home + "/settings.conf").value_or(""));
}

Settings Settings::fromSources(const std::map<std::string, std::string>& environment, const std::string& fileText)
{
    auto values = parseFile(fileText);
    for (auto& [key, value] : environment)
        values[key] = value;
    auto value = [&values](const char* key) {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };

    Settings settings;
    settings.serverBaseUrl = value("TAMSOLA_SERVER_URL");
    while (!settings.serverBaseUrl.empty() && settings.serverBaseUrl.back() == '/')
        settings.serverBaseUrl.pop_back();
    settings.home = value("TAMSOLA_HOME");
    if (auto screen = value("TAMSOLA_SCREEN"); !screen.empty()) {
        // An unknown preset is logged and the default 375 x 667 size is kept.
        if (auto size = kit::Screen::sizeFromPreset(screen))
            settings.screenSize = *size;
        else
            kit::log("unknown screen preset %@, using %@x%@", screen, settings.screenSize.width, settings.screenSize.height);
    }
    settings.share.appKey = value("TAMSOLA_SHARE_APP_KEY");
    settings.share.qqAppId = value("TAMSOLA_SHARE_QQ_APP_ID");
    settings.share.qqAppKey = value("TAMSOLA_SHARE_QQ_APP_KEY");
    settings.share.wechatAppId = value("TAMSOLA_SHARE_WECHAT_APP_ID");
    settings.share.wechatAppSecret = value("TAMSOLA_SHARE_WECHAT_APP_SECRET");
    settings.share.weiboAppKey = value("TAMSOLA_SHARE_WEIBO_APP_KEY");
    settings.share.weiboAppSecret = value("TAMSOLA_SHARE_WEIBO_APP_SECRET");
    // Only the exact text "null" turns audio off.
    settings.nullAudio = value("TAMSOLA_AUDIO") == "null";
    settings.urlOpener = value("TAMSOLA_URL_OPENER");
    settings.resources = value("TAMSOLA_RESOURCES");
    for (const char* target : { "weibo", "qq_friend", "qq_zone", "wechat_timeline", "wechat_chat" }) {
        std::string key = "TAMSOLA_SHARE_";
        for (const char* c = target; *c; ++c)
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        // e.g. "qq_friend" reads TAMSOLA_SHARE_QQ_FRIEND_URL; an empty or unset value leaves that
        // target out of shareUrls.
        if (auto url = value((key + "_URL").c_str()); !url.empty())
            settings.share.shareUrls[target] = url;
    }
    return settings;
}

}
