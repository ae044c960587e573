/*
 * Loads pictures by URL in three stages: the memory cache, a file in the disk cache, then a
 * network transfer. Loads of one URL share one Pending entry keyed by the URL, and m_loads maps
 * each load id to that URL so that cancel() can drop a single waiter. Disk reads, decoding,
 * resampled copies and disk writes run on a WorkQueue made on first use. Each result comes back
 * through RunLoop::main().post() to finish(), which caches the image and hands it to every waiter.
 * The memory cache is the m_recent list (front is most recent) plus the m_memory map; copies made
 * later change an image's cost through its cost observer, and pictures let go while still shown
 * stay counted in m_held until they expire.
 */
#include "kit/net/ImageLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/core/RunLoop.h"
#include "kit/core/WorkQueue.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Transfer.h"
#include "kit/net/Url.h"
#include "kit/render/Image.h"
#include "kit/store/Paths.h"

namespace kit {

namespace {

// A fixed 64-bit xor-then-multiply loop over the bytes, so a URL gets the same value in every run
// and its disk file name stays the same across launches.
uint64_t stableHash(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Returns nullopt only when the file cannot be opened; a missing cache file is the usual miss and
// sends lookOnDisk() on to download().
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes go to path + ".part" and are renamed into place, so a reader finds either no file at
// path or the whole file; any failure leaves no file at path and the picture is fetched again on a
// later load.
void writeFileAtomically(const std::string& folder, const std::string& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return;
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

}

ImageLoader& ImageLoader::shared()
{
    // Never destroyed: loads may still be pending when the process ends.
    static auto* loader = new std::shared_ptr<ImageLoader>(create({}));
    return **loader;
}

// Loads need shared ownership: their callbacks hold weak_from_this(), which is empty for a loader
// not owned by a shared_ptr, so every posted result would be dropped.
std::shared_ptr<ImageLoader> ImageLoader::create(std::string cacheFolder)
{
    auto loader = std::make_shared<ImageLoader>();
    loader->m_cacheFolder = std::move(cacheFolder);
    return loader;
}

ImageLoader::~ImageLoader()
{
    // Runs first so that the count of each unfinished load is returned and its running transfer
    // stopped before the caches go.
    cancelAll();
    clearMemory();
}

void ImageLoader::cancelAll()
{
    // Each pending entry holds one activity count, begun in loadImage() and normally ended in
    // finish(); clearing m_pending makes any queued decoding result find no entry, so neither
    // finish() nor download() does anything for it.
    for (auto& [url, pending] : m_pending) {
        // A running transfer carries the load's count.
        if (pending.transfer && Transfer::isActive(pending.transfer))
            Transfer::cancel(pending.transfer);
        else
            net::NetworkActivity::end();
    }
    m_pending.clear();
    m_loads.clear();
}

std::string ImageLoader::cacheFolder() const
{
    // An empty folder means the default, worked out on each call, so a loader made with create({})
    // still follows setCacheFolder().
    if (m_cacheFolder.empty())
        return Paths::caches() + "/images";
    return m_cacheFolder;
}

void ImageLoader::setMemoryCapacity(size_t bytes)
{
    m_memoryCapacity = bytes;
    // Trims at once, so lowering the capacity evicts right away rather than at the next insert.
    trim();
}

std::string ImageLoader::cachePathForURL(const std::string& url) const
{
    // 16 hex digits plus the terminating NUL; a hash of 0x1f gives the name 000000000000001f.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(stableHash(url)));
    return cacheFolder() + "/" + name;
}

void ImageLoader::waitUntilDecoded()
{
    // With no queue yet, nothing was ever handed off, so there is nothing to wait for.
    if (m_io)
        m_io->waitUntilIdle();
}

WorkQueue& ImageLoader::io()
{
    if (!m_io)
        m_io = std::make_unique<WorkQueue>();
    return *m_io;
}

namespace {

// Whether a kept bitmap serves a view needing `needed` pixels (an empty size: the full picture).
bool isEnough(const Image& image, Size needed)
{
    // A picture that is not reduced serves any need; a reduced 400x300 bitmap serves a need of
    // 200x150, but not 500x300 and not an empty need.
    if (!image.isReduced())
        return true;
    return needed.width > 0 && needed.height > 0 && image.pixelWidth() >= needed.width && image.pixelHeight() >= needed.height;
}

// What serves both of two needs.
Size wider(Size a, Size b)
{
    // An empty need asks for the full picture, which covers every other need; otherwise {100,50}
    // and {80,120} give {100,120}.
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return {};
    return { std::max(a.width, b.width), std::max(a.height, b.height) };
}

// The pixel size a view covering `view` pixels draws a bitmap of `bitmap` pixels at, as the
// painter does (empty when the view does not scale the picture to its bounds).
Size drawnSize(Size bitmap, Size view, ContentMode mode)
{
    switch (mode) {
    case ContentMode::ScaleToFill:
        return { std::round(view.width), std::round(view.height) };
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // For a 1000x500 bitmap in a 200x200 view, sx is 0.2 and sy is 0.4; fit takes 0.2 and
        // gives 200x100, fill takes 0.4 and gives 400x200.
        double sx = view.width / bitmap.width;
        double sy = view.height / bitmap.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return { std::round(bitmap.width * s), std::round(bitmap.height * s) };
    }
    default:
        return {};
    }
}

// The copy a view covering `view` pixels in that content mode draws of the image, when it is
// another size than the bitmap (empty otherwise).
std::optional<Size> drawnCopy(const Image& image, Size view, ContentMode mode)
{
    Size bitmap { double(image.pixelWidth()), double(image.pixelHeight()) };
    Size drawn = drawnSize(bitmap, view, mode);
    // No copy is needed when the view draws the bitmap at its own size; none is made below one
    // pixel or above the pixel budget.
    if (drawn.width < 1 || drawn.height < 1 || drawn == bitmap || drawn.width * drawn.height > double(Image::maximumPixels))
        return std::nullopt;
    return drawn;
}

using Views = std::vector<std::pair<Size, ContentMode>>;

bool hasDrawnCopies(const Image& image, const Views& views)
{
    // True when there are no views or when each view either draws the bitmap unscaled or already
    // has its copy.
    for (auto& [pixels, mode] : views) {
        if (auto drawn = drawnCopy(image, pixels, mode); drawn && !image.hasScaledSurface(int(drawn->width), int(drawn->height)))
            return false;
    }
    return true;
}

// Makes the copies the views draw of the image now (on the decoding thread) rather than on the
// main thread at their first frame.
void makeDrawnCopies(const Image& image, const Views& views)
{
    for (auto& [pixels, mode] : views) {
        // The surface returned is discarded; the call is made so that the image holds the copy
        // before the main thread draws it.
        if (auto drawn = drawnCopy(image, pixels, mode))
            image.scaledSurface(int(drawn->width), int(drawn->height));
    }
}

std::shared_ptr<Image> decodeForViews(std::string_view bytes, Size needed, const Views& views)
{
    auto image = Image::decode(bytes, needed);
    if (image)
        makeDrawnCopies(*image, views);
    return image;
}

}

std::shared_ptr<Image> ImageLoader::imageFromMemoryCache(const std::string& url, Size neededPixels, std::optional<ContentMode> drawnIn)
{
    auto it = m_memory.find(url);
    // A kept bitmap smaller than the need counts as a miss, so the caller loads it again and
    // decodes it at the larger size.
    if (it == m_memory.end() || !isEnough(*it->second.image, neededPixels))
        return nullptr;
    // Also a miss when that view's copy is missing, so that loadImage() can make it off the main
    // thread.
    if (drawnIn && !hasDrawnCopies(*it->second.image, { { neededPixels, *drawnIn } }))
        return nullptr;
    // A hit moves the URL to the front of the recency list, away from eviction; splice relinks the
    // node without copying the string.
    m_recent.splice(m_recent.begin(), m_recent, it->second.position);
    return it->second.image;
}

void ImageLoader::clearMemory()
{
    // Detaches the observers so that copies made later on images still shown are not added to the
    // totals reset below.
    for (auto& [url, cached] : m_memory)
        cached.image->setCostObserver(nullptr);
    for (auto& [held, cost] : m_held) {
        if (auto image = held.lock())
            image->setCostObserver(nullptr);
    }
    m_memory.clear();
    m_recent.clear();
    m_held.clear();
    // Clearing this makes URLs that once failed to decode be fetched again.
    m_undecodable.clear();
    m_memoryUsed = 0;
}

size_t ImageLoader::memoryUsed()
{
    sweepHeld();
    return m_memoryUsed;
}

uint64_t ImageLoader::loadImage(const std::string& url, Completion completion)
{
    return loadImage(url, {}, std::move(completion));
}

uint64_t ImageLoader::loadImage(const std::string& url, Size neededPixels, Completion completion)
{
    return loadImage(url, neededPixels, std::nullopt, std::move(completion));
}

uint64_t ImageLoader::loadImage(const std::string& url, Size neededPixels, std::optional<ContentMode> drawnIn, Completion completion)
{
    // Ids start at 1 and only grow, so an id is never reused while the loader lives.
    uint64_t id = m_nextLoad++;
    m_loads.emplace(id, url);
    // Every call adds a waiter, but only the call that creates the entry starts work; later calls
    // just widen the need and add their view.
    auto [it, isNew] = m_pending.try_emplace(url);
    it->second.waiters.emplace_back(id, std::move(completion));
    // Example: a first load needing 100x100 and a second with an empty need leave the entry
    // needing the full picture; a need added after the decoding started does not change that
    // decoding.
    it->second.needed = isNew ? neededPixels : wider(it->second.needed, neededPixels);
    // A view is recorded only with a nonempty size, since its drawn copy is worked out from the
    // pixels it covers.
    if (drawnIn && neededPixels.width > 0 && neededPixels.height > 0)
        it->second.views.emplace_back(neededPixels, *drawnIn);
    if (!isNew)
        return id;
    // The load's one count, ended in finish() however the load ends.
    net::NetworkActivity::begin();
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    // Even a memory hit is answered through the run loop, so a completion never runs inside
    // loadImage().
    if (auto image = imageFromMemoryCache(url, neededPixels)) {
        if (hasDrawnCopies(*image, it->second.views)) {
            RunLoop::main().post([weak, url, image] {
                if (auto self = weak.lock())
                    self->finish(url, image);
            });
        } else {
            io().async([weak, url, image, views = it->second.views]() mutable {
                makeDrawnCopies(*image, views);
                RunLoop::main().post([weak, url, image = std::move(image)] {
                    if (auto self = weak.lock())
                        self->finish(url, image);
                });
            });
        }
    } else if (!net::isValidUrl(url) || m_undecodable.contains(url)) {
        // Invalid URLs and URLs whose bytes failed to decode end with a null image without
        // touching disk or network.
        RunLoop::main().post([weak, url] {
            if (auto self = weak.lock())
                self->finish(url, nullptr);
        });
    } else {
        lookOnDisk(url);
    }
    return id;
}

void ImageLoader::cancel(uint64_t loadId)
{
    // An id whose load already finished is no longer in m_loads, so cancelling it does nothing.
    auto load = m_loads.find(loadId);
    if (load == m_loads.end())
        return;
    auto pending = m_pending.find(load->second);
    m_loads.erase(load);
    if (pending == m_pending.end())
        return;
    // Only this waiter goes: the shared load goes on for the others and still fills the cache, and
    // finish() still ends its count when no waiters are left.
    std::erase_if(pending->second.waiters, [loadId](auto& waiter) { return waiter.first == loadId; });
}

void ImageLoader::lookOnDisk(const std::string& url)
{
    auto pending = m_pending.find(url);
    // Need and views are copied now; waiters that join later do not change this decoding.
    Size needed = pending != m_pending.end() ? pending->second.needed : Size {};
    auto views = pending != m_pending.end() ? pending->second.views : Views {};
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    // The path is worked out here on the main thread, since it reads m_cacheFolder.
    io().async([weak, url, needed, views = std::move(views), path = cachePathForURL(url)] {
        std::shared_ptr<Image> image;
        if (auto bytes = readFile(path))
            image = decodeForViews(*bytes, needed, views);
        // Moved, not copied: once the main thread has it, the picture is held by nothing here.
        RunLoop::main().post([weak, url, image = std::move(image)] {
            auto self = weak.lock();
            if (!self)
                return;
            // A file that is missing or does not decode falls through to the network, not to a
            // null result.
            if (image)
                self->finish(url, image);
            else
                self->download(url);
        });
    });
}

void ImageLoader::download(const std::string& url)
{
    auto pending = m_pending.find(url);
    if (pending == m_pending.end())
        return;
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    TransferOrder transferSpec;
    transferSpec.url = url;
    transferSpec.maximumBytes = net::pictureBytes;
    Transfer::Handlers handlers;
    // While the transfer runs it carries the load's count in flight (so that a transfer its
    // server holds counts once); the load takes it back when the transfer ends.
    handlers.finish = [weak, url](const URLResponse& response, std::string body) {
        auto self = weak.lock();
        if (!self)
            return;
        // The running transfer held the count until now; the load takes it back so that finish()
        // has one to end.
        net::NetworkActivity::begin();
        // A status outside 2xx ends the load with null without marking the URL undecodable, so a
        // later load tries the network again.
        if (response.statusCode < 200 || response.statusCode > 299) {
            self->finish(url, nullptr);
            return;
        }
        // Folder, path, need and views are read on the main thread before the work moves to the
        // decoding queue.
        auto folder = self->cacheFolder();
        auto waiting = self->m_pending.find(url);
        Size needed = waiting != self->m_pending.end() ? waiting->second.needed : Size {};
        auto views = waiting != self->m_pending.end() ? waiting->second.views : Views {};
        self->io().async([weak, url, folder, needed, views = std::move(views), path = self->cachePathForURL(url), body = std::move(body)] {
            auto image = decodeForViews(body, needed, views);
            // Only bytes that decode are written, so the disk cache holds no file known to fail.
            if (image)
                writeFileAtomically(folder, path, body);
            RunLoop::main().post([weak, url, image = std::move(image)] {
                auto self = weak.lock();
                if (!self)
                    return;
                // Only bytes that arrived and did not decode are remembered; later loads of this
                // URL then skip the fetch.
                if (!image)
                    self->m_undecodable.insert(url);
                self->finish(url, image);
            });
        });
    };
    handlers.fail = [weak, url](const URLError&) {
        if (auto self = weak.lock()) {
            // As in finish, the load takes the count back from the ended transfer before finish()
            // ends it.
            net::NetworkActivity::begin();
            self->finish(url, nullptr);
        }
    };
    pending->second.transfer = Transfer::start(std::move(transferSpec), 15, std::move(handlers));
    // The transfer now carries the load's count, so the load lets its own go and the work stays
    // counted once.
    net::NetworkActivity::end();
}

void ImageLoader::finish(const std::string& url, std::shared_ptr<Image> image)
{
    auto pending = m_pending.find(url);
    if (pending == m_pending.end())
        return;
    // The waiters are moved out and the entry erased before any completion runs, so a completion
    // that loads the same URL starts a new entry instead of joining this finished one.
    auto waiters = std::move(pending->second.waiters);
    m_pending.erase(pending);
    // Cached before the completions run, so a completion asking imageFromMemoryCache() already
    // finds it.
    if (image)
        remember(url, image);
    for (auto& [id, completion] : waiters) {
        m_loads.erase(id);
        if (completion)
            completion(image);
    }
    net::NetworkActivity::end();
}

void ImageLoader::remember(const std::string& url, std::shared_ptr<Image> image)
{
    // The same image already kept only moves to the front; counting it again would add its cost
    // twice.
    if (auto existing = m_memory.find(url); existing != m_memory.end() && existing->second.image == image) {
        m_recent.splice(m_recent.begin(), m_recent, existing->second.position);
        return;
    }
    // A different image for the URL replaces the old one, which goes to m_held if views still show
    // it.
    if (auto existing = m_memory.find(url); existing != m_memory.end())
        forget(existing);
    size_t cost = image->memoryCost();
    // The observer is attached before the cost is counted, so no later copy is missed.
    image->setCostObserver(costObserver(url, image.get()));
    m_recent.push_front(url);
    m_memory[url] = Cached { std::move(image), cost, m_recent.begin() };
    m_memoryUsed += cost;
    trim();
}

// Copies are made on the main thread as views draw and on the decoding thread for views still
// waiting: changes heard on another thread are counted on the main thread, for the image that
// had them if the cache still counts it.
std::function<void(std::ptrdiff_t)> ImageLoader::costObserver(const std::string& url, const Image* image)
{
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    // The image pointer is only compared, never dereferenced, so it may outlive the image; changes
    // heard off the main thread are posted there, since the totals belong to the main thread.
    return [weak, url, image](std::ptrdiff_t change) {
        if (RunLoop::main().isMainThread()) {
            if (auto self = weak.lock())
                self->costChanged(url, image, change);
            return;
        }
        RunLoop::main().post([weak, url, image, change] {
            if (auto self = weak.lock())
                self->costChanged(url, image, change);
        });
    };
}

void ImageLoader::costChanged(const std::string& url, const Image* image, std::ptrdiff_t change)
{
    // Costs are unsigned, so the signed change goes through ptrdiff_t: a cost of 4000 with a
    // change of -1000 becomes 3000.
    auto apply = [&](size_t& cost) {
        cost = static_cast<size_t>(static_cast<std::ptrdiff_t>(cost) + change);
        m_memoryUsed = static_cast<size_t>(static_cast<std::ptrdiff_t>(m_memoryUsed) + change);
    };
    // The map entry counts only when it still holds this same image; an image replaced under the
    // same URL is looked up in m_held.
    if (auto it = m_memory.find(url); it != m_memory.end() && it->second.image.get() == image) {
        apply(it->second.cost);
    } else {
        // An expired entry locks to null and matches nothing; an image found in neither place is
        // no longer counted and its change is ignored.
        auto held = std::find_if(m_held.begin(), m_held.end(), [image](const auto& entry) { return entry.first.lock().get() == image; });
        if (held == m_held.end())
            return;
        apply(held->second);
    }
    trim();
}

void ImageLoader::forget(std::unordered_map<std::string, Cached>::iterator it)
{
    // The image is moved out before the map entry is erased, and the URL is copied because erasing
    // invalidates the iterator.
    auto image = std::move(it->second.image);
    size_t cost = it->second.cost;
    image->setCostObserver(nullptr);
    m_memoryUsed -= cost;
    m_recent.erase(it->second.position);
    std::string url = it->first;
    m_memory.erase(it);
    letGo(url, std::move(image), cost);
}

void ImageLoader::letGo(const std::string& url, std::shared_ptr<Image> image, size_t cost)
{
    // A use count of one means this is the last reference: the image goes away on return and there
    // is nothing left to count.
    if (image.use_count() == 1)
        return;
    // A still-shown image keeps an observer and is held weakly, so it counts until every view lets
    // it go.
    image->setCostObserver(costObserver(url, image.get()));
    m_held.emplace_back(image, cost);
    m_memoryUsed += cost;
}

void ImageLoader::sweepHeld()
{
    // Expired entries give their cost back; run before memoryUsed() reports and before trim()
    // compares against the capacity.
    std::erase_if(m_held, [this](const auto& held) {
        if (!held.first.expired())
            return false;
        m_memoryUsed -= held.second;
        return true;
    });
}

void ImageLoader::trim()
{
    sweepHeld();
    // Pictures that views show stay: letting them go would free nothing, and the next view of
    // the same address would decode it again.
    for (auto it = m_recent.end(); m_memoryUsed > m_memoryCapacity && it != m_recent.begin();) {
        --it;
        auto cached = m_memory.find(*it);
        // A use count above one means something outside the cache still holds the picture.
        if (cached->second.image.use_count() > 1)
            continue;
        // The iterator moves one node toward the older end (or to end()) before forget() erases
        // the current node, so the next --it lands on the node just more recent than the erased
        // one.
        it = std::next(it);
        forget(cached);
    }
}

}
