/*
 * Keeps process-wide animation state: a stack of current animation contexts, the latest end time
 * scheduled so far, and a count of live Activity objects. run() makes a context current only while
 * the change block executes, so code that applies property changes can read timing from current().
 * anyRunning() combines the activity count with that end time, judged against the main loop's
 * clock.
 */
#include "kit/ui/ViewAnimation.h"

#include <algorithm>
#include <utility>

#include "kit/core/RunLoop.h"

namespace kit {

// The innermost animation whose change block is executing; null outside run().
static ViewAnimation* s_current = nullptr;
static double s_lastEnd = 0;

ViewAnimation* ViewAnimation::current()
{
    return s_current;
}

double ViewAnimation::lastAnimationEnd()
{
    return s_lastEnd;
}

void ViewAnimation::resetTimeline()
{
    s_lastEnd = 0;
}

static int s_activities = 0;

bool ViewAnimation::anyRunning()
{
    return s_activities > 0 || RunLoop::main().now() < s_lastEnd;
}

ViewAnimation::Activity::Activity()
{
    ++s_activities;
}

ViewAnimation::Activity::~Activity()
{
    if (m_counted)
        --s_activities;
}

// The moved-from object stops counting, so only one of the two decrements the shared count when
// destroyed.
ViewAnimation::Activity::Activity(Activity&& other) noexcept
    : m_counted(std::exchange(other.m_counted, false))
{
}

ViewAnimation::Activity& ViewAnimation::Activity::operator=(Activity&& other) noexcept
{
    if (this != &other) {
        if (m_counted)
            --s_activities;
        m_counted = std::exchange(other.m_counted, false);
    }
    return *this;
}

void ViewAnimation::run(double duration, double delay, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    auto& loop = RunLoop::main();
    duration = std::max(0.0, duration);
    delay = std::max(0.0, delay);
    double start = loop.now() + delay;
    if (duration > 0) {
        // The context lives only while changes runs; s_current is set back to the enclosing
        // context before it is destroyed.
        ViewAnimation context(start, duration);
        context.m_outer = s_current;
        s_current = &context;
        if (changes)
            changes();
        s_current = context.m_outer;
        s_lastEnd = std::max(s_lastEnd, start + duration);
    } else if (changes) {
        changes();
    }
    if (!completion)
        return;
    // The completion always gets true. Example: duration 0.3 and delay 0.1 post it 0.4 s later;
    // with both zero it is still posted rather than called inline.
    if (duration + delay > 0)
        loop.postAfter(duration + delay, [completion = std::move(completion)] { completion(true); });
    else
        loop.post([completion = std::move(completion)] { completion(true); });
}

}
