#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The services content can be shared to.
enum class ShareTarget {
    Weibo,
    QQFriend,
    QQZone,
    WeChatTimeline,
    WeChatChat,
};

// A stable name for settings and logs ("weibo", "qq_friend", "qq_zone", "wechat_timeline",
// "wechat_chat").
std::string shareTargetKey(ShareTarget);
std::optional<ShareTarget> shareTargetFromKey(std::string_view);
// What the share sheet shows for the target.
std::string shareTargetTitle(ShareTarget);

}
