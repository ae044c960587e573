/*
 * Holds a value and a shared map of handlers keyed by a rising id. set() swaps in the new value,
 * then calls a copy of the handlers in id order, skipping any whose token was dropped during the
 * call. Tokens hold the map only weakly, so a token that outlives the Observable cancels nothing.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "kit/core/ObserverToken.h"

namespace kit {

// A value whose changes are reported synchronously to observers with the old and the new value
// (every set is reported, also when the value stays the same).
template<typename T>
class Observable {
public:
    using Handler = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() = default;
    explicit Observable(T initial)
        : m_value(std::move(initial))
    {
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

    void set(T value)
    {
        T old = std::exchange(m_value, std::move(value));
        // The copy lets a handler add or remove observers while the loop runs; handlers added
        // during this set() are not called.
        auto handlers = *m_handlers;
        for (auto& [id, handler] : handlers) {
            if (m_handlers->contains(id))
                (*handler)(old, m_value);
        }
    }
    Observable& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] ObserverToken observe(Handler handler)
    {
        uint64_t id = m_next++;
        m_handlers->emplace(id, std::make_shared<Handler>(std::move(handler)));
        std::weak_ptr<std::map<uint64_t, std::shared_ptr<Handler>>> weak = m_handlers;
        return ObserverToken([weak, id] {
            if (auto handlers = weak.lock())
                handlers->erase(id);
        });
    }

private:
    T m_value {};
    std::shared_ptr<std::map<uint64_t, std::shared_ptr<Handler>>> m_handlers { std::make_shared<std::map<uint64_t, std::shared_ptr<Handler>>>() };
    uint64_t m_next { 0 };
};

}
