#include "HomeTest.h"

#include "home/MainViewController.h"
#include "home/ReadBookCollectionViewCell.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "support/RepaintCheck.h"

// The shell repaints only what changed; through a user's tour of the home screen, frame by frame,
// what it shows must be what a whole repaint shows.
class HomeRepaintTest : public HomeTest {
protected:
    // Lets `seconds` pass at sixty frames a second, checking every frame; returns the largest
    // share of the window painted in one frame.
    double frames(RepaintCheck& check, double seconds)
    {
        ++m_step;
        double largest = 0;
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            driver().advance(1.0 / 60);
            std::string difference = check.repaintAndCompare();
            EXPECT_EQ(difference, "") << "at " << t << " s, step " << m_step;
            if (!difference.empty())
                return largest;
            largest = std::max(largest, check.paintedShare());
        }
        return largest;
    }
    int m_step { 0 };
};

TEST_F(HomeRepaintTest, ATourOfTheHomeScreenRepaintsAsAWholeRepaintWould)
{
    for (double scale : { 2.0, 1.5 }) {
        SCOPED_TRACE(scale);
        showHomeAndSettle();
        RepaintCheck check(*window(), scale);

        // The banner turns a page: only the banner is painted.
        auto& loop = kit::RunLoop::main();
        if (auto next = loop.nextFireTime())
            driver().advance(std::max(0.0, *next - loop.now() - 1.0 / 60));
        double turn = frames(check, 0.5);
        EXPECT_GT(turn, 0);
        EXPECT_LE(turn, 0.35);

        tap("二年级");
        settle();
        frames(check, 2.5);

        driver().swipe({ 180, 600 }, { 180, 300 });
        frames(check, 1.5);

        auto tile = driver().viewsOfType<tamsola::ReadBookCollectionViewCell>();
        ASSERT_FALSE(tile.empty());
        driver().tapView(*tile.front());
        frames(check, 1);
        settle();
        frames(check, 0.5);

        navigation()->popViewController(kit::Animated::Yes);
        frames(check, 1);

        tap("推荐朗读");
        settle();
        frames(check, 1);
        home.reset();
        relaunch();
    }
}
