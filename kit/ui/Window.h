#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/Forward.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Touch.h"
#include "kit/ui/View.h"

namespace kit {

// The root of a view tree shown on the screen. It owns the root view controller, routes touches
// (hit-testing, gesture recognizers, then the view), keeps the first responder and the keyboard,
// and keeps overlay levels (keyboard, then sheets, then alerts) above every ordinary subview.
// Sheets and alerts are modal: while one is up, keys reach nobody.
class Window : public View {
public:
    enum class Level {
        Normal = 0,
        Keyboard = 1,
        Sheet = 2,
        Alert = 3,
    };

    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    static Window* keyWindow();
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }
    bool isVisible() const { return m_visible; }

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController>);

    // Adds a view that stays above ordinary subviews (and above overlays of lower levels).
    void addOverlay(std::shared_ptr<View>, Level);
    // Whether a sheet or an alert is up in this window.
    bool hasModalOverlay() const;

    View* firstResponder() const { return m_firstResponder.lock().get(); }
    bool makeFirstResponder(View*);
    Keyboard& keyboard() { return *m_keyboard; }

    // Input from the shell or a test: one finger, in window points.
    void sendTouch(TouchPhase, Point, double timestamp);
    bool isTouchActive() const { return m_touch != nullptr; }
    void sendText(const std::string&);
    void sendBackspace();
    void sendReturn();

    // Lays out every view marked as needing it (repeating while layout marks more).
    void layoutPass();
    bool needsDisplay() const { return m_needsDisplay; }
    void markNeedsDisplay() { m_needsDisplay = true; }
    void clearNeedsDisplay() { m_needsDisplay = false; }

    void willRemoveSubtree(View*);
    // A subtree leaves the window: the areas it was painted in are painted again.
    void damageSubtree(View&);
    // Areas to paint again that no view in the window covers any more (window points); the
    // renderer takes them.
    std::vector<Rect> takeDamage() { return std::exchange(m_damage, {}); }

protected:
    void didAddSubview(View*) override;

private:
    void raiseOverlays();
    void finishTouch();
    void cancelTouchInView();
    void checkRecognizers();
    // Whether a recognizer still follows the touch: not failed or cancelled, its view alive and
    // in this window.
    bool watchesTouch(GestureRecognizer&);

    struct Overlay {
        std::weak_ptr<View> view;
        Level level;
    };
    std::vector<Overlay> m_overlays;
    std::shared_ptr<ViewController> m_rootViewController;
    std::weak_ptr<View> m_firstResponder;
    std::unique_ptr<Keyboard> m_keyboard;
    std::unique_ptr<Touch> m_touch;
    std::vector<std::shared_ptr<GestureRecognizer>> m_touchRecognizers;
    bool m_touchCancelledInView { false };
    std::vector<Rect> m_damage;
    bool m_needsDisplay { true };
    bool m_visible { false };
    bool m_raising { false };
};

}
