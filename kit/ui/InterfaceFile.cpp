/*
 * Keeps a name-to-builder registry. load runs the named builder and calls awakeFromNib on each
 * non-null view it returns. firstObject and lastObject run a complete load on every call.
 */
#include "kit/ui/InterfaceFile.h"

#include <map>

#include "kit/ui/View.h"

namespace kit {

static std::map<std::string, InterfaceFile::Builder>& builders()
{
    // A function-local static is constructed on first use, so builders registered from other
    // static initializers still find the map.
    static std::map<std::string, InterfaceFile::Builder> registry;
    return registry;
}

void InterfaceFile::registerBuilder(const std::string& name, Builder builder)
{
    // Registering a name again replaces the earlier builder.
    builders()[name] = std::move(builder);
}

bool InterfaceFile::exists(const std::string& name)
{
    return builders().contains(name);
}

std::vector<std::shared_ptr<View>> InterfaceFile::load(const std::string& name)
{
    auto it = builders().find(name);
    if (it == builders().end())
        return {};
    auto views = it->second();
    for (auto& view : views) {
        // Null entries stay in the result but are not awakened, so firstObject or lastObject can
        // return null.
        if (view)
            view->awakeFromNib();
    }
    return views;
}

std::shared_ptr<View> InterfaceFile::firstObject(const std::string& name)
{
    auto views = load(name);
    return views.empty() ? nullptr : views.front();
}

std::shared_ptr<View> InterfaceFile::lastObject(const std::string& name)
{
    auto views = load(name);
    return views.empty() ? nullptr : views.back();
}

}
