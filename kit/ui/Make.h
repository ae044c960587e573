#pragma once

#include <memory>
#include <utility>

namespace kit {

// Views and view controllers come only from make<T>(): it builds the object and runs its
// didCreate() hook, where the object may hand out weak pointers to itself (targets, delegates
// and callbacks need them; a constructor cannot). View and ViewController each declare the pure
// hook onlyKitMakeCreatesThis(), which only the final wrapper below implements, so every class
// derived from them stays abstract: std::make_shared<SomeView>(), `new SomeView` or a view on
// the stack do not compile.
template<typename T>
class MadeByKit final : public T {
public:
    using T::T;

private:
    void onlyKitMakeCreatesThis() override { }
};

template<typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args)
{
    std::shared_ptr<T> object = std::make_shared<MadeByKit<T>>(std::forward<Args>(args)...);
    object->didCreate();
    return object;
}

}
