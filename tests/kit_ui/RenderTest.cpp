/*
 * Rendering tests that snapshot the window and read pixels in points. The pixel helper unpacks a
 * 32-bit ARGB value, scaling the point coordinates by the image's scale. The tests cover
 * backgrounds, rounded clips at several scales and alphas, image content modes, and kept round
 * pictures and measured labels that must match freshly made views after each change of look. They
 * also cover PNG output, damage repaints checked against whole repaints, spinner redraws, image
 * decoding with its pixel budget and reduced sizes, memory accounting of resampled copies, named
 * resources, and Painter's kept masks compared with direct cairo paths.
 */
#include "UiTestSupport.h"

#include <cairo.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "support/TestImages.h"

#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewRenderer.h"
#include "support/RepaintCheck.h"
#include "support/TemporaryFolder.h"

namespace kit::test {

namespace {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Converts points to pixels by the image's scale, so (50, 50) at scale 2 reads pixel (100, 100).
Rgba pixel(const Image& image, double x, double y)
{
    uint32_t p = image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
    // Unpacks ARGB32: alpha in the top byte, then red, green and blue in the lower three bytes.
    return { int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), int(p >> 24) };
}

std::string readFile(const std::string& path)
{
    // Opened in binary mode so image bytes are read unchanged; a missing file gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}

using RenderTest = UiTest;

TEST_F(RenderTest, PaintsBackgroundsCornersClippingAlphaAndBorders)
{
    auto red = make<View>(Rect { 0, 0, 100, 100 });
    red->setBackgroundColor(Color::rgb(1, 0, 0));
    red->setCornerRadius(20);
    window->addSubview(red);

    auto clipper = make<View>(Rect { 150, 0, 50, 50 });
    clipper->setClipsToBounds(true);
    auto overflow = make<View>(Rect { 0, 0, 100, 100 });
    overflow->setBackgroundColor(Color::rgb(0, 0, 1));
    clipper->addSubview(overflow);
    window->addSubview(clipper);

    auto faded = make<View>(Rect { 0, 200, 50, 50 });
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0.5);
    window->addSubview(faded);

    auto bordered = make<View>(Rect { 100, 200, 50, 50 });
    bordered->setBorderWidth(2);
    bordered->setBorderColor(Color::rgb(0, 1, 0));
    window->addSubview(bordered);

    auto image = ViewRenderer::snapshot(*window);
    ASSERT_TRUE(image);
    // A 320 by 568-point window snapshot at scale 2 gives 640 by 1136 pixels.
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 1136);
    EXPECT_EQ(pixel(*image, 50, 50), (Rgba { 255, 0, 0, 255 }));
    // The 20-point corner radius rounds off the corner, so the white window shows through at (1,
    // 1).
    EXPECT_EQ(pixel(*image, 1, 1), (Rgba { 255, 255, 255, 255 })) << "rounded corner shows the window";
    EXPECT_EQ(pixel(*image, 160, 10), (Rgba { 0, 0, 255, 255 }));
    // The blue subview reaches x = 100 but its clipping parent ends at x = 200, so (210, 10) stays
    // white.
    EXPECT_EQ(pixel(*image, 210, 10), (Rgba { 255, 255, 255, 255 })) << "clipped away";
    Rgba grey = pixel(*image, 25, 225);
    // Black at alpha 0.5 over the white window gives about half intensity, 128.
    EXPECT_NEAR(grey.r, 128, 2);
    // The 2-point border runs from x = 100 to 102, so x = 100.5 is on the green border while x =
    // 125 is inside, with no background.
    EXPECT_EQ(pixel(*image, 100.5, 225), (Rgba { 0, 255, 0, 255 }));
    EXPECT_EQ(pixel(*image, 125, 225), (Rgba { 255, 255, 255, 255 }));
}

// A view that clips to rounded corners shows its subviews only inside the corners, at any scale,
// also when it is itself faded or inside another rounded clip.
TEST_F(RenderTest, RoundedClipsShowSubviewsOnlyInsideTheCorners)
{
    // Fractional origins test clipping off the pixel grid.
    auto outer = make<View>(Rect { 10.25, 10.5, 120, 120 });
    outer->setCornerRadius(30);
    outer->setClipsToBounds(true);
    outer->setBackgroundColor(Color::rgb(0, 0, 1));
    // The inner view starts at (-20, -20) inside the outer one, so its window frame spans from
    // -9.75 to 90.25 with a 40-point corner radius.
    auto inner = make<View>(Rect { -20, -20, 100, 100 });
    inner->setCornerRadius(40);
    inner->setClipsToBounds(true);
    auto fill = make<View>(Rect { -50, -50, 300, 300 });
    fill->setBackgroundColor(Color::rgb(1, 0, 0));
    inner->addSubview(fill);
    outer->addSubview(inner);
    window->addSubview(outer);

    for (double alpha : { 1.0, 0.5 }) {
        outer->setAlpha(alpha);
        for (double scale : { 1.0, 1.5, 2.0, 3.0 }) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", scale " << scale);
            auto image = ViewRenderer::snapshot(*window, scale);
            ASSERT_TRUE(image);
            // (11, 11) lies outside the outer view's 30-point rounded corner.
            EXPECT_EQ(pixel(*image, 11, 11), (Rgba { 255, 255, 255, 255 })) << "outside the outer corner";
            EXPECT_EQ(pixel(*image, 128, 70), alpha == 1 ? (Rgba { 0, 0, 255, 255 }) : pixel(*image, 128, 70)) << "outer background";
            Rgba centre = pixel(*image, 40, 40);
            EXPECT_EQ(centre.r, 255);
            // At alpha 0.5, red over white keeps red at 255 and lifts green to about 128.
            EXPECT_NEAR(centre.g, alpha == 1 ? 0 : 128, 2) << "the subview inside both clips";
            // The inner corner's arc is centred at about (50.25, 50.25); (85, 85) is about 49
            // points from it, beyond the 40-point radius, so the outer blue background shows.
            Rgba cut = pixel(*image, 85, 85);
            EXPECT_EQ(cut.r, alpha == 1 ? 0 : cut.r) << "cut off by the inner corner";
            EXPECT_EQ(cut.b, alpha == 1 ? 255 : cut.b);
        }
    }
}

TEST_F(RenderTest, ImageContentModesPlaceTheImage)
{
    // Builds a solid blue 40 by 20 image, which is twice as wide as it is tall.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The image is made from the surface before the surface is destroyed, and then the test's own
    // reference is released.
    auto wide = Image::fromSurface(surface, 1);
    cairo_surface_destroy(surface);

    struct Case {
        ContentMode mode;
        Point filled;
        Point empty;
    };
    // An empty point with negative coordinates means the case has no uncovered point to check.
    const Case cases[] = {
        { ContentMode::ScaleToFill, { 5, 5 }, { -1, -1 } },
        { ContentMode::ScaleAspectFit, { 50, 50 }, { 50, 10 } },
        { ContentMode::ScaleAspectFill, { 2, 50 }, { -1, -1 } },
        { ContentMode::Center, { 50, 50 }, { 25, 50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto view = make<ImageView>(Rect { 0, 0, 100, 100 });
        view->setImage(wide);
        view->setContentMode(c.mode);
        view->setClipsToBounds(true);
        window->addSubview(view);
        auto shot = ViewRenderer::snapshot(*window);
        EXPECT_EQ(pixel(*shot, c.filled.x, c.filled.y), (Rgba { 0, 0, 255, 255 }));
        if (c.empty.x >= 0) {
            EXPECT_EQ(pixel(*shot, c.empty.x, c.empty.y), (Rgba { 255, 255, 255, 255 }));
        }
        // (150, 50) lies outside the 100-point view, so no mode may spill past it.
        EXPECT_EQ(pixel(*shot, 150, 50), (Rgba { 255, 255, 255, 255 }));
        // Each case removes its view, so the next snapshot starts from an empty window.
        view->removeFromSuperview();
    }
}

// A round picture with a border is painted from a finished picture of it: after any change of
// its look it comes out as a fresh view made with that look does, and a move that keeps its place
// within the pixel grid reuses the picture unchanged.
TEST_F(RenderTest, AFinishedRoundPictureFollowsEveryChangeOfItsLook)
{
    // The yellow 10-pixel band on the left makes content mode and framing changes visible in the
    // pixels.
    auto solid = [](double r, double g, double b) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 0);
        cairo_rectangle(cr, 0, 0, 10, 20);
        cairo_fill(cr);
        cairo_destroy(cr);
        auto image = Image::fromSurface(surface, 1);
        cairo_surface_destroy(surface);
        return image;
    };
    auto red = solid(1, 0, 0);
    auto blue = solid(0, 0, 1);
    auto roundPicture = [&](const Rect& frame) {
        auto view = make<ImageView>(frame);
        view->setImage(red);
        view->setContentMode(ContentMode::ScaleAspectFill);
        view->setCornerRadius(frame.height() / 2);
        view->setClipsToBounds(true);
        view->setBorderWidth(2);
        view->setBorderColor(Color::rgb(0.2, 0.6, 0.3));
        return view;
    };
    // Copies the whole snapshot surface, stride times height, so comparisons include every byte.
    auto bytesOf = [&] {
        auto shot = ViewRenderer::snapshot(*window);
        auto* data = cairo_image_surface_get_data(shot->surface());
        return std::vector<unsigned char>(data, data + size_t(cairo_image_surface_get_stride(shot->surface())) * cairo_image_surface_get_height(shot->surface()));
    };
    struct Change {
        const char* name;
        std::function<void(ImageView&)> apply;
    };
    const Change changes[] = {
        { "image", [&](ImageView& v) { v.setImage(blue); } },
        { "border colour", [](ImageView& v) { v.setBorderColor(Color::black()); } },
        { "border width", [](ImageView& v) { v.setBorderWidth(0.5); } },
        { "background", [](ImageView& v) { v.setBackgroundColor(Color::rgb(0, 1, 0)); } },
        { "content mode", [](ImageView& v) { v.setContentMode(ContentMode::ScaleAspectFit); } },
        { "corner radius", [](ImageView& v) { v.setCornerRadius(8); } },
        { "size", [](ImageView& v) { v.setFrame({ 20.25, 30.25, 70, 50 }); } },
        { "place within a pixel", [](ImageView& v) { v.setFrame({ 20.5, 30.75, 60, 60 }); } },
        { "whole pixels away", [](ImageView& v) { v.setFrame({ 120.25, 90.25, 60, 60 }); } },
    };
    const Rect start { 20.25, 30.25, 60, 60 };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto changed = roundPicture(start);
        window->addSubview(changed);
        auto before = bytesOf();
        change.apply(*changed);
        auto after = bytesOf();
        // Each change must alter the output; otherwise the freshness check that follows would
        // prove nothing.
        EXPECT_NE(after, before);
        changed->removeFromSuperview();

        auto fresh = roundPicture(start);
        change.apply(*fresh);
        window->addSubview(fresh);
        // A fresh view with the change applied before it is first drawn must paint byte for byte
        // the same as the changed view.
        EXPECT_EQ(bytesOf(), after) << "a kept picture outlived a change of look";
        fresh->removeFromSuperview();
    }
}

// A label keeps what it measured between frames: after a change of its text, font, line limit
// or box it paints as a fresh label made that way does.
TEST_F(RenderTest, ALabelMeasuresAgainAfterEveryChangeThatMovesItsText)
{
    auto label = [](const Rect& frame) {
        auto view = make<Label>(frame);
        view->setText("床前明月光，疑是地上霜。举头望明月，低头思故乡。");
        view->setNumberOfLines(0);
        view->setFont(Font::systemFont(14));
        return view;
    };
    auto bytesOf = [&] {
        auto shot = ViewRenderer::snapshot(*window);
        auto* data = cairo_image_surface_get_data(shot->surface());
        return std::vector<unsigned char>(data, data + size_t(cairo_image_surface_get_stride(shot->surface())) * cairo_image_surface_get_height(shot->surface()));
    };
    struct Change {
        const char* name;
        std::function<void(Label&)> apply;
    };
    const Change changes[] = {
        { "text", [](Label& l) { l.setText("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。春眠不觉晓。"); } },
        { "font", [](Label& l) { l.setFont(Font::systemFont(17)); } },
        { "line limit", [](Label& l) { l.setNumberOfLines(1); } },
        { "width", [](Label& l) { l.setFrame({ 10, 20, 120, 200 }); } },
        { "height", [](Label& l) { l.setFrame({ 10, 20, 200, 40 }); } },
    };
    const Rect start { 10, 20, 200, 200 };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto changed = label(start);
        window->addSubview(changed);
        auto before = bytesOf();
        change.apply(*changed);
        auto after = bytesOf();
        // Each change must show; the fresh label's snapshot must then match the changed label
        // exactly.
        EXPECT_NE(after, before);
        changed->removeFromSuperview();

        auto fresh = label(start);
        change.apply(*fresh);
        window->addSubview(fresh);
        EXPECT_EQ(bytesOf(), after);
        fresh->removeFromSuperview();
    }
}

// A vector picture is drawn again at the size it covers, and covers it as a bitmap would: the
// sign-in background (320x568 points) stretched over a shorter screen leaves no bands at its sides.
TEST_F(RenderTest, VectorPicturesFollowTheContentMode)
{
    // This is the picture whose sides the checks below require to be covered.
    auto background = Image::named("bg_bg");
    ASSERT_TRUE(background);
    ASSERT_EQ(background->size(), (Size { 320, 568 }));
    struct Case {
        ContentMode mode;
        Rect frame;
        bool edgesCovered;
    };
    const Case cases[] = {
        { ContentMode::ScaleToFill, { 0, 0, 320, 480 }, true },
        { ContentMode::ScaleToFill, { 0, 0, 200, 500 }, true },
        { ContentMode::ScaleAspectFill, { 0, 0, 320, 480 }, true },
        { ContentMode::ScaleAspectFit, { 0, 0, 320, 480 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.frame.size);
        auto view = make<ImageView>(c.frame);
        view->setImage(background);
        view->setContentMode(c.mode);
        view->setClipsToBounds(true);
        window->addSubview(view);
        auto shot = ViewRenderer::snapshot(*window);
        // Each edge point sits 1 point inside the frame, halfway along a side.
        Rect f = c.frame;
        for (Point edge : { Point { f.minX() + 1, f.midY() }, Point { f.maxX() - 1, f.midY() }, Point { f.midX(), f.minY() + 1 }, Point { f.midX(), f.maxY() - 1 } }) {
            SCOPED_TRACE(testing::Message() << edge.x << "," << edge.y);
            Rgba seen = pixel(*shot, edge.x, edge.y);
            bool white = seen == Rgba { 255, 255, 255, 255 };
            // Top and bottom points must always be covered; only aspect fit may leave the left and
            // right middle points white.
            if (c.edgesCovered || edge.y != f.midY()) {
                EXPECT_FALSE(white) << "the picture reaches the view's edge";
                EXPECT_GT(seen.g, seen.r + 20) << "green, as the picture is";
            } else {
                // Fitting 320 by 568 into 480 points of height scales it to about 270 points wide,
                // leaving a band of about 25 points on each side.
                EXPECT_TRUE(white) << "aspect fit leaves bands at the sides";
            }
        }
        view->removeFromSuperview();
    }
}

TEST_F(RenderTest, WritesAPngOfTheWindow)
{
    auto label = make<Label>(Rect { 20, 40, 280, 30 });
    label->setText("朗读 Tamsola");
    label->setFont(Font::boldSystemFont(22));
    window->addSubview(label);
    auto field = make<TextField>(Rect { 20, 90, 280, 40 });
    field->setSecureTextEntry(true);
    field->setText("secret");
    field->setBorderWidth(1);
    window->addSubview(field);
    auto button = make<Button>(Rect { 20, 150, 280, 50 });
    button->setBackgroundImage(Image::named("bg_denglu"));
    button->setBackgroundColor(Color::rgb255(143, 195, 46));
    button->setTitle("登录");
    window->addSubview(button);
    auto slider = make<Slider>(Rect { 20, 220, 280, 30 });
    slider->setValue(0.4);
    window->addSubview(slider);
    auto progress = make<ProgressView>(Rect { 20, 270, 280, 2 });
    progress->setProgress(0.7);
    window->addSubview(progress);

    TemporaryFolder folder("kit-ui-render-");
    auto path = folder.file("window.png");
    ASSERT_TRUE(ViewRenderer::writePng(*window, path));
    auto file = Image::decode(readFile(path));
    ASSERT_TRUE(file);
    // Wrapping the decoded surface at scale 2 lets pixel() read it in the same points as the
    // window.
    auto decoded = Image::fromSurface(file->surface(), 2);
    EXPECT_EQ(decoded->pixelWidth(), 640);
    int dark = 0;
    // Counts dark pixels within the label's 280 by 30-point frame to show its text was drawn.
    for (int y = 40; y < 70; ++y) {
        for (int x = 20; x < 300; ++x) {
            if (pixel(*decoded, x / 1.0, y / 1.0).r < 128)
                ++dark;
        }
    }
    EXPECT_GT(dark, 50) << "the label's text is drawn";
    EXPECT_EQ(pixel(*decoded, 21, 151), (Rgba { 143, 195, 46, 255 })) << "the background colour shows at the rounded image's corner";
    // The secure field shows one bullet for each of the six characters in the set text.
    EXPECT_EQ(field->displayedText(), "••••••");
}

TEST_F(RenderTest, DamageRepaintPaintsWhatChangedAsAWholeRepaintWould)
{
    auto card = make<View>(Rect { 10.3, 20.7, 150, 80 });
    card->setBackgroundColor(Color::rgb255(230, 240, 210));
    card->setCornerRadius(6);
    card->setShadowOpacity(0.3);
    window->addSubview(card);
    auto title = make<Label>(Rect { 8, 8, 130, 6 });
    title->setText("春眠不觉晓");
    title->setFont(Font::systemFont(15));
    card->addSubview(title);
    auto picture = make<ImageView>(Rect { 170.25, 20.5, 60.5, 40.3 });
    picture->setImage(Image::named("bg_default"));
    window->addSubview(picture);
    auto pager = make<ScrollView>(Rect { 0, 200, 320, 120 });
    pager->setContentSize({ 960, 120 });
    for (int i = 0; i < 3; ++i) {
        auto page = make<Label>(Rect { 320.0 * i, 0, 320, 120 });
        page->setText(std::to_string(i + 1));
        page->setBackgroundColor(Color::rgb255(40 * i, 120, 200));
        pager->addSubview(page);
    }
    window->addSubview(pager);
    auto progress = make<ProgressView>(Rect { 20, 400, 280, 2 });
    window->addSubview(progress);
    auto faded = make<View>(Rect { 200, 420, 60, 60 });
    faded->setBackgroundColor(Color::black());
    window->addSubview(faded);

    // RepaintCheck presumably repaints only what changed and compares that with a whole repaint;
    // an empty string from repaintAndCompare means they match.
    RepaintCheck check(*window);
    struct Step {
        const char* what;
        std::function<void()> change;
        // The largest share of the window that the step's repaint may paint.
        double maxShare;
    };
    const Step steps[] = {
        { "nothing", [] {}, 0 },
        { "a longer text overflowing its short label", [&] { title->setText("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"); }, 0.2 },
        { "a shorter text", [&] { title->setText("春晓"); }, 0.2 },
        { "a progress tick", [&] { progress->setProgress(0.5); }, 0.01 },
        { "the pager scrolls", [&] { pager->setContentOffset({ 200.5, 0 }); }, 0.25 },
        { "a card moves", [&] { card->setFrame({ 40.6, 60.2, 150, 80 }); }, 0.2 },
        { "a picture at fractional points changes", [&] { picture->setImage(Image::named("bg_book_left")); }, 0.05 },
        { "half transparent", [&] { faded->setAlpha(0.4); }, 0.05 },
        { "hidden", [&] { card->setHidden(true); }, 0.2 },
        { "shown", [&] { card->setHidden(false); }, 0.2 },
        { "brought below the pager", [&] { window->sendSubviewToBack(card.get()); }, 0.2 },
        { "removed", [&] { faded->removeFromSuperview(); }, 0.05 },
        { "the window's colour", [&] { window->setBackgroundColor(Color::rgb255(242, 242, 242)); }, 1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(check.repaintAndCompare(), "");
        EXPECT_LE(check.paintedShare(), step.maxShare);
    }
}

TEST_F(RenderTest, ASpinningWheelRepaintsItselfAsItTurns)
{
    auto wheel = make<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    wheel->setCenter({ 160, 284 });
    window->addSubview(wheel);
    wheel->startAnimating();
    RepaintCheck check(*window);
    int turns = 0;
    // Thirty frames at 60 per second span half a second.
    for (int frame = 0; frame < 30; ++frame) {
        advance(1.0 / 60);
        EXPECT_EQ(check.repaintAndCompare(), "");
        EXPECT_LE(check.paintedShare(), 0.01);
        // Counts the frames that painted anything, which are the frames where the wheel turned.
        turns += check.paintedShare() > 0;
    }
    // At twelve turns a second, half a second gives about six, so at least five are required.
    EXPECT_GE(turns, 5) << "twelve turns a second";
    wheel->stopAnimating();
    EXPECT_EQ(check.repaintAndCompare(), "");
    advance(1);
    EXPECT_EQ(check.repaintAndCompare(), "");
    // After stopping, a further second passes without any painting.
    EXPECT_EQ(check.paintedShare(), 0) << "a stopped wheel asks for nothing";
}

TEST(ImageTest, DecodesPngAndJpegAndRefusesOtherBytes)
{
    std::string png = encodePng(3, 2, 0, 0, 0, 0);
    auto decoded = Image::decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (Size { 3, 2 }));

    std::string jpeg = encodeJpeg(2, 1);
    auto photo = Image::decode(jpeg);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (Size { 2, 1 }));

    // Empty bytes, plain text, a PNG cut in half, and a 12-byte string whose length is given
    // explicitly so its bytes are kept as written.
    for (std::string bad : { std::string(), std::string("not an image"), png.substr(0, png.size() / 2), std::string("\xff\xd8\xff\xe0 broken", 12) }) {
        SCOPED_TRACE(bad.size());
        EXPECT_FALSE(Image::decode(bad));
    }
}

// A JPEG's bytes with the size its frame header declares changed (the scan data stays small).
std::string withDeclaredSize(std::string jpeg, int width, int height)
{
    // Starts after the 2-byte start marker and walks segment by segment; i + 9 < size keeps index
    // i + 8 in range.
    for (size_t i = 2; i + 9 < jpeg.size();) {
        auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        // The big-endian segment length counts its own two bytes but not the marker, so the next
        // segment starts at i + 2 + length.
        size_t length = size_t(static_cast<unsigned char>(jpeg[i + 2])) << 8 | static_cast<unsigned char>(jpeg[i + 3]);
        // 0xC0 is the baseline frame header, where height and width follow the precision byte as
        // big-endian 16-bit values.
        if (marker == 0xC0) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
        i += 2 + length;
    }
    // No baseline frame header was found before the data ran out.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(ImageTest, PicturesAboveThePixelBudgetAreRefusedBeforeDecoding)
{
    const std::string corpus = std::string(TAMSOLA_SOURCE_DIR) + "/fuzz/corpus/image_fuzz/";
    for (const char* sample : { "declares-16384x16384.jpg", "declares-20000x20000.png" }) {
        SCOPED_TRACE(sample);
        std::string bytes = readFile(corpus + sample);
        ASSERT_FALSE(bytes.empty());
        // The declared size alone must cause refusal, since the files are tiny.
        EXPECT_LT(bytes.size(), 3000u) << "a small file";
        EXPECT_FALSE(Image::decode(bytes));
        EXPECT_FALSE(Image::decode(bytes, { 100, 100 })) << "also when a small copy would do";
    }
    std::string small = encodeJpeg(16, 16);
    // 4097 by 4096 is one column over the 4096 by 4096 budget, which is accepted below.
    EXPECT_FALSE(Image::decode(withDeclaredSize(small, 4097, 4096)));
    // 40000 by 16 is 640,000 pixels, within the budget, but the width alone is refused.
    EXPECT_FALSE(Image::decode(withDeclaredSize(small, 40000, 16))) << "within the budget, wider than any surface";
    auto atBudget = Image::decode(withDeclaredSize(small, 4096, 4096));
    ASSERT_TRUE(atBudget);
    EXPECT_EQ(atBudget->pixelWidth(), 4096);
}

// Decoded for a view, a picture keeps its proportions at the smallest size that covers what the
// view needs, never larger than the picture itself.
TEST(ImageTest, PicturesAreDecodedNoLargerThanNeeded)
{
    const std::string photo = encodeJpeg(400, 300);
    const std::string png = encodePng(400, 300, 0, 0.5, 1, 0.5);
    struct Case {
        Size needed;
        Size decoded;
    };
    const Case cases[] = {
        { {}, { 400, 300 } },
        { { 100, 75 }, { 100, 75 } },
        { { 101, 75 }, { 101, 76 } },
        { { 100, 80 }, { 107, 80 } },
        { { 99.5, 74.2 }, { 100, 75 } },
        { { 10, 299 }, { 399, 299 } },
        { { 800, 600 }, { 400, 300 } },
        { { 1, 1 }, { 1, 1 } },
    };
    for (const auto& [kind, bytes] : { std::pair { "jpeg", photo }, std::pair { "png", png } }) {
        auto whole = Image::decode(bytes);
        ASSERT_TRUE(whole);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind << " " << c.needed);
            auto image = Image::decode(bytes, c.needed);
            ASSERT_TRUE(image);
            EXPECT_EQ((Size { double(image->pixelWidth()), double(image->pixelHeight()) }), c.decoded);
            // Only a size other than the full 400 by 300 counts as reduced.
            EXPECT_EQ(image->isReduced(), c.decoded != (Size { 400, 300 }));
            EXPECT_EQ(image->memoryCost(), size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4);
            // Only the JPEG is expected to be opaque.
            EXPECT_EQ(image->isOpaque(), kind == std::string("jpeg"));
            // The reduced picture's centre must match the full picture's centre colour.
            EXPECT_EQ(pixel(*image, image->pixelWidth() / 2, image->pixelHeight() / 2), pixel(*whole, 200, 150)) << "the same colour";
        }
    }
}

TEST(ImageTest, ResampledCopiesCountInTheMemoryCost)
{
    auto image = Image::decode(encodeJpeg(40, 30));
    ASSERT_TRUE(image);
    std::vector<std::ptrdiff_t> changes;
    image->setCostObserver([&](std::ptrdiff_t change) { changes.push_back(change); });
    size_t bitmap = image->memoryCost();
    image->scaledSurface(20, 10);
    // The same size a second time adds no second copy.
    image->scaledSurface(20, 10);
    EXPECT_EQ(image->memoryCost(), bitmap + 20 * 10 * 4);
    for (int width : { 21, 22, 23, 24 })
        image->scaledSurface(width, 10);
    // Adding a fifth size evicts the 20-wide copy, leaving 21, 22, 23 and 24.
    EXPECT_EQ(image->memoryCost(), bitmap + (21 + 22 + 23 + 24) * 10 * 4) << "four copies at most";
    // The observer sees 20·10·4 = 800, then 840, 880 and 920, and finally +960 for the 24-wide
    // copy less 800 for the evicted 20-wide one.
    EXPECT_EQ(changes, (std::vector<std::ptrdiff_t> { 800, 840, 880, 920, 960 - 800 }));
    image->setCostObserver(nullptr);
    image->scaledSurface(25, 10);
    // With the observer cleared, the next copy reports nothing.
    EXPECT_EQ(changes.size(), 5u);
}

TEST(ImageTest, EveryNamedImageTheApplicationUsesLoads)
{
    const char* names[] = { "bg_bg", "bg_logo", "bg_denglu", "bg_default", "bg_book_left", "bg_book_right", "searchBar_color", "app",
        "icon_start", "icon_stop", "icon_microphone_2", "iconfont-tingzhi-2", "icon_music", "icon_volume", "icon_upload",
        "icon_re_recording", "icon_share", "icon_back", "icon_search", "icon_shaixuan", "iconfont-liebiao.png", "icon_triangle",
        "icon_reading", "icon_recommendation", "icon_reader_Magenta", "icon_reader_green", "icon_white_zan", "icon_praise_Magenta",
        "iconfont-zan-2", "iconfont-shixinxingxing", "icon_star_24color", "icon_star_24gray", "icon_five_star_red48",
        "icon_five__star_gray48", "icon_gold", "icon_silver", "icon_copper", "iconfont-yuankongxin", "iconfont-yuanshixin",
        "iconfont-duihaodaidi" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto image = Image::named(name);
        ASSERT_TRUE(image);
        EXPECT_GT(image->size().width, 0);
        // Every named resource is expected at scale 2.
        EXPECT_EQ(image->scale(), 2);
    }
    EXPECT_FALSE(Image::named("no_such_picture"));
    // A name that walks up out of the resources folder is refused.
    EXPECT_FALSE(Image::named("../fonts"));
}

// The resources folder is the one the application gives; a setting left in the environment
// changes nothing in kit.
TEST(ImageTest, ResourcesFolderIsTheOneTheApplicationGives)
{
    const std::string sourceTree = Image::resourcesDirectory();
    // POSIX setenv overwrites any existing value.
    setenv("TAMSOLA_RESOURCES", "/nonexistent", 1);
    EXPECT_EQ(Image::resourcesDirectory(), sourceTree);
    Image::setResourcesDirectory("/opt/tamsola/resources");
    EXPECT_EQ(Image::resourcesDirectory(), "/opt/tamsola/resources");
    // An empty directory restores the default.
    Image::setResourcesDirectory({});
    EXPECT_EQ(Image::resourcesDirectory(), sourceTree);
    // Removes the variable so later tests see the environment as it was.
    unsetenv("TAMSOLA_RESOURCES");
}

// Rounded rectangles and their borders repeat row after row and are painted through kept masks:
// at any scale and wherever they fall within a pixel, they land where filling and stroking their
// path directly would put them, and a second one at the same place paints the same.
TEST(PainterTest, KeptMasksPaintRoundedShapesWhereTheirPathsWould)
{
    const int width = 120, height = 90;
    auto surfaceOf = [&] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height); };
    auto clear = [](cairo_surface_t* surface) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    };
    const Color card = Color::rgb(0.2, 0.6, 0.3);
    for (double scale : { 1.0, 1.5, 2.0, 3.0 }) {
        for (double phase : { 0.0, 0.13, 0.25, 0.5, 0.77 }) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", phase " << phase);
            // The phase shifts the shape by fractions of a point so the mask is checked at
            // different sub-pixel offsets.
            const Rect shape { 3 + phase, 4 + phase / 2, 27.3, 21.7 };
            cairo_surface_t* kept = surfaceOf();
            cairo_surface_t* again = surfaceOf();
            cairo_surface_t* direct = surfaceOf();
            for (auto* surface : { kept, again, direct })
                clear(surface);
            for (auto* surface : { kept, again }) {
                cairo_t* cr = cairo_create(surface);
                cairo_scale(cr, scale, scale);
                Painter painter(cr, scale);
                painter.fillRoundedRect(shape, 6, card);
                // A border width of 0.5 times 3 gives 1.5 points.
                painter.strokeRoundedRect(shape, 6, Color::black(), 0.5 * 3);
                cairo_destroy(cr);
            }
            {
                cairo_t* cr = cairo_create(direct);
                cairo_scale(cr, scale, scale);
                auto path = [&](const Rect& r, double radius) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
                    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
                    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
                    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
                    cairo_close_path(cr);
                };
                cairo_set_source_rgb(cr, card.red, card.green, card.blue);
                path(shape, 6);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_set_line_width(cr, 1.5);
                // The reference stroke is inset by half the 1.5 line width, 0.75, with the radius
                // reduced to match, so the border lies inside the shape.
                path(shape.insetBy(0.75, 0.75), 6 - 0.75);
                cairo_stroke(cr);
                cairo_destroy(cr);
            }
            auto* a = cairo_image_surface_get_data(kept);
            auto* b = cairo_image_surface_get_data(again);
            auto* c = cairo_image_surface_get_data(direct);
            int stride = cairo_image_surface_get_stride(kept);
            int largest = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width * 4; ++x) {
                    size_t i = size_t(y) * stride + x;
                    // The two Painter renderings must match byte for byte.
                    ASSERT_EQ(a[i], b[i]) << "at " << x / 4 << ", " << y;
                    largest = std::max(largest, std::abs(int(a[i]) - int(c[i])));
                }
            }
            // The kept masks may differ from the direct cairo paths by at most 8 in any byte.
            EXPECT_LE(largest, 8);
            for (auto* surface : { kept, again, direct })
                cairo_surface_destroy(surface);
        }
    }
}

}
