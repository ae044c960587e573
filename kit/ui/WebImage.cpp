#include "kit/ui/WebImage.h"

#include <functional>
#include <map>
#include <optional>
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

// The pixels a view covers on screen. A view not laid out yet (a cell filled before its first
// layout) is laid out first by those of its superviews that wait for a layout; one that still
// has no size has none.
Size coveredPixels(View& view)
{
    for (View* ancestor = view.superview(); view.bounds().isEmpty() && ancestor && ancestor->needsLayout(); ancestor = ancestor->superview())
        ancestor->layoutIfNeeded();
    Size points = view.bounds().size;
    if (points.width <= 0 || points.height <= 0)
        return {};
    double scale = Screen::main().scale();
    return { points.width * scale, points.height * scale };
}

template<typename V>
void load(const std::shared_ptr<V>& view, const Key& key, const std::string& url, ContentMode mode, std::function<void(V&, std::shared_ptr<Image>)> apply)
{
    forget(key);
    apply(*view, nullptr);
    if (url.empty())
        return;
    auto& loader = ImageLoader::shared();
    // A view without a size needs what the screen needs, which no view on it outgrows, and
    // gets no copy made for it.
    Size needed = coveredPixels(*view);
    std::optional<ContentMode> drawnIn = mode;
    if (needed.width <= 0 || needed.height <= 0) {
        needed = { Screen::main().size().width * Screen::main().scale(), Screen::main().size().height * Screen::main().scale() };
        drawnIn.reset();
    }
    if (auto image = loader.imageFromMemoryCache(url, needed, drawnIn)) {
        apply(*view, image);
        return;
    }
    std::weak_ptr<V> weak = view;
    auto id = std::make_shared<uint64_t>(0);
    *id = loader.loadImage(url, needed, drawnIn, [weak, key, id, apply](std::shared_ptr<Image> image) {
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
    load<ImageView>(view, { view.get(), Slot::Image, 0 }, url, view->contentMode(), [](ImageView& v, std::shared_ptr<Image> image) { v.setImage(std::move(image)); });
}

void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state)
{
    if (!button)
        return;
    load<Button>(button, { button.get(), Slot::ButtonImage, static_cast<unsigned>(state) }, url, ContentMode::Center,
        [state](Button& b, std::shared_ptr<Image> image) { b.setImage(std::move(image), state); });
}

void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state)
{
    if (!button)
        return;
    load<Button>(button, { button.get(), Slot::ButtonBackground, static_cast<unsigned>(state) }, url, ContentMode::ScaleToFill,
        [state](Button& b, std::shared_ptr<Image> image) { b.setBackgroundImage(std::move(image), state); });
}

void cancelCurrentImageLoad(const ImageView* view)
{
    forget({ view, Slot::Image, 0 });
}

}
