#pragma once

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"

// Keeps a window painted the way the shell does (damage repaint onto the same pixels) and
// compares it with a whole repaint: where nothing changed the pixels must stay as they were, and
// where something changed they must come out as a whole repaint paints them.
class RepaintCheck {
public:
    explicit RepaintCheck(kit::Window& window, double scale = 2)
        : m_window(window)
        , m_scale(scale)
    {
        kit::Rect b = window.bounds();
        m_width = static_cast<int>(std::ceil(b.width() * scale - 1e-9));
        m_height = static_cast<int>(std::ceil(b.height() * scale - 1e-9));
        m_kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        m_whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        kit::ViewRenderer::renderDamage(window, m_kept, scale, true);
    }
    ~RepaintCheck()
    {
        cairo_surface_destroy(m_kept);
        cairo_surface_destroy(m_whole);
    }
    RepaintCheck(const RepaintCheck&) = delete;
    RepaintCheck& operator=(const RepaintCheck&) = delete;

    // Repaints what changed; returns an empty text when the result equals a whole repaint, else
    // where they differ.
    std::string repaintAndCompare()
    {
        auto rects = kit::ViewRenderer::renderDamage(m_window, m_kept, m_scale);
        m_paintedPixels = 0;
        for (auto& r : rects)
            m_paintedPixels += double(r.width) * r.height;
        kit::ViewRenderer::renderWindow(m_window, m_whole, m_scale);
        const unsigned char* kept = cairo_image_surface_get_data(m_kept);
        const unsigned char* whole = cairo_image_surface_get_data(m_whole);
        int stride = cairo_image_surface_get_stride(m_kept);
        long differing = 0;
        int firstX = -1, firstY = -1;
        uint32_t keptPixel = 0, wholePixel = 0;
        for (int y = 0; y < m_height; ++y) {
            const unsigned char* a = kept + size_t(y) * size_t(stride);
            const unsigned char* b = whole + size_t(y) * size_t(stride);
            if (std::memcmp(a, b, size_t(m_width) * 4) == 0)
                continue;
            for (int x = 0; x < m_width; ++x) {
                if (std::memcmp(a + x * 4, b + x * 4, 4) != 0) {
                    if (differing++ == 0) {
                        firstX = x;
                        firstY = y;
                        std::memcpy(&keptPixel, a + x * 4, 4);
                        std::memcpy(&wholePixel, b + x * 4, 4);
                    }
                }
            }
        }
        if (differing == 0)
            return {};
        if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
            cairo_surface_write_to_png(m_kept, (std::string(folder) + "/repaint-kept.png").c_str());
            cairo_surface_write_to_png(m_whole, (std::string(folder) + "/repaint-whole.png").c_str());
        }
        char values[64];
        std::snprintf(values, sizeof values, ": %08x where a whole repaint has %08x", keptPixel, wholePixel);
        return std::to_string(differing) + " pixels differ from a whole repaint, the first at (" + std::to_string(firstX) + ", "
            + std::to_string(firstY) + ") in device pixels" + values;
    }

    // The share of the window's pixels the last repaint painted.
    double paintedShare() const { return m_paintedPixels / (double(m_width) * m_height); }

private:
    kit::Window& m_window;
    double m_scale;
    int m_width { 0 };
    int m_height { 0 };
    cairo_surface_t* m_kept { nullptr };
    cairo_surface_t* m_whole { nullptr };
    double m_paintedPixels { 0 };
};
