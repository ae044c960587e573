#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// The reusable views of a list (cells, headers), kept by key: the factories registered for each
// key, and the views that scrolled out of sight waiting to be handed out again. A table or
// collection view owns one per kind of view; it builds with the factory only when nothing waits.
template<typename T, typename... BuildArgs>
class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<T>(BuildArgs...)>;

    void registerFactory(const std::string& key, Factory factory) { m_factories[key] = std::move(factory); }

    // A waiting view, prepared for reuse; nullptr when none waits under the key.
    std::shared_ptr<T> takeWaiting(const std::string& key)
    {
        auto it = m_waiting.find(key);
        if (it == m_waiting.end() || it->second.empty())
            return nullptr;
        auto view = std::move(it->second.back());
        it->second.pop_back();
        view->prepareForReuse();
        return view;
    }

    // A new view from the key's factory; nullptr when none is registered.
    std::shared_ptr<T> build(const std::string& key, BuildArgs... args) const
    {
        auto it = m_factories.find(key);
        return it != m_factories.end() && it->second ? it->second(std::forward<BuildArgs>(args)...) : nullptr;
    }

    // Takes the view out of the list and keeps it for the next dequeue of its key.
    void putBack(const std::string& key, std::shared_ptr<T> view)
    {
        view->removeFromSuperview();
        m_waiting[key].push_back(std::move(view));
    }

    size_t waitingCount() const
    {
        size_t count = 0;
        for (auto& [key, views] : m_waiting)
            count += views.size();
        return count;
    }

private:
    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<T>>> m_waiting;
};

}
