/*
 * Draws a rounded box holding a spinner, a one-line label and wrapping details. The subviews are
 * built in the constructor and placed by layoutSubviews. show and hide increment m_generation, so
 * a fade-out's completion calls done() only if no later show or hide happened. done() stops the
 * spinner and either removes or hides the overlay. hide(afterDelay) schedules a plain hide on the
 * run loop, and show stops that timer.
 */
#include "kit/ui/ProgressHUD.h"

#include <cmath>

#include "kit/core/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Label.h"

namespace kit {

static constexpr double padding = 4;

ProgressHUD::ProgressHUD(const Rect& frame)
    : View(frame)
{
    // The overlay starts transparent; show() makes it visible.
    setAlpha(0);
    m_indicator = make<ActivityIndicatorView>(ActivityIndicatorView::Style::WhiteLarge);
    m_label = make<Label>();
    m_label->setFont(Font::boldSystemFont(16));
    m_label->setTextColor(Color::white());
    m_label->setTextAlignment(TextAlignment::Center);
    m_details = make<Label>();
    m_details->setFont(Font::boldSystemFont(12));
    m_details->setTextColor(Color::white());
    m_details->setTextAlignment(TextAlignment::Center);
    m_details->setNumberOfLines(0);
    addSubview(m_indicator);
    addSubview(m_label);
    addSubview(m_details);
    m_indicator->startAnimating();
}

ProgressHUD::~ProgressHUD() = default;

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, Animated animated)
{
    auto hud = make<ProgressHUD>(view.bounds());
    hud->setRemoveFromSuperViewOnHide(true);
    view.addSubview(hud);
    hud->show(animated);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::hudForView(View& view)
{
    auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        // Walks the subviews from last to first and returns the first ProgressHUD it finds, or
        // null when there is none.
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it))
            return hud;
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(View& view, Animated animated)
{
    auto hud = hudForView(view);
    if (!hud)
        return false;
    // Forcing removal means an overlay found this way leaves the view, even if it was created
    // without that flag.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

void ProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == Mode::Text)
        m_indicator->stopAnimating();
    else
        m_indicator->startAnimating();
    setNeedsLayout();
}

void ProgressHUD::setLabelText(std::string text)
{
    m_labelText = std::move(text);
    m_label->setText(m_labelText);
    setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(std::string text)
{
    m_detailsText = std::move(text);
    m_details->setText(m_detailsText);
    setNeedsLayout();
}

void ProgressHUD::setMargin(double margin)
{
    m_margin = margin;
    setNeedsLayout();
}

void ProgressHUD::setBoxCornerRadius(double radius)
{
    m_boxCornerRadius = radius;
    setNeedsDisplay();
}

void ProgressHUD::setXOffset(double offset)
{
    m_xOffset = offset;
    setNeedsLayout();
}

void ProgressHUD::setYOffset(double offset)
{
    m_yOffset = offset;
    setNeedsLayout();
}

void ProgressHUD::setOpacity(double opacity)
{
    m_opacity = opacity;
    setNeedsDisplay();
}

void ProgressHUD::setDimBackground(bool dim)
{
    m_dimBackground = dim;
    setNeedsDisplay();
}

void ProgressHUD::show(Animated animated)
{
    ++m_generation;
    m_hideTimer.stop();
    m_showing = true;
    setHidden(false);
    if (m_mode == Mode::Indeterminate)
        m_indicator->startAnimating();
    setNeedsLayout();
    if (animated == Animated::Yes) {
        setAlpha(0);
        View::animate(animationDuration, [this] { setAlpha(1); });
    } else {
        setAlpha(1);
    }
}

void ProgressHUD::hide(Animated animated)
{
    m_showing = false;
    uint64_t generation = ++m_generation;
    // An overlay that is already fully transparent has nothing to fade, so it is finished at once.
    if (animated == Animated::Yes && alpha() > 0) {
        std::weak_ptr<ProgressHUD> weak = weakSelf<ProgressHUD>();
        View::animate(
            animationDuration, [this] { setAlpha(0); }, [weak, generation](bool) {
            // Example: hide sets generation 3, then show sets 4 before the fade ends; the
            // completion sees 4 ≠ 3 and leaves the overlay in place.
            if (auto hud = weak.lock(); hud && hud->m_generation == generation)
                hud->done(); });
    } else {
        setAlpha(0);
        done();
    }
}

void ProgressHUD::hide(Animated animated, double afterDelay)
{
    std::weak_ptr<ProgressHUD> weak = weakSelf<ProgressHUD>();
    m_hideTimer = RunLoop::main().schedule(afterDelay, [weak, animated] {
        if (auto hud = weak.lock()) {
            hud->hide(animated);
        }
    });
}

void ProgressHUD::done()
{
    m_indicator->stopAnimating();
    if (m_removeOnHide)
        removeFromSuperview();
    else
        setHidden(true);
}

void ProgressHUD::layoutSubviews()
{
    Rect b = bounds();
    // Leaves two margins on each side: bounds 320 wide with margin 20 give 240.
    double maxWidth = b.width() - 4 * m_margin;
    Size indicator = m_mode == Mode::Indeterminate ? m_indicator->sizeThatFits({}) : Size {};
    indicator.width = std::min(indicator.width, maxWidth);
    Size total { indicator.width, indicator.height };
    Size label = m_labelText.empty() ? Size {} : TextLayout::measureLines(m_labelText, m_label->font(), {}, 1, LineBreakMode::TruncateTail);
    label.width = std::min(label.width, maxWidth);
    total.width = std::max(total.width, label.width);
    total.height += label.height;
    if (label.height > 0 && indicator.height > 0)
        total.height += padding;
    // The height left for the details after the stacked parts, one padding, and two margins above
    // and below.
    double remaining = b.height() - total.height - padding - 4 * m_margin;
    Size details = m_detailsText.empty() ? Size {} : TextLayout::measure(m_detailsText, m_details->font(), { maxWidth, std::max(0.0, remaining) });
    total.width = std::max(total.width, details.width);
    total.height += details.height;
    if (details.height > 0 && (indicator.height > 0 || label.height > 0))
        total.height += padding;
    // One margin on each side turns the content size into the box size.
    total.width += 2 * m_margin;
    total.height += 2 * m_margin;

    // Example: bounds 480 high, box 120 high and margin 20 give round(180) + 20 = 200 for the
    // spinner's top.
    double yPos = std::round((b.height() - total.height) / 2) + m_margin + m_yOffset;
    double xPos = m_xOffset;
    m_indicator->setFrame({ std::round((b.width() - indicator.width) / 2) + xPos, yPos, indicator.width, indicator.height });
    m_indicator->setHidden(m_mode != Mode::Indeterminate);
    yPos += indicator.height;
    if (label.height > 0 && indicator.height > 0)
        yPos += padding;
    m_label->setFrame({ std::round((b.width() - label.width) / 2) + xPos, yPos, label.width, label.height });
    yPos += label.height;
    if (details.height > 0 && (indicator.height > 0 || label.height > 0))
        yPos += padding;
    m_details->setFrame({ std::round((b.width() - details.width) / 2) + xPos, yPos, details.width, details.height });
    // Uses the same centring as the content but without the margin, so the painted box surrounds
    // the subviews.
    m_box = { std::round((b.width() - total.width) / 2) + m_xOffset, std::round((b.height() - total.height) / 2) + m_yOffset, total.width, total.height };
}

void ProgressHUD::draw(Painter& painter)
{
    // The dim layer covers the whole overlay and is painted before the box.
    if (m_dimBackground)
        painter.fillRect(bounds(), Color::white(0, 0.5));
    painter.fillRoundedRect(m_box, m_boxCornerRadius, Color::white(0, m_opacity));
}

}
