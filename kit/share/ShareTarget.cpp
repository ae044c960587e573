/*
 * Maps each ShareTarget to its stable key and its display title through one table, and finds a
 * target again from its key.
 */
#include "kit/share/ShareTarget.h"

#include <array>
#include <utility>

namespace kit {

namespace {

struct Entry {
    ShareTarget target;
    const char* key;
    const char* title;
};

// Keys and titles come only from this table, so a target added to the enum needs a row here.
constexpr std::array<Entry, 5> entries { {
    { ShareTarget::Weibo, "weibo", "新浪微博" },
    { ShareTarget::QQFriend, "qq_friend", "QQ好友" },
    { ShareTarget::QQZone, "qq_zone", "QQ空间" },
    { ShareTarget::WeChatTimeline, "wechat_timeline", "微信朋友圈" },
    { ShareTarget::WeChatChat, "wechat_chat", "微信好友" },
} };

const Entry& entryFor(ShareTarget target)
{
    for (auto& entry : entries) {
        if (entry.target == target)
            return entry;
    }
    // A target with no row here gets the first row's key and title.
    return entries[0];
}

}

std::string shareTargetKey(ShareTarget target)
{
    return entryFor(target).key;
}

std::optional<ShareTarget> shareTargetFromKey(std::string_view key)
{
    for (auto& entry : entries) {
        // Matching is exact and case-sensitive; an unknown or empty key gives nullopt.
        if (key == entry.key)
            return entry.target;
    }
    return std::nullopt;
}

std::string shareTargetTitle(ShareTarget target)
{
    return entryFor(target).title;
}

}
