/*
 * Holds a progress fraction and two colours, and asks for a redraw whenever one changes. draw
 * fills the whole bounds with the track colour, then draws a left-aligned bar whose width is that
 * fraction of the bounds' width.
 */
#include "kit/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "kit/render/Painter.h"

namespace kit {

ProgressView::ProgressView()
{
    setUserInteractionEnabled(false);
}

ProgressView::ProgressView(const Rect& frame)
    : View({ frame.x(), frame.y(), frame.width(), 2 })
{
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double progress, Animated)
{
    if (std::isnan(progress))
        progress = 0;
    // NaN is zeroed first because clamping NaN would leave it NaN; for example, 1.7 becomes 1 and
    // -0.2 becomes 0.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(const Color& color)
{
    m_progressTint = color;
    m_hasProgressTint = true;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(const Color& color)
{
    m_trackTint = color;
    setNeedsDisplay();
}

void ProgressView::draw(Painter& painter)
{
    Rect b = bounds();
    painter.fillRect(b, m_trackTint);
    painter.fillRect({ b.x(), b.y(), b.width() * m_progress, b.height() }, m_hasProgressTint ? m_progressTint : tintColor());
}

}
