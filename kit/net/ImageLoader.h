#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/core/Forward.h"
#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/render/Forward.h"

namespace kit {

// Loads images by URL with a memory cache and a disk cache (one file of the original bytes per
// URL, named by a stable hash of the URL text, in the cache folder). A load looks in memory, then
// on disk (read and decoded on a background thread), then fetches the URL on the network worker
// (2xx replies only) and keeps what decodes. A load may say how many pixels its view covers and
// how it fits the picture in them: the picture is then decoded to the smallest size that covers
// them, the copy the view draws is resampled with the decoding (off the main thread), and a kept
// bitmap serves later loads that need no more. Several loads of one URL share one fetch.
// The memory cache is bounded by the bytes of the decoded bitmaps and of every resampled copy
// drawing keeps of them, counting pictures that views still show after the cache let them go;
// least recently used pictures that no view shows go first.
// Bytes that fetched but did not decode are not fetched again for that URL while the process
// lives. Completions run on the main thread, never inside the call, with a null image when the
// URL is empty or not valid, the fetch fails, or the bytes are no PNG or JPEG within the pixel
// budget (Image::maximumPixels). Main thread only (drawing, which makes resampled copies, too).
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
public:
    using Completion = std::function<void(std::shared_ptr<Image>)>;

    // The application's loader; its folder is Library/Caches/images of the sandbox unless
    // setCacheFolder() chose another before the first load.
    static ImageLoader& shared();
    static std::shared_ptr<ImageLoader> create(std::string cacheFolder);
    ~ImageLoader();

    std::string cacheFolder() const;
    void setCacheFolder(std::string folder) { m_cacheFolder = std::move(folder); }
    void setMemoryCapacity(size_t bytes);
    std::string cachePathForURL(const std::string& url) const;

    // The kept bitmap of url when it has at least neededPixels (an empty size: the full picture)
    // and, given the content mode of a view covering neededPixels, the copy that view draws.
    std::shared_ptr<Image> imageFromMemoryCache(const std::string& url, Size neededPixels = {}, std::optional<ContentMode> drawnIn = {});
    [[nodiscard]] uint64_t loadImage(const std::string& url, Completion);
    // With `drawnIn`, neededPixels is what a view covers and the copy it draws in that content
    // mode is made off the main thread before the completion runs.
    [[nodiscard]] uint64_t loadImage(const std::string& url, Size neededPixels, Completion);
    [[nodiscard]] uint64_t loadImage(const std::string& url, Size neededPixels, std::optional<ContentMode> drawnIn, Completion);
    // Bytes of the pictures the cache holds and of those it let go that are still shown.
    size_t memoryUsed();
    // The completion of that load will not run.
    void cancel(uint64_t loadId);
    void clearMemory();
    // Drops every unfinished load without calling its completion (a reset between tests).
    void cancelAll();
    // Blocks until the pictures handed to the decoding thread are decoded and written to the
    // disk cache (their completions may still be queued on the run loop).
    void waitUntilDecoded();

    ImageLoader() = default;

private:
    struct Pending {
        std::vector<std::pair<uint64_t, Completion>> waiters;
        uint64_t transfer { 0 };
        // The most any waiter needs (empty: the full picture), when the decoding starts.
        Size needed;
        // The pixels and fit of each waiting view, whose drawn copies the decoding makes.
        std::vector<std::pair<Size, ContentMode>> views;
    };
    struct Cached {
        std::shared_ptr<Image> image;
        size_t cost { 0 };
        std::list<std::string>::iterator position;
    };

    void lookOnDisk(const std::string& url);
    void download(const std::string& url);
    void finish(const std::string& url, std::shared_ptr<Image>);
    void remember(const std::string& url, std::shared_ptr<Image>);
    void costChanged(const std::string& url, const Image*, std::ptrdiff_t change);
    std::function<void(std::ptrdiff_t)> costObserver(const std::string& url, const Image*);
    void forget(std::unordered_map<std::string, Cached>::iterator);
    void letGo(const std::string& url, std::shared_ptr<Image>, size_t cost);
    void sweepHeld();
    void trim();
    WorkQueue& io();

    std::string m_cacheFolder;
    size_t m_memoryCapacity { 64 * 1024 * 1024 };
    size_t m_memoryUsed { 0 };
    std::list<std::string> m_recent;
    std::unordered_map<std::string, Cached> m_memory;
    // Pictures the cache replaced or cleared while views still showed them, with their costs.
    std::vector<std::pair<std::weak_ptr<Image>, size_t>> m_held;
    std::unordered_set<std::string> m_undecodable;
    std::map<std::string, Pending> m_pending;
    std::map<uint64_t, std::string> m_loads;
    uint64_t m_nextLoad { 1 };
    std::unique_ptr<WorkQueue> m_io;
};

}
