#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/core/Geometry.h"
#include "kit/ui/Forward.h"

namespace kit {

// Watches the touches that start in its view (or any view under it) before that view gets
// them. When it recognises its gesture it sends its actions and, with cancelsTouchesInView,
// the view under the finger gets touchesCancelled instead of the rest of the touch. The view
// owns its recognizers; view() is a back-pointer cleared when the view goes.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State {
        Possible,
        Began,
        Changed,
        Ended,
        Cancelled,
        Failed,
    };
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action);
    virtual ~GestureRecognizer() = default;

    void addTarget(Action);
    View* view() const { return m_view; }
    void setView(View* view) { m_view = view; }
    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    Point locationInView(const View*) const;
    // Whether it watches a touch that lands on `hitView` (a control under it keeps its taps).
    virtual bool shouldReceiveTouch(const View* hitView) const;

    virtual void touchesBegan(const Touch&);
    virtual void touchesMoved(const Touch&);
    virtual void touchesEnded(const Touch&);
    virtual void touchesCancelled(const Touch&);
    virtual void reset();

    bool hasRecognized() const { return m_state == State::Began || m_state == State::Changed || m_state == State::Ended; }

protected:
    void setState(State);
    Point m_location;

private:
    View* m_view { nullptr };
    State m_state { State::Possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    std::vector<Action> m_actions;
};

}
