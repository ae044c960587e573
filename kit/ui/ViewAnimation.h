#pragma once

#include <functional>

namespace kit {

// The block-based animation of view properties: changes made while an animation is current are
// applied at once and shown moving from their old values over the duration. Time comes from the
// main run loop's clock, and the completion runs as a timer there.
class ViewAnimation {
public:
    static void run(double duration, double delay, const std::function<void()>& changes, std::function<void(bool)> completion);
    static ViewAnimation* current();
    // When the last animation started so far ends (the shell repaints until then).
    static double lastAnimationEnd();
    // Whether anything on screen is moving: a view animation, or movement that holds an Activity.
    static bool anyRunning();

    // Movement driven by timers rather than by a view animation (a scroll offset gliding or
    // decelerating, a navigation transition, the keyboard) holds one of these while it runs, so
    // that anyRunning() sees it. Move-only; destroying it ends the activity.
    class Activity {
    public:
        Activity();
        ~Activity();
        Activity(Activity&&) noexcept;
        Activity& operator=(Activity&&) noexcept;
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;

    private:
        bool m_counted { true };
    };
    // Forgets the animations of an earlier time base (the run loop got a new clock).
    static void resetTimeline();

    double startTime() const { return m_start; }
    double duration() const { return m_duration; }
    void noteAnimated() { m_animatedSomething = true; }

private:
    ViewAnimation(double start, double duration)
        : m_start(start)
        , m_duration(duration)
    {
    }
    double m_start { 0 };
    double m_duration { 0 };
    bool m_animatedSomething { false };
    ViewAnimation* m_outer { nullptr };
};

}
