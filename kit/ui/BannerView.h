#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/Forward.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Timer.h"
#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// Hears which banner image was tapped (index from 0 in the banner's image list).
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void didSelectItemAtIndex(BannerView&, long index) = 0;
};

enum class BannerPageControlAlignment {
    Center,
    Right,
};

// A looping banner: one image after the other from a list of URLs, each with its title on a
// strip along the bottom edge (30 points, white 14-point text on half-transparent black) when
// titles are given, page dots, a step to the next image every autoScrollInterval seconds on the
// run loop's clock (after the last comes the first), and dragging between images with paging.
// The steps pause while the banner is out of sight (out of the window, as under a pushed screen,
// hidden, or scrolled outside a clipping ancestor) and start again, a whole interval later, once
// it is back. Images load through the image loader (setImageWithURL). The delegate is held weakly.
class BannerView : public View {
public:
    // Loads the image at `url` into `imageView`; a later call for the same view replaces it.
    // The image loader's setImageWithURL unless replaced (null puts it back).
    using URLImageLoader = std::function<void(const std::shared_ptr<ImageView>&, const std::string& url)>;
    static void setURLImageLoader(URLImageLoader);

    explicit BannerView(const Rect& frame = {});
    ~BannerView() override;

    const std::vector<std::string>& imageURLs() const { return m_imageURLs; }
    void setImageURLs(std::vector<std::string>);
    const std::vector<std::string>& titles() const { return m_titles; }
    void setTitles(std::vector<std::string>);

    BannerPageControlAlignment pageControlAlignment() const { return m_alignment; }
    void setPageControlAlignment(BannerPageControlAlignment);
    Size pageDotSize() const { return m_dotSize; }
    void setPageDotSize(Size);
    // The colour of the current page's dot (the others show it faded).
    Color dotColor() const { return m_dotColor; }
    void setDotColor(const Color&);
    double autoScrollInterval() const { return m_interval; }
    void setAutoScrollInterval(double);

    std::shared_ptr<BannerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BannerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    long currentIndex() const { return m_currentIndex; }
    // Whether the step timer runs (it does not while the banner is out of sight).
    bool isAutoScrolling() const { return m_timer.isActive(); }
    long numberOfItems() const { return static_cast<long>(m_imageURLs.size()); }

    void layoutSubviews() override;
    void touchesBegan(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    void didMoveToWindow() override;

private:
    class ScrollDelegate;
    class Page;
    class PageDots;

    long wrap(long index) const;
    void reloadPages();
    void restartTimer();
    bool isInSight() const;
    void advance();
    void willBeginDragging();
    void scrollViewDidScroll();
    void scrollDidSettle();

    std::vector<std::string> m_imageURLs;
    std::vector<std::string> m_titles;
    BannerPageControlAlignment m_alignment { BannerPageControlAlignment::Center };
    Size m_dotSize { 8, 8 };
    Color m_dotColor { Color::white() };
    double m_interval { 5 };
    std::weak_ptr<BannerViewDelegate> m_delegate;

    long m_centerIndex { 0 };
    long m_currentIndex { 0 };
    bool m_recentring { false };
    Size m_laidOutSize;
    bool m_touchDown { false };
    std::shared_ptr<ScrollView> m_scrollView;
    std::shared_ptr<ScrollDelegate> m_scrollDelegate;
    std::vector<std::shared_ptr<Page>> m_pages;
    std::shared_ptr<PageDots> m_dots;
    TimerHandle m_timer;
    // While out of sight in a window: looks again after every pass of the run loop (something
    // moved, or a timer ran).
    ObserverToken m_sightWatch;
};

}
