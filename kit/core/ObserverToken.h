/*
 * Wraps one cancel function that runs at most once: reset(), destruction and move-assigning over a
 * token each call it, and moving takes it away so the source holds nothing.
 */
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace kit {

// Keeps a subscription alive; destroying (or reset()-ing) the token unsubscribes. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    ObserverToken(ObserverToken&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    ObserverToken& operator=(ObserverToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }

    void reset()
    {
        // The function is cleared before it runs, so a cancel that reaches this token again does
        // not call it twice.
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }
    explicit operator bool() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

}
