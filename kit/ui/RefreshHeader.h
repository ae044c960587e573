#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/RefreshView.h"

namespace kit {

// Pull-to-refresh above the content: drag the content down past the header's height and let go
// to refresh. It shows the state's text and the time of the last finished refresh, which it
// keeps in the user defaults under its date key (lists that share a key share the time).
class RefreshHeader : public RefreshView {
public:
    explicit RefreshHeader(std::string dateKey = {});
    // A header with its action, attached to the scroll view.
    static std::shared_ptr<RefreshHeader> attach(ScrollView&, Action, std::string dateKey);

    const std::string& dateKey() const { return m_dateKey; }
    // Seconds since 1970 of the last finished refresh under the date key, if any.
    std::optional<double> lastRefreshTime() const;
    std::string lastRefreshText() const;

    void scrollViewContentSizeDidChange(ScrollView&) override;
    void draw(Painter&) override;

protected:
    double pullDistance(const ScrollView&) const override;
    EdgeInsets refreshingInset() const override { return { frame().height(), 0, 0, 0 }; }
    std::optional<Point> revealOffset(const ScrollView&) const override;
    void refreshDidEnd() override;

private:
    std::string m_dateKey;
    std::optional<double> m_lastRefreshTime;
};

}
