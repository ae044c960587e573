#pragma once

#include <map>
#include <string>
#include <string_view>

#include "kit/core/Geometry.h"
#include "kit/net/Url.h"
#include "support/Screen.h"

namespace tamsola {

// The sharing service's registration as the deployment gives it: the application key and the
// ids and secrets of the QQ, WeChat and Weibo targets. Empty unless configured.
struct ShareCredentials {
    std::string appKey;
    std::string qqAppId;
    std::string qqAppKey;
    std::string wechatAppId;
    std::string wechatAppSecret;
    std::string weiboAppKey;
    std::string weiboAppSecret;
    // A target's web share address on a desktop, by target key ("weibo", "qq_friend", ...),
    // from TAMSOLA_SHARE_<KEY>_URL.
    std::map<std::string, std::string> shareUrls;
};

// The application's deployment settings. Read from the environment, which wins, and from
// "settings.conf" (KEY=value lines, "#" comments) in the home folder:
//   TAMSOLA_SERVER_URL   server base URL, without a trailing "/"
//   TAMSOLA_HOME         home folder (Documents, Library, Library/Caches)
//   TAMSOLA_SCREEN       screen preset "WxH" (320x480, 320x568, 375x667, 414x736)
//   TAMSOLA_SHARE_APP_KEY, TAMSOLA_SHARE_QQ_APP_ID, TAMSOLA_SHARE_QQ_APP_KEY,
//   TAMSOLA_SHARE_WECHAT_APP_ID, TAMSOLA_SHARE_WECHAT_APP_SECRET,
//   TAMSOLA_SHARE_WEIBO_APP_KEY, TAMSOLA_SHARE_WEIBO_APP_SECRET,
//   TAMSOLA_SHARE_<TARGET>_URL (WEIBO, QQ_FRIEND, QQ_ZONE, WECHAT_TIMELINE, WECHAT_CHAT)
//   TAMSOLA_AUDIO        "null": no sound device, whatever the machine has
//   TAMSOLA_URL_OPENER   the program that opens share addresses (else xdg-open)
//   TAMSOLA_RESOURCES    the resources folder (else the source tree's)
// current() is what the application reads; the entry points and tests set it before launch.
class Settings {
public:
    static const Settings& current();
    static void setCurrent(Settings);

    // `overrides` (variables given on a command line) first, then the environment, then the
    // settings file of the home folder they name (or of the kit's default home).
    static Settings load(const std::map<std::string, std::string>& overrides = {});
    // The same from explicit sources (the file's text and a lookup of variables).
    static Settings fromSources(const std::map<std::string, std::string>& environment, const std::string& fileText);

    // The base URL every API path and relative media path is appended to.
    static const std::string& serverUrl() { return current().serverBaseUrl; }
    // A path the server handed out (a picture, a sound) as an address on the server: always
    // below the base URL, whatever the path starts with, and escaped where it has characters
    // that may not stand in an address (its valid "%XX" escapes kept as they are).
    static std::string serverAddress(std::string_view path) { return kit::net::joinUrl(serverUrl(), kit::net::escapeAddressOnce(path)); }

    std::string serverBaseUrl;
    std::string home;
    kit::Size screenSize { presetSize(Screen::Size375x667) };
    ShareCredentials share;
    bool nullAudio { false };
    std::string urlOpener;
    std::string resources;
};

}
