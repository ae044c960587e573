#include "kit/ui/WebImage.h"

#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

#include "kit/net/ImageLoader.h"
#include "kit/render/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

enum class Slot {
    Image,
    ButtonImage,
    ButtonBackground,
};

using Key = std::tuple<const void*, Slot, unsigned>;

// The load each view slot waits for. Keys are addresses of live views; an entry goes when its
// load completes or is replaced.
std::map<Key, uint64_t>& currentLoads()
{
    static std::map<Key, uint64_t> loads;
    return loads;
}

void forget(const Key& key)
{
    auto& loads = currentLoads();
    auto it = loads.find(key);
    if (it == loads.end())
        return;
    ImageLoader::shared().cancel(it->second);
    loads.erase(it);
}

// The pixels a view needs of its picture: its own size on screen, or, before it has one (a
// cell not laid out yet), the screen's, which no view on it outgrows.
Size neededPixels(const View& view)
{
    Size points = view.bounds().size;
    if (points.width <= 0 || points.height <= 0)
        points = Screen::main().size();
    double scale = Screen::main().scale();
    return { std::ceil(points.width * scale), std::ceil(points.height * scale) };
}

template<typename V>
void load(const std::shared_ptr<V>& view, const Key& key, const std::string& url, std::function<void(V&, std::shared_ptr<Image>)> apply)
{
    forget(key);
    apply(*view, nullptr);
    if (url.empty())
        return;
    auto& loader = ImageLoader::shared();
    Size needed = neededPixels(*view);
    if (auto image = loader.imageFromMemoryCache(url, needed)) {
        apply(*view, image);
        return;
    }
    std::weak_ptr<V> weak = view;
    auto id = std::make_shared<uint64_t>(0);
    *id = loader.loadImage(url, needed, [weak, key, id, apply](std::shared_ptr<Image> image) {
        auto& loads = currentLoads();
        auto it = loads.find(key);
        if (it == loads.end() || it->second != *id)
            return;
        loads.erase(it);
        if (auto view = weak.lock())
            apply(*view, std::move(image));
    });
    currentLoads()[key] = *id;
}

}

void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url)
{
    if (!view)
        return;
    load<ImageView>(view, { view.get(), Slot::Image, 0 }, url, [](ImageView& v, std::shared_ptr<Image> image) { v.setImage(std::move(image)); });
}

void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state)
{
    if (!button)
        return;
    load<Button>(button, { button.get(), Slot::ButtonImage, static_cast<unsigned>(state) }, url,
        [state](Button& b, std::shared_ptr<Image> image) { b.setImage(std::move(image), state); });
}

void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state)
{
    if (!button)
        return;
    load<Button>(button, { button.get(), Slot::ButtonBackground, static_cast<unsigned>(state) }, url,
        [state](Button& b, std::shared_ptr<Image> image) { b.setBackgroundImage(std::move(image), state); });
}

void cancelCurrentImageLoad(const ImageView* view)
{
    forget({ view, Slot::Image, 0 });
}

}
