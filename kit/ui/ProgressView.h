#pragma once

#include "kit/ui/View.h"

namespace kit {

// A thin bar showing progress from 0 to 1 (values outside are pinned), in the tint colour on a
// light track.
class ProgressView : public View {
public:
    ProgressView();
    explicit ProgressView(const Rect& frame);

    double progress() const { return m_progress; }
    void setProgress(double, Animated = Animated::No);
    void setProgressTintColor(const Color&);
    void setTrackTintColor(const Color&);

    Size sizeThatFits(Size) const override { return { frame().width(), 2 }; }
    void draw(Painter&) override;

private:
    double m_progress { 0 };
    bool m_hasProgressTint { false };
    Color m_progressTint;
    Color m_trackTint { Color::rgb255(183, 183, 183) };
};

}
