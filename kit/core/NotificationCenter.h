#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"

namespace kit {

struct Notification {
    std::string name;
    Value object;
    Value userInfo;
};

// Named notifications between screens. Delivery is synchronous, on the poster's thread, in the
// order observers registered. An observer lives as long as its token.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    void post(const std::string& name, Value object = {}, Value userInfo = {});
    [[nodiscard]] ObserverToken observe(const std::string& name, std::function<void(const Notification&)>);
    size_t observerCount(const std::string& name) const;
    void removeAllObservers();

private:
    struct Entry {
        std::string name;
        std::shared_ptr<std::function<void(const Notification&)>> handler;
    };
    std::map<uint64_t, Entry> m_entries;
    uint64_t m_next { 0 };
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

}
