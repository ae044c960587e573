/*
 * Tests ImageLoader and the views that load through it against a FixtureServer: where pictures
 * come from, how loads of one URL are shared, cancelled or timed out, and how bad URLs and replies
 * end. It also covers decoding at the size a view needs and how memory is counted against the
 * capacity. Each test gets its own cache folder and a shared loader emptied in SetUp. The load()
 * helper waits with settle() and checks that completion never runs inside loadImage. TearDown
 * cancels all network work before the base class tears down.
 */
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "NetTest.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/WebImage.h"
#include "support/FixtureServer.h"
#include "support/TemporaryFolder.h"
#include "support/TestImages.h"

using namespace kit;

class ImageLoaderTest : public NetTest {
protected:
    // Two decodable PNGs of different widths; bytes under an image type that do not decode; and a
    // 404 that still carries a valid PNG, so only its status marks it as failed.
    void SetUp() override
    {
        NetTest::SetUp();
        server.setReply("/red.png", { 200, "image/png", encodePng(3, 2, 1, 0, 0) });
        server.setReply("/blue.png", { 200, "image/png", encodePng(4, 4, 0, 0, 1) });
        server.setReply("/text.png", { 200, "image/png", "not an image" });
        server.setReply("/gone.png", { 404, "image/png", encodePng(1, 1, 0, 1, 0) });
        ImageLoader::shared().setCacheFolder(folder.string());
        ImageLoader::shared().clearMemory();
    }

    void TearDown() override
    {
        net::cancelAll();
        NetTest::TearDown();
    }

    // Counts exact target matches, query string included, so "/blue.png?x" is not counted as
    // "/blue.png".
    size_t requestsFor(const std::string& target)
    {
        size_t count = 0;
        for (auto& request : server.received())
            count += request.target == target;
        return count;
    }

    // Returns null when the load gives no image; a load that never completes is reported by the
    // EXPECT after settle().
    std::shared_ptr<Image> load(ImageLoader& loader, const std::string& url)
    {
        bool done = false;
        std::shared_ptr<Image> result;
        auto id = loader.loadImage(url, [&](std::shared_ptr<Image> image) {
            done = true;
            result = std::move(image);
        });
        (void)id;
        // Checked right after the call returns: even a memory hit completes later, on the run
        // loop.
        EXPECT_FALSE(done) << "completions never run inside the call";
        EXPECT_TRUE(settle());
        EXPECT_TRUE(done) << url;
        return result;
    }

    FixtureServer server;
    // The cache folder does not exist until the loader makes it.
    TemporaryFolder scratch { "kit-net-images-" };
    // A path inside the temporary folder, so removing the folder in a test leaves the temporary
    // folder itself in place.
    std::filesystem::path folder { scratch.file("cache") };
};

TEST_F(ImageLoaderTest, MemoryThenDiskThenNetwork)
{
    auto url = server.url("/red.png");
    auto loader = ImageLoader::create(folder.string());
    auto first = load(*loader, url);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 3);
    EXPECT_EQ(first->pixelAt(0, 0), 0xFFFF0000u);
    // The fetch stored the bytes in the disk cache, at the path the loader derives from the URL.
    EXPECT_TRUE(std::filesystem::exists(loader->cachePathForURL(url)));

    EXPECT_EQ(load(*loader, url), first) << "memory hit";
    EXPECT_EQ(requestsFor("/red.png"), 1u);

    // A second loader on the same folder starts with empty memory, so its load must come from
    // disk.
    auto restarted = ImageLoader::create(folder.string());
    EXPECT_FALSE(restarted->imageFromMemoryCache(url));
    auto fromDisk = load(*restarted, url);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->pixelAt(2, 1), 0xFFFF0000u);
    EXPECT_EQ(requestsFor("/red.png"), 1u) << "disk hit after a restart";

    // The test's own reference is dropped first, so nothing outside the cache holds the picture
    // when capacity 0 evicts it.
    fromDisk.reset();
    restarted->setMemoryCapacity(0);
    EXPECT_FALSE(restarted->imageFromMemoryCache(url)) << "evicted past the capacity";
    EXPECT_TRUE(load(*restarted, url));
    // Still one request: after eviction from memory, the picture is read back from disk.
    EXPECT_EQ(requestsFor("/red.png"), 1u);
}

TEST_F(ImageLoaderTest, LoadsOfOneURLShareOneFetch)
{
    auto loader = ImageLoader::create(folder.string());
    std::vector<std::shared_ptr<Image>> results;
    for (int i = 0; i < 3; ++i)
        (void)loader->loadImage(server.url("/blue.png"), [&](std::shared_ptr<Image> image) { results.push_back(image); });
    // A fourth load of the same URL is cancelled before settling: its completion must never run,
    // while the other three still complete.
    auto cancelled = loader->loadImage(server.url("/blue.png"), [&](std::shared_ptr<Image>) { ADD_FAILURE() << "cancelled load completed"; });
    loader->cancel(cancelled);
    ASSERT_TRUE(settle());
    ASSERT_EQ(results.size(), 3u);
    // All three completions get the same Image object, not equal copies.
    EXPECT_TRUE(results[0] && results[0] == results[1] && results[1] == results[2]);
    EXPECT_EQ(requestsFor("/blue.png"), 1u);
}

// A load counts once in flight; once its server has held it quiet for the given real time it
// is no longer busy work, so the driver moves the clock on and the 15-second time-out fires.
TEST_F(ImageLoaderTest, HeldLoadCountsOnceAndStopsBeingBusyWhenQuiet)
{
    auto loader = ImageLoader::create(folder.string());
    int completions = 0;
    std::shared_ptr<Image> result;
    (void)loader->loadImage(server.url("/hold"), [&](std::shared_ptr<Image> image) {
        ++completions;
        result = std::move(image);
    });
    // Waits until the server has recorded the request; its reply is then held, so no bytes come
    // back.
    ASSERT_TRUE(runUntil([&] { return requestsFor("/hold") == 1; }));
    EXPECT_EQ(net::inFlight(), 1u);
    EXPECT_EQ(net::busy(0.3), 1u);
    ASSERT_TRUE(runUntil([] { return net::busy(0.3) == 0; }));
    EXPECT_EQ(net::inFlight(), 1u);
    // Just short of the 15-second time-out nothing completes; another 0.2 seconds passes it, and
    // the load completes with no image.
    RunLoop::main().advance(14.9);
    EXPECT_EQ(completions, 0);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(net::inFlight(), 0u);
}

TEST_F(ImageLoaderTest, BadURLsAndRepliesGiveNoImageAndCacheNothing)
{
    RefusingPort refusing;
    // Bytes that do not decode, a 404, a space in the path, a non-ASCII path, a refused port, an
    // empty string and a relative path. Each must give no image and leave no file at its cache
    // path.
    const std::string urls[] = {
        server.url("/text.png"),
        server.url("/gone.png"),
        server.url("/red 1.png"),
        server.url("/红.png"),
        refusing.url("/red.png"),
        "",
        "/relative/path.png",
    };
    auto loader = ImageLoader::create(folder.string());
    // Two rounds tell failures that are fetched again apart from those the loader remembers.
    for (int round = 0; round < 2; ++round) {
        for (auto& url : urls) {
            EXPECT_FALSE(load(*loader, url)) << url;
            EXPECT_FALSE(std::filesystem::exists(loader->cachePathForURL(url))) << url;
        }
    }
    EXPECT_EQ(requestsFor("/text.png"), 1u) << "bytes that did not decode are not fetched again";
    EXPECT_EQ(requestsFor("/gone.png"), 2u) << "a failed fetch is tried again";
    EXPECT_EQ(loader->memoryUsed(), 0u);

    // A new loader does not know that /text.png failed, so it fetches it again.
    auto restarted = ImageLoader::create(folder.string());
    EXPECT_FALSE(load(*restarted, server.url("/text.png")));
    EXPECT_EQ(requestsFor("/text.png"), 2u) << "for the life of the process's loader only";
}

TEST_F(ImageLoaderTest, ViewsShowTheirLatestRequestOnly)
{
    auto view = kit::make<ImageView>();
    auto red = server.url("/red.png");
    auto blue = server.url("/blue.png");

    // The held reply decodes five pixels wide, so a late landing would show as width 5.
    server.setReply("/hold", { 200, "image/png", encodePng(5, 5, 0, 1, 0) });
    setImageWithURL(view, server.url("/hold"));
    // Set at once over the held request; the view must end with the four-wide image.
    setImageWithURL(view, blue);
    EXPECT_FALSE(view->image()) << "no placeholder";
    ASSERT_TRUE(runUntil([&] { return view->image() != nullptr; }));
    EXPECT_EQ(view->image()->pixelWidth(), 4);
    // After release, the held reply arrives, yet the view keeps width 4.
    server.release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->image()->pixelWidth(), 4) << "the replaced request does not land";

    setImageWithURL(view, red);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 3);

    // red is already in the shared loader's memory from the load above, so the new view gets it
    // during the call.
    auto reused = kit::make<ImageView>();
    setImageWithURL(reused, red);
    ASSERT_TRUE(reused->image()) << "a memory hit is set at once";

    // Each bad URL replaces a good one set just before it, and the view must end with no image
    // rather than the blue one.
    for (auto bad : { std::string(), std::string("http://127.0.0.1/a b.png"), server.url("/gone.png") }) {
        setImageWithURL(view, blue);
        setImageWithURL(view, bad);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(view->image()) << bad;
    }

    auto button = kit::make<Button>();
    ImageLoader::shared().clearMemory();
    setImageWithURL(button, red, ControlState::Normal);
    setBackgroundImageWithURL(button, blue, ControlState::Selected);
    // A view released before its load finishes; settle() still ends, and each of the button's
    // loads, for different states, lands in its own slot.
    auto gone = kit::make<ImageView>();
    setImageWithURL(gone, server.url("/blue.png?x"));
    gone.reset();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(button->image(ControlState::Normal));
    EXPECT_EQ(button->image(ControlState::Normal)->pixelWidth(), 3);
    ASSERT_TRUE(button->backgroundImage(ControlState::Selected));
    EXPECT_EQ(button->backgroundImage(ControlState::Selected)->pixelWidth(), 4);
}

TEST_F(ImageLoaderTest, PicturesAreDecodedForWhatTheirViewNeeds)
{
    server.setReply("/photo.jpg", { 200, "image/jpeg", encodeJpeg(400, 300) });
    auto url = server.url("/photo.jpg");
    auto loader = ImageLoader::create(folder.string());
    auto pixels = [](const std::shared_ptr<Image>& image) { return Size { double(image->pixelWidth()), double(image->pixelHeight()) }; };
    auto loadFor = [&](Size needed) {
        std::shared_ptr<Image> result;
        (void)loader->loadImage(url, needed, [&](std::shared_ptr<Image> image) { result = std::move(image); });
        EXPECT_TRUE(settle());
        return result;
    };

    // A 400x300 JPEG decoded for a need of 100x75.
    auto small = loadFor({ 100, 75 });
    ASSERT_TRUE(small);
    EXPECT_EQ(pixels(small), (Size { 100, 75 }));
    EXPECT_EQ(loader->imageFromMemoryCache(url, { 90, 60 }), small) << "serves smaller needs";
    EXPECT_FALSE(loader->imageFromMemoryCache(url, { 200, 150 }));
    EXPECT_FALSE(loader->imageFromMemoryCache(url)) << "not the whole picture";
    // Each larger need decodes again, from the disk-cached bytes: 200x150, then the full 400x300
    // when no size is given.
    EXPECT_EQ(pixels(loadFor({ 200, 150 })), (Size { 200, 150 }));
    EXPECT_EQ(pixels(loadFor({})), (Size { 400, 300 }));
    EXPECT_EQ(requestsFor("/photo.jpg"), 1u) << "larger copies come from the disk cache";
    small.reset();
    // With small dropped, only the full bitmap counts: 400 * 300 * 4 = 480000 bytes.
    EXPECT_EQ(loader->memoryUsed(), size_t(400 * 300 * 4)) << "one bitmap per URL, the largest";

    // A view asks for its own size on screen (2 pixels a point); the copy it draws is made with
    // the decoding, so its first frame only copies pixels, wherever within a pixel it falls.
    struct Case {
        const char* path;
        std::string bytes;
        ContentMode mode;
        Size decoded;
        size_t copyBytes;
    };
    // A view of 50x40 points needs 100x80 pixels. A 400x300 picture covering that scales by
    // 80/300, to 106.7x80, which becomes 107x80; 2000x2000 scales by 100/2000, to 100x100.
    // Stretching needs a 100x80 copy, fitting shows 100x75, and aspect fill draws the decoded
    // bitmap itself, so it needs no copy.
    const Case cases[] = {
        { "/photo.jpg", encodeJpeg(400, 300), ContentMode::ScaleToFill, { 107, 80 }, 100 * 80 * 4 },
        { "/photo.jpg", encodeJpeg(400, 300), ContentMode::ScaleAspectFill, { 107, 80 }, 0 },
        { "/photo.jpg", encodeJpeg(400, 300), ContentMode::ScaleAspectFit, { 107, 80 }, 100 * 75 * 4 },
        { "/square.png", encodePng(2000, 2000, 0, 0.5, 0), ContentMode::ScaleToFill, { 100, 100 }, 100 * 80 * 4 },
        { "/square.png", encodePng(2000, 2000, 0, 0.5, 0), ContentMode::ScaleAspectFill, { 100, 100 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << int(c.mode));
        // c.path[1] is 'p' for /photo.jpg and 's' for /square.png, which chooses the content type.
        server.setReply(c.path, { 200, c.path[1] == 'p' ? "image/jpeg" : "image/png", c.bytes });
        // 50x40 points, clipped, so aspect fill shows only the part of the picture inside the
        // view.
        auto cover = kit::make<ImageView>(Rect { 0, 0, 50, 40 });
        cover->setContentMode(c.mode);
        cover->setClipsToBounds(true);
        ImageLoader::shared().clearMemory();
        // Memory and disk caches are emptied, so each case decodes afresh for its own view.
        std::filesystem::remove_all(folder);
        setImageWithURL(cover, server.url(c.path));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(cover->image());
        EXPECT_EQ(pixels(cover->image()), c.decoded);
        // Four bytes per pixel: 107 * 80 * 4 = 34240 for the photo cases.
        size_t decoded = size_t(c.decoded.width * c.decoded.height * 4);
        EXPECT_EQ(cover->image()->memoryCost(), decoded + c.copyBytes);
        EXPECT_EQ(ImageLoader::shared().memoryUsed(), decoded + c.copyBytes);

        // A 100x80 surface scaled by 2 and shifted by a fraction of a point, so the image lands
        // off whole pixels.
        auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80);
        auto* cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
        cairo_translate(cr, 0.3, 0.7);
        Painter painter(cr, 2);
        cover->draw(painter);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        EXPECT_EQ(cover->image()->memoryCost(), decoded + c.copyBytes) << "drawing made no copy of its own";
    }
}

// The memory cache's capacity counts pictures that views show: those stay while pictures no view
// shows go, and a picture the cache replaced by a larger copy counts as long as a view shows it.
TEST_F(ImageLoaderTest, TheCapacityCountsWhatViewsShow)
{
    for (const char* path : { "/a.png", "/b.png", "/c.png" })
        server.setReply(path, { 200, "image/png", encodePng(100, 100, 0, 0, 1) });
    // 40000 bytes for one 100x100 bitmap; the capacity below is 80000.
    const size_t bitmap = 100 * 100 * 4;
    auto loader = ImageLoader::create(folder.string());
    loader->setMemoryCapacity(2 * bitmap);
    auto loadFor = [&](const char* path, Size needed) {
        std::shared_ptr<Image> result;
        (void)loader->loadImage(server.url(path), needed, [&](std::shared_ptr<Image> image) { result = std::move(image); });
        EXPECT_TRUE(settle());
        return result;
    };

    // A 50x50 decode costs a quarter of that: 10000 bytes.
    auto small = loadFor("/a.png", { 50, 50 });
    ASSERT_TRUE(small);
    EXPECT_EQ(loader->memoryUsed(), bitmap / 4);
    // The whole picture replaces the small one in the cache, but small is still held, so both
    // count: 50000 bytes.
    auto large = loadFor("/a.png", {});
    ASSERT_TRUE(large && large != small);
    EXPECT_EQ(loader->memoryUsed(), bitmap + bitmap / 4) << "the replaced picture still shows";
    small.reset();
    EXPECT_EQ(loader->memoryUsed(), bitmap) << "and counts no more once no view shows it";

    // b is loaded and then dropped. Loading c would bring the total to 120000, over 80000, so
    // something must go: b is shown by nothing, while a is still held.
    auto b = loadFor("/b.png", {});
    b.reset();
    auto c = loadFor("/c.png", {});
    ASSERT_TRUE(c);
    EXPECT_TRUE(loader->imageFromMemoryCache(server.url("/a.png"))) << "shown by a view: kept, though least recently used";
    EXPECT_FALSE(loader->imageFromMemoryCache(server.url("/b.png"))) << "shown by no view: let go first";
    EXPECT_EQ(loader->memoryUsed(), 2 * bitmap);
    EXPECT_EQ(requestsFor("/a.png"), 1u);
}

TEST_F(ImageLoaderTest, ResampledCopiesCountInTheMemoryCapacity)
{
    server.setReply("/a.jpg", { 200, "image/jpeg", encodeJpeg(100, 100) });
    server.setReply("/b.jpg", { 200, "image/jpeg", encodeJpeg(100, 100) });
    auto loader = ImageLoader::create(folder.string());
    const size_t bitmap = 100 * 100 * 4;
    // The capacity is 120000 bytes: room for both bitmaps plus 40000 bytes of copies.
    loader->setMemoryCapacity(3 * bitmap);
    auto a = load(*loader, server.url("/a.jpg"));
    auto b = load(*loader, server.url("/b.jpg"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(loader->memoryUsed(), 2 * bitmap);

    b.reset();
    ASSERT_EQ(loader->imageFromMemoryCache(server.url("/a.jpg")), a);
    // A 50x50 copy adds 10000 bytes: 80000 + 10000 = 90000.
    a->scaledSurface(50, 50);
    EXPECT_EQ(loader->memoryUsed(), 2 * bitmap + 50 * 50 * 4) << "a drawn copy counts";
    // A 150x100 copy adds 60000, bringing the total to 150000, over 120000. b goes, and what
    // remains is a's own cost.
    a->scaledSurface(150, 100);
    EXPECT_EQ(loader->memoryUsed(), a->memoryCost()) << "over the capacity, the least recently used goes";
    EXPECT_FALSE(loader->imageFromMemoryCache(server.url("/b.jpg")));
    EXPECT_LE(loader->memoryUsed(), 3 * bitmap);

    loader->clearMemory();
    // After clearMemory, a new copy of a is no longer counted.
    a->scaledSurface(20, 20);
    EXPECT_EQ(loader->memoryUsed(), 0u) << "an image the cache let go is no longer counted";
}

TEST_F(ImageLoaderTest, PicturesDeclaringTooManyPixelsGiveNoImage)
{
    std::ifstream in(std::string(TAMSOLA_SOURCE_DIR) + "/fuzz/corpus/image_fuzz/declares-16384x16384.jpg", std::ios::binary);
    std::string bomb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked so that a missing corpus file fails the test instead of passing on an empty reply.
    ASSERT_FALSE(bomb.empty());
    server.setReply("/bomb.jpg", { 200, "image/jpeg", bomb });
    auto loader = ImageLoader::create(folder.string());
    EXPECT_FALSE(load(*loader, server.url("/bomb.jpg")));
    EXPECT_EQ(loader->memoryUsed(), 0u);
    EXPECT_FALSE(std::filesystem::exists(loader->cachePathForURL(server.url("/bomb.jpg"))));
}
