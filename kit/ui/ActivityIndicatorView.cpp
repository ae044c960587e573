/*
 * Draws the spinning wheel and keeps a process-wide count of indicators that both animate and sit
 * in a window. updateCount() is the one place where the count and the repaint timer change:
 * starting, stopping and moving to a window all call it, and it compares the wanted state with
 * m_counted, so repeated calls never count a view twice. While counted, a repeating timer asks for
 * a repaint twelve times a second, and draw() works out the bright spoke from the run loop clock.
 */
#include "kit/ui/ActivityIndicatorView.h"

#include <cmath>

#include "kit/core/RunLoop.h"
#include "kit/render/Painter.h"

namespace kit {

// Changed only by updateCount() and the destructor.
static int s_animating = 0;

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : m_style(style)
    , m_color(style == Style::Gray ? Color::gray() : Color::white())
{
    double side = style == Style::WhiteLarge ? 37 : 20;
    setFrame({ 0, 0, side, side });
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    if (m_counted)
        --s_animating;
}

void ActivityIndicatorView::updateCount()
{
    bool counted = m_animating && window();
    if (counted == m_counted)
        return;
    m_counted = counted;
    s_animating += counted ? 1 : -1;
    // Any earlier timer stops before a new one may start, so at most one runs per view.
    m_tick.stop();
    if (!counted)
        return;
    // The wheel turns by one spoke twelve times a second: each turn is a repaint of the wheel.
    m_tick = RunLoop::main().scheduleRepeating(1.0 / spokes, [weak = weakSelf()](Timer& timer) {
        // The timer holds the view weakly; once the view is gone, the timer invalidates itself.
        if (auto self = weak.lock())
            self->setNeedsDisplay();
        else
            timer.invalidate();
    });
}

int ActivityIndicatorView::animatingCount()
{
    return s_animating;
}

void ActivityIndicatorView::setColor(const Color& color)
{
    m_color = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::startAnimating()
{
    m_animating = true;
    updateCount();
    setHidden(false);
    setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    updateCount();
    if (m_hidesWhenStopped)
        setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (hides && !m_animating)
        setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const
{
    double side = m_style == Style::WhiteLarge ? 37 : 20;
    return { side, side };
}

void ActivityIndicatorView::draw(Painter& painter)
{
    Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    double inner = radius * 0.45;
    double lineWidth = radius * (m_style == Style::WhiteLarge ? 0.16 : 0.18);
    // Example: at clock time 3.42 the fractional part 0.42 times 12 is 5.04, so spoke 5 is the
    // head.
    int head = static_cast<int>(std::floor(std::fmod(RunLoop::main().now(), 1.0) * spokes));
    for (int i = 0; i < spokes; ++i) {
        double angle = i * M_PI / 6 - M_PI / 2;
        // Age counts spokes behind the head: the head has age 0 and alpha 1, the spoke before it
        // age 1 and alpha about 0.93. When stopped, spoke 0 draws at full alpha and the others at
        // 0.3.
        int age = (head - i + spokes) % spokes;
        double alpha = m_animating ? 1.0 - age / 14.0 : 0.3 + 0.7 * (i == 0);
        Point from { b.midX() + std::cos(angle) * inner, b.midY() + std::sin(angle) * inner };
        Point to { b.midX() + std::cos(angle) * (radius - lineWidth / 2), b.midY() + std::sin(angle) * (radius - lineWidth / 2) };
        painter.drawLine(from, to, m_color.withAlpha(m_color.alpha * alpha), lineWidth);
    }
}

}
