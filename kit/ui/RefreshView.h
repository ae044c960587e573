#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

enum class RefreshState {
    Idle,
    Pulling,
    Refreshing,
};

// The common part of the pull-to-refresh header and footer: three texts (pull, release,
// refreshing; each may change at any time, also while refreshing), the state they show, and the
// action that a pull past the threshold (or beginRefreshing) runs. While refreshing the view
// holds the scroll view's inset open so that it stays in sight; endRefreshing closes it and is
// harmless when nothing is refreshing. The scroll view it is attached to owns it.
class RefreshView : public View {
public:
    using Action = std::function<void()>;
    static constexpr double defaultHeight = 54;

    const std::string& pullText() const { return m_pullText; }
    void setPullText(std::string);
    const std::string& releaseText() const { return m_releaseText; }
    void setReleaseText(std::string);
    const std::string& refreshingText() const { return m_refreshingText; }
    void setRefreshingText(std::string);
    // The text the current state shows.
    const std::string& stateText() const;

    void setRefreshingAction(Action action) { m_action = std::move(action); }
    RefreshState state() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    void beginRefreshing();
    void endRefreshing();

    // The inset it holds open on its scroll view (none unless refreshing).
    EdgeInsets heldInset() const { return isRefreshing() ? refreshingInset() : EdgeInsets {}; }

    std::string visibleText() const override { return stateText(); }

    // Called by the scroll view.
    void scrollViewDidScroll(ScrollView&);
    void scrollViewDidEndDragging(ScrollView&);
    virtual void scrollViewContentSizeDidChange(ScrollView&) = 0;

protected:
    RefreshView(std::string pull, std::string release, std::string refreshing);

    ScrollView* scrollView() const;
    // How far the content is pulled past the edge this view sits at (0 when it is not).
    virtual double pullDistance(const ScrollView&) const = 0;
    virtual EdgeInsets refreshingInset() const = 0;
    // Where the scroll view moves to show the view once it refreshes (nullopt: it stays).
    virtual std::optional<Point> revealOffset(const ScrollView&) const = 0;
    virtual void refreshDidEnd() { }
    void setState(RefreshState);
    // The arrow (pointing up or down) or, while refreshing, the spinner, centred at `center`.
    void drawIndicator(Painter&, Point center, bool arrowUp) const;

private:
    std::string m_pullText;
    std::string m_releaseText;
    std::string m_refreshingText;
    RefreshState m_state { RefreshState::Idle };
    Action m_action;
};

}
