#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Forward.h"

namespace kit {

// Named interface files: the application registers, under a file's name, a builder that makes
// its top-level views with their outlets connected. load() runs the builder and then
// awakeFromNib() on each top-level view; "first object" and "last object" keep their meaning.
class InterfaceFile {
public:
    using Builder = std::function<std::vector<std::shared_ptr<View>>()>;

    static void registerBuilder(const std::string& name, Builder);
    static bool exists(const std::string& name);
    // The top-level views in order; empty when no such file is registered.
    static std::vector<std::shared_ptr<View>> load(const std::string& name);
    static std::shared_ptr<View> firstObject(const std::string& name);
    static std::shared_ptr<View> lastObject(const std::string& name);

    template<typename T>
    static std::shared_ptr<T> firstObjectAs(const std::string& name)
    {
        return std::dynamic_pointer_cast<T>(firstObject(name));
    }
};

}
