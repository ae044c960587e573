/*
 * Slides a lazily created KeyboardView between just below the window and its bottom edge, as a
 * window overlay at the keyboard level. show and hide each post their will-notification at once,
 * start the slide animation, and schedule the did-notification after animationDuration. Each call
 * stops the previous pending timer, so an interrupted slide never posts its did-notification.
 * m_sliding holds an animation activity for exactly the length of the slide.
 */
#include "kit/ui/Keyboard.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/KeyboardView.h"
#include "kit/ui/Window.h"

namespace kit {

static Value rectValue(const Rect& r)
{
    // The rectangle is stored as a four-key dictionary, which frameFromUserInfo reads back.
    return Value::dictionary({ { "x", r.x() }, { "y", r.y() }, { "width", r.width() }, { "height", r.height() } });
}

Keyboard::Keyboard(Window& window)
    : m_window(window)
{
}

Keyboard::~Keyboard() = default;

Rect Keyboard::frameFromUserInfo(const Value& userInfo, const char* key)
{
    Value r = userInfo[key];
    return { r["x"].doubleValue(), r["y"].doubleValue(), r["width"].doubleValue(), r["height"].doubleValue() };
}

Rect Keyboard::shownFrame() const
{
    Rect b = m_window.bounds();
    // For example, a 375 by 667 window gives a shown frame of {0, 451, 375, 216}. A window 414
    // points or wider gets a 226-point keyboard.
    double height = b.width() >= 414 ? 226 : 216;
    return { 0, b.height() - height, b.width(), height };
}

Rect Keyboard::hiddenFrame() const
{
    Rect shown = shownFrame();
    return { 0, m_window.bounds().height(), shown.width(), shown.height() };
}

void Keyboard::show()
{
    // Repeated show calls are ignored while the keyboard is already visible.
    if (m_visible)
        return;
    m_visible = true;
    // This stops a pending hide callback from running after the keyboard is shown again.
    m_pending.stop();
    if (!m_view) {
        m_view = make<KeyboardView>(hiddenFrame());
        m_view->setBackgroundColor(Color::rgb255(209, 213, 219));
    }
    // The view is moved back below the window each time, so the slide starts from the hidden frame
    // even if a hide was cut short.
    m_view->setFrame(hiddenFrame());
    m_window.addOverlay(m_view, Window::Level::Keyboard);
    Value info = Value::dictionary({ { frameBeginKey, rectValue(hiddenFrame()) }, { frameEndKey, rectValue(shownFrame()) }, { durationKey, animationDuration } });
    NotificationCenter::defaultCenter().post(willShowNotification, {}, info);
    auto view = m_view;
    Rect target = shownFrame();
    View::animate(animationDuration, [view, target] { view->setFrame(target); });
    m_sliding.emplace();
    m_pending = RunLoop::main().schedule(animationDuration, [this, info] {
        m_sliding.reset();
        NotificationCenter::defaultCenter().post(didShowNotification, {}, info);
    });
}

void Keyboard::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_pending.stop();
    Value info = Value::dictionary({ { frameBeginKey, rectValue(shownFrame()) }, { frameEndKey, rectValue(hiddenFrame()) }, { durationKey, animationDuration } });
    NotificationCenter::defaultCenter().post(willHideNotification, {}, info);
    auto view = m_view;
    Rect target = hiddenFrame();
    if (view)
        View::animate(animationDuration, [view, target] { view->setFrame(target); });
    m_sliding.emplace();
    m_pending = RunLoop::main().schedule(animationDuration, [this, view, info] {
        m_sliding.reset();
        // After a show followed by a hide, the view is removed only if it is still meant to be
        // hidden when the timer fires.
        if (view && !m_visible)
            view->removeFromSuperview();
        NotificationCenter::defaultCenter().post(didHideNotification, {}, info);
    });
}

}
