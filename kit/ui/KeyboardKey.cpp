/*
 * Draws one keyboard key. A shadow cap is drawn one point lower, then the face cap in a light or
 * darker colour. On top it draws a shift arrow, a delete tag, or the centred title. Title and lit
 * changes only mark the key for redraw, and the drawing reads them again.
 */
#include "kit/ui/KeyboardKey.h"

#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"

namespace kit {

namespace {

constexpr Color characterCap = Color::white();
constexpr Color functionCap = Color::rgb255(171, 178, 190);
constexpr Color capShadow = Color::rgb255(136, 138, 142);
constexpr Color ink = Color::black();

}

KeyboardKey::KeyboardKey(Kind kind, std::string title)
    : m_kind(kind)
    , m_title(std::move(title))
{
}

void KeyboardKey::setTitle(std::string title)
{
    // An unchanged title skips the redraw.
    if (title == m_title)
        return;
    m_title = std::move(title);
    setNeedsDisplay();
}

void KeyboardKey::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    setNeedsDisplay();
}

void KeyboardKey::draw(Painter& painter)
{
    Rect b = bounds();
    bool character = m_kind == Kind::Character || m_kind == Kind::Space;
    // Character and space keys are light at rest and turn darker while highlighted. Other keys do
    // the reverse. A lit key is always light.
    bool light = character != isHighlighted() || m_lit;
    // The shadow is offset one point down, so only a one-point strip shows below the face.
    painter.fillRoundedRect({ b.x(), b.y() + 1, b.width(), b.height() }, 5, capShadow);
    painter.fillRoundedRect({ b.x(), b.y(), b.width(), b.height() }, 5, light ? characterCap : functionCap);

    Point c = b.center();
    switch (m_kind) {
    case Kind::Shift: {
        // An upward arrow: a triangle head on a short stem.
        std::vector<Point> arrow { { c.x, c.y - 9 }, { c.x + 9, c.y + 1 }, { c.x + 4.5, c.y + 1 }, { c.x + 4.5, c.y + 8 }, { c.x - 4.5, c.y + 8 },
            { c.x - 4.5, c.y + 1 }, { c.x - 9, c.y + 1 } };
        painter.fillPolygon(arrow, ink);
        // An unlit shift is drawn as an outline: a smaller arrow in the cap colour is painted over
        // the black one. A lit shift stays solid.
        if (!m_lit) {
            std::vector<Point> hollow { { c.x, c.y - 6.5 }, { c.x + 5.6, c.y - 0.5 }, { c.x + 3, c.y - 0.5 }, { c.x + 3, c.y + 6.5 },
                { c.x - 3, c.y + 6.5 }, { c.x - 3, c.y - 0.5 }, { c.x - 5.6, c.y - 0.5 } };
            painter.fillPolygon(hollow, light ? characterCap : functionCap);
        }
        return;
    }
    case Kind::Delete: {
        // A label pointing left with a cross in it.
        std::vector<Point> tag { { c.x - 11, c.y }, { c.x - 5, c.y - 7.5 }, { c.x + 11, c.y - 7.5 }, { c.x + 11, c.y + 7.5 }, { c.x - 5, c.y + 7.5 } };
        painter.fillPolygon(tag, ink);
        // The cross uses the cap colour, so it looks cut out of the black tag.
        Color cross = light ? characterCap : functionCap;
        painter.drawLine({ c.x - 1.5, c.y - 3.5 }, { c.x + 5.5, c.y + 3.5 }, cross, 1.6);
        painter.drawLine({ c.x - 1.5, c.y + 3.5 }, { c.x + 5.5, c.y - 3.5 }, cross, 1.6);
        return;
    }
    default:
        break;
    }
    // Character keys use 22 points and the others 15. The title is centred vertically by one line
    // height and limited to one line.
    Font font = m_kind == Kind::Character ? Font::systemFont(22) : Font::systemFont(15);
    double lineHeight = TextLayout::lineHeight(font);
    painter.drawText(m_title, { b.x(), b.y() + (b.height() - lineHeight) / 2, b.width(), lineHeight }, font, ink, TextAlignment::Center, 1);
}

}
