/*
 * Base behaviour shared by gesture recognizers. Each touch phase records the touch's window
 * location. A recognizer ignores touches that land on an enabled control between the hit view and
 * its own view. Subclasses drive the state through setState, which calls the actions when the
 * state becomes Began, Changed, Ended or Cancelled, and reset returns the state to Possible.
 */
#include "kit/ui/GestureRecognizer.h"

#include "kit/ui/Control.h"
#include "kit/ui/Touch.h"
#include "kit/ui/View.h"

namespace kit {

GestureRecognizer::GestureRecognizer(Action action)
{
    addTarget(std::move(action));
}

void GestureRecognizer::addTarget(Action action)
{
    // Empty actions are dropped, so setState can call every stored action without checking it.
    if (action)
        m_actions.push_back(std::move(action));
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // m_location is in window coordinates. A null view gets it back unconverted.
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

bool GestureRecognizer::shouldReceiveTouch(const View* hitView) const
{
    // The walk stops before m_view, so a control that is the recognizer's own view does not block
    // it. A hit view outside that view's tree is walked up to its root.
    for (const View* v = hitView; v && v != m_view; v = v->superview()) {
        if (auto* control = dynamic_cast<const Control*>(v); control && control->isEnabled())
            return false;
    }
    return true;
}

void GestureRecognizer::touchesBegan(const Touch& touch)
{
    m_location = touch.locationInWindow();
}

void GestureRecognizer::touchesMoved(const Touch& touch)
{
    m_location = touch.locationInWindow();
}

void GestureRecognizer::touchesEnded(const Touch& touch)
{
    m_location = touch.locationInWindow();
}

void GestureRecognizer::touchesCancelled(const Touch&)
{
    // Only a gesture already recognized becomes Cancelled and notifies its actions. Otherwise it
    // Fails silently.
    if (hasRecognized())
        setState(State::Cancelled);
    else
        setState(State::Failed);
}

void GestureRecognizer::reset()
{
    // Only the state goes back to Possible. The last location is kept.
    m_state = State::Possible;
}

void GestureRecognizer::setState(State state)
{
    m_state = state;
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled) {
        // An action may detach or release this recognizer, so a strong reference keeps it alive. A
        // copy of the action list keeps the loop valid if an action calls addTarget.
        auto keep = weak_from_this().lock();
        auto actions = m_actions;
        for (auto& action : actions)
            action(*this);
    }
}

}
