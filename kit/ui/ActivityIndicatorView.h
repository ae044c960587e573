#pragma once

#include <memory>

#include "kit/core/Forward.h"
#include "kit/core/Timer.h"
#include "kit/ui/View.h"

namespace kit {

// The spinning wheel: twelve spokes whose brightness turns once a second on the run loop clock.
// Large white (37 points) or small white/grey (20 points).
class ActivityIndicatorView : public View {
public:
    enum class Style {
        WhiteLarge,
        White,
        Gray,
    };

    explicit ActivityIndicatorView(Style = Style::WhiteLarge);
    ~ActivityIndicatorView() override;

    Style style() const { return m_style; }
    Color color() const { return m_color; }
    void setColor(const Color&);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool);

    // How many indicators spin in a window.
    static int animatingCount();

    Size sizeThatFits(Size) const override;
    void draw(Painter&) override;

protected:
    void didMoveToWindow() override { updateCount(); }

private:
    static constexpr int spokes = 12;
    void updateCount();
    bool m_counted { false };
    TimerHandle m_tick;
    Style m_style;
    Color m_color;
    bool m_animating { false };
    bool m_hidesWhenStopped { true };
};

}
