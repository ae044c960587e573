#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {
class RefreshFooter;
class RefreshHeader;
class ScrollView;
}

namespace tamsola {

// The pull-to-refresh header (pull down to reload) and footer (pull up for more) of a list, with
// the texts its screen shows in them. Every header of the application keeps its last-refresh time
// under the one date key "table", so all lists show the time of the latest refresh of any of them.
// The scroll view owns what is attached to it.
class PullToRefresh {
public:
    static constexpr const char* dateKey = "table";

    // What a header or footer shows while it is pulled, once a release would refresh, and while
    // it refreshes.
    struct Texts {
        std::string pull;
        std::string release;
        std::string refreshing;
    };
    // The texts of most lists: "下拉可以刷新了" / "松开马上刷新了" / "正在加载" and
    // "上拉可以加载更多数据了" / "松开马上加载更多数据了" / "正在加载".
    static const Texts& standardHeaderTexts();
    static const Texts& standardFooterTexts();

    static std::shared_ptr<kit::RefreshHeader> addHeader(kit::ScrollView&, std::function<void()> pulledDown, const Texts& = standardHeaderTexts());
    static std::shared_ptr<kit::RefreshFooter> addFooter(kit::ScrollView&, std::function<void()> pulledUp, const Texts& = standardFooterTexts());

    // Both, calling the screen's two actions for as long as the screen lives.
    template<typename Screen>
    static void attach(kit::ScrollView& list, std::weak_ptr<Screen> screen, void (Screen::*pulledDown)(), void (Screen::*pulledUp)(),
        const Texts& headerTexts = standardHeaderTexts(), const Texts& footerTexts = standardFooterTexts())
    {
        addHeader(list, forScreen(screen, pulledDown), headerTexts);
        addFooter(list, forScreen(screen, pulledUp), footerTexts);
    }

private:
    template<typename Screen>
    static std::function<void()> forScreen(std::weak_ptr<Screen> screen, void (Screen::*action)())
    {
        return [screen = std::move(screen), action] {
            if (auto alive = screen.lock())
                ((*alive).*action)();
        };
    }
};

}
