/*
 * Keeps observers in a map keyed by a rising id, so delivery follows registration order. post()
 * first copies the handlers whose name matches, then calls each one whose entry is still present,
 * so handlers may add observers or drop tokens while a post runs. A token's cancel erases its
 * entry only while the center's m_alive flag still exists, which ends with the center.
 */
#include "kit/core/NotificationCenter.h"

#include <vector>

namespace kit {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const std::string& name, Value object, Value userInfo)
{
    Notification n { name, std::move(object), std::move(userInfo) };
    // Handlers are held by shared_ptr, so each stays callable even if its entry is erased during
    // this post; observers added during the post are not called.
    std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void(const Notification&)>>>> targets;
    for (auto& [id, entry] : m_entries) {
        if (entry.name == name)
            targets.emplace_back(id, entry.handler);
    }
    for (auto& [id, handler] : targets) {
        // An observer removed by an earlier handler in this post is not called.
        if (m_entries.contains(id))
            (*handler)(n);
    }
}

ObserverToken NotificationCenter::observe(const std::string& name, std::function<void(const Notification&)> handler)
{
    uint64_t id = m_next++;
    m_entries.emplace(id, Entry { name, std::make_shared<std::function<void(const Notification&)>>(std::move(handler)) });
    std::weak_ptr<bool> alive = m_alive;
    return ObserverToken([this, id, alive] {
        if (alive.lock())
            m_entries.erase(id);
    });
}

size_t NotificationCenter::observerCount(const std::string& name) const
{
    size_t n = 0;
    for (auto& [id, entry] : m_entries)
        n += entry.name == name;
    return n;
}

void NotificationCenter::removeAllObservers()
{
    m_entries.clear();
}

}
