#pragma once

#include <memory>
#include <optional>

#include "kit/core/Forward.h"
#include "kit/core/Geometry.h"
#include "kit/core/Timer.h"
#include "kit/core/Value.h"
#include "kit/ui/Forward.h"
#include "kit/ui/ViewAnimation.h"

namespace kit {

// The on-screen keyboard of a window. It slides up when a text input becomes first responder
// and down when none is left, posting the platform's will-show/did-show and will-hide/did-hide
// notifications with the keyboard's frame (in window points) in the user information.
class Keyboard {
public:
    static constexpr const char* willShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* didShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* willHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* didHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* frameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* frameEndKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* durationKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr double animationDuration = 0.25;

    explicit Keyboard(Window&);
    ~Keyboard();

    // {"x","y","width","height"} under the key, as the notifications carry it.
    static Rect frameFromUserInfo(const Value& userInfo, const char* key = frameEndKey);

    bool isVisible() const { return m_visible; }
    // Where the keyboard is (or will be) when shown.
    Rect shownFrame() const;
    void show();
    void hide();

private:
    Rect hiddenFrame() const;
    Window& m_window;
    std::shared_ptr<View> m_view;
    TimerHandle m_pending;
    std::optional<ViewAnimation::Activity> m_sliding;
    bool m_visible { false };
};

}
