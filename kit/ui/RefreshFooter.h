#pragma once

#include <memory>
#include <optional>

#include "kit/ui/RefreshView.h"

namespace kit {

// Pull-to-refresh below the content (load more): drag the content up past its end by the
// footer's height and let go. It sits under the last row, or just below the visible part of a
// list whose rows do not fill it.
class RefreshFooter : public RefreshView {
public:
    static constexpr double defaultFooterHeight = 44;

    RefreshFooter();
    // A footer with its action, attached to the scroll view.
    static std::shared_ptr<RefreshFooter> attach(ScrollView&, Action);

    void scrollViewContentSizeDidChange(ScrollView&) override;
    void draw(Painter&) override;

protected:
    double pullDistance(const ScrollView&) const override;
    EdgeInsets refreshingInset() const override;
    std::optional<Point> revealOffset(const ScrollView&) const override;
};

}
