/*
 * Shows a looping, paging carousel of images loaded from URLs, with optional titles and page dots.
 * The scroll view holds only three pages, showing the items before, at and after m_centerIndex.
 * After each settled scroll, the centre index moves by the pages scrolled and the offset goes back
 * to the middle page, so paging can go on either way without end. m_currentIndex is the item that
 * the dots show and a tap reports, and it follows drags live. An auto-scroll timer slides to the
 * next page while the banner is in sight; otherwise a run-loop pass observer waits until it is.
 */
#include "kit/ui/BannerView.h"

#include <cmath>

#include "kit/core/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Touch.h"
#include "kit/ui/WebImage.h"

namespace kit {

namespace {

constexpr double titleStripHeight = 30;
constexpr double dotMargin = 10;
constexpr double tapSlop = 10;

BannerView::URLImageLoader defaultURLImageLoader()
{
    return [](const std::shared_ptr<ImageView>& imageView, const std::string& url) { setImageWithURL(imageView, url); };
}

BannerView::URLImageLoader& urlImageLoader()
{
    // One loader shared by every banner; setURLImageLoader swaps it, and an empty loader brings
    // the default back.
    static BannerView::URLImageLoader loader = defaultURLImageLoader();
    return loader;
}

}

// Tells the banner where its pager is; the banner owns it, so the back-pointer cannot dangle.
class BannerView::ScrollDelegate final : public ScrollViewDelegate {
public:
    explicit ScrollDelegate(BannerView& banner)
        : m_banner(banner)
    {
    }
    void scrollViewDidScroll(ScrollView&) override { m_banner.scrollViewDidScroll(); }
    void scrollViewWillBeginDragging(ScrollView&) override { m_banner.willBeginDragging(); }
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override
    {
        // A drag that will decelerate settles later, in scrollViewDidEndDecelerating.
        if (!willDecelerate)
            m_banner.scrollDidSettle();
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { m_banner.scrollDidSettle(); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { m_banner.scrollDidSettle(); }

private:
    BannerView& m_banner;
};

// One image with its title strip.
class BannerView::Page : public View {
public:
    Page()
        : m_imageView(make<ImageView>())
        , m_strip(make<View>())
        , m_title(make<Label>())
    {
        setClipsToBounds(true);
        m_imageView->setContentMode(ContentMode::ScaleToFill);
        m_strip->setBackgroundColor(Color::black().withAlpha(0.5));
        m_title->setTextColor(Color::white());
        m_title->setFont(Font::systemFont(14));
        addSubview(m_imageView);
        addSubview(m_strip);
        m_strip->addSubview(m_title);
    }

    void show(const std::string& url, const std::string* title)
    {
        // Loads only when the address changes, so recentring, which calls show() for every visible
        // page, does not fetch the same image again.
        if (url != m_url) {
            m_url = url;
            urlImageLoader()(m_imageView, url);
        }
        // A null title hides the strip completely.
        m_strip->setHidden(!title);
        m_title->setText(title ? *title : std::string());
    }

    void layoutSubviews() override
    {
        Rect b = bounds();
        m_imageView->setFrame(b);
        m_strip->setFrame({ 0, b.height() - titleStripHeight, b.width(), titleStripHeight });
        m_title->setFrame({ 15, 0, b.width() - 30, titleStripHeight });
    }

private:
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<View> m_strip;
    std::shared_ptr<Label> m_title;
    std::string m_url;
};

class BannerView::PageDots : public View {
public:
    long count { 0 };
    long current { 0 };
    Size dotSize;
    Color color;
    BannerPageControlAlignment alignment { BannerPageControlAlignment::Center };

    PageDots() { setUserInteractionEnabled(false); }

    void draw(Painter& painter) override
    {
        // No dots are drawn for zero or one item.
        if (count <= 1)
            return;
        // Example: dots 8 points wide get 12.8 of spacing, so three dots span 24 + 25.6 = 49.6
        // points.
        double spacing = dotSize.width * 1.6;
        double total = count * dotSize.width + (count - 1) * spacing;
        Rect b = bounds();
        double x = alignment == BannerPageControlAlignment::Right ? b.width() - dotMargin - total : (b.width() - total) / 2;
        double y = (b.height() - dotSize.height) / 2;
        for (long i = 0; i < count; ++i) {
            painter.fillEllipse({ x, y, dotSize.width, dotSize.height }, i == current ? color : color.withAlpha(color.alpha * 0.4));
            x += dotSize.width + spacing;
        }
    }
};

void BannerView::setURLImageLoader(URLImageLoader loader)
{
    urlImageLoader() = loader ? std::move(loader) : defaultURLImageLoader();
}

BannerView::BannerView(const Rect& frame)
    : View(frame)
    , m_scrollView(make<ScrollView>(Rect { 0, 0, frame.width(), frame.height() }))
    , m_scrollDelegate(std::make_shared<ScrollDelegate>(*this))
    , m_dots(make<PageDots>())
{
    setClipsToBounds(true);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setBounces(false);
    m_scrollView->setScrollsToTop(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setDelegate(m_scrollDelegate);
    addSubview(m_scrollView);
    // Three pages are enough for the item before, the item in sight and the item after.
    for (int i = 0; i < 3; ++i) {
        m_pages.push_back(make<Page>());
        m_scrollView->addSubview(m_pages.back());
    }
    addSubview(m_dots);
    reloadPages();
}

BannerView::~BannerView() = default;

void BannerView::setImageURLs(std::vector<std::string> urls)
{
    m_imageURLs = std::move(urls);
    m_centerIndex = m_currentIndex = 0;
    reloadPages();
    restartTimer();
}

void BannerView::setTitles(std::vector<std::string> titles)
{
    m_titles = std::move(titles);
    reloadPages();
}

void BannerView::setPageControlAlignment(BannerPageControlAlignment alignment)
{
    m_alignment = alignment;
    reloadPages();
}

void BannerView::setPageDotSize(Size size)
{
    m_dotSize = size;
    reloadPages();
}

void BannerView::setDotColor(const Color& color)
{
    m_dotColor = color;
    reloadPages();
}

void BannerView::setAutoScrollInterval(double interval)
{
    m_interval = interval;
    restartTimer();
}

long BannerView::wrap(long index) const
{
    long n = numberOfItems();
    // Example: with 5 items, index -1 wraps to 4 and index 5 to 0; with no items, every index
    // gives 0.
    return n == 0 ? 0 : ((index % n) + n) % n;
}

void BannerView::layoutSubviews()
{
    Rect b = bounds();
    // Runs only when the size changes, because reloadPages() resets the offset and would jump a
    // scroll in progress back to the middle.
    if (b.size == m_laidOutSize)
        return;
    m_laidOutSize = b.size;
    m_scrollView->setFrame(b);
    m_dots->setFrame({ 0, b.height() - titleStripHeight, b.width(), titleStripHeight });
    reloadPages();
}

void BannerView::reloadPages()
{
    double w = bounds().width();
    double h = bounds().height();
    long n = numberOfItems();
    // With one item, the content is a single page wide and only the middle page shows, at x 0.
    bool loops = n > 1;
    m_scrollView->setContentSize({ loops ? 3 * w : w, h });
    for (int i = 0; i < 3; ++i) {
        auto& page = m_pages[i];
        page->setFrame({ loops ? i * w : 0, 0, w, h });
        page->setHidden(n == 0 || (!loops && i != 1));
        if (page->isHidden())
            continue;
        // Page i shows item centre + i - 1; for example, with 4 items and centre 0, the pages show
        // 3, 0 and 1.
        long index = wrap(m_centerIndex + i - 1);
        // A title is shown only when the titles list has an entry for that index.
        const std::string* title = index < static_cast<long>(m_titles.size()) ? &m_titles[index] : nullptr;
        page->show(m_imageURLs[index], title);
    }
    // The flag makes the scroll callbacks ignore this offset change.
    m_recentring = true;
    m_scrollView->setContentOffset({ loops ? w : 0, 0 });
    m_recentring = false;

    m_dots->count = n;
    m_dots->current = m_currentIndex;
    m_dots->dotSize = m_dotSize;
    m_dots->color = m_dotColor;
    m_dots->alignment = m_alignment;
    m_dots->setNeedsDisplay();
}

bool BannerView::isInSight() const
{
    return !visibleRectInWindow().isEmpty();
}

void BannerView::restartTimer()
{
    m_timer.stop();
    m_sightWatch.reset();
    // No timer runs with one item or none, a non-positive interval, or no window.
    if (numberOfItems() <= 1 || m_interval <= 0 || !window())
        return;
    if (!isInSight()) {
        // Checked after each run-loop pass; the m_sightWatch test ignores passes that come after
        // the watch has been reset.
        m_sightWatch = RunLoop::main().addPassObserver([weak = weak_from_this()] {
            auto banner = std::static_pointer_cast<BannerView>(weak.lock());
            if (banner && banner->m_sightWatch && banner->isInSight())
                banner->restartTimer();
        });
        return;
    }
    m_timer = RunLoop::main().scheduleRepeating(m_interval, [this](Timer&) { advance(); });
}

void BannerView::didMoveToWindow()
{
    restartTimer();
}

void BannerView::advance()
{
    // Out of sight, the timer stops and the pass observer waits instead.
    if (!isInSight()) {
        restartTimer();
        return;
    }
    if (numberOfItems() <= 1 || m_scrollView->isDragging())
        return;
    // A slide still moving is settled first, so the centre index is up to date before the next
    // slide.
    if (m_scrollView->isAnimatingOffset() || m_scrollView->isDecelerating())
        scrollDidSettle();
    m_currentIndex = wrap(m_centerIndex + 1);
    m_dots->current = m_currentIndex;
    m_dots->setNeedsDisplay();
    // Slides to the third page; when it stops, scrollDidSettle() recentres.
    m_scrollView->setContentOffset({ 2 * bounds().width(), 0 }, Animated::Yes);
}

void BannerView::willBeginDragging()
{
    m_timer.stop();
    // A drag that interrupts a slide starts from the image in sight, so every page turn counts.
    double w = bounds().width();
    if (w <= 0 || numberOfItems() <= 1)
        return;
    double x = m_scrollView->contentOffset().x;
    // Example: w 320, offset 620 rounds to 2 pages, a shift of 1, and the offset becomes 300 on
    // the recentred pages.
    long shift = std::lround(x / w) - 1;
    if (shift == 0)
        return;
    m_centerIndex = wrap(m_centerIndex + shift);
    reloadPages();
    m_recentring = true;
    m_scrollView->setContentOffset({ x - shift * w, 0 });
    m_recentring = false;
}

void BannerView::scrollViewDidScroll()
{
    double w = bounds().width();
    if (m_recentring || w <= 0 || numberOfItems() <= 1 || !(m_scrollView->isDragging() || m_scrollView->isDecelerating()))
        return;
    // Example: w 320, offset 500 rounds to page 2, so the dots show centre + 1 while the drag is
    // still going on.
    long index = wrap(m_centerIndex + std::lround(m_scrollView->contentOffset().x / w) - 1);
    if (index != m_currentIndex) {
        m_currentIndex = index;
        m_dots->current = index;
        m_dots->setNeedsDisplay();
    }
}

void BannerView::scrollDidSettle()
{
    double w = bounds().width();
    if (m_recentring || w <= 0 || numberOfItems() <= 1)
        return;
    // The content is three pages wide, so the shift is -1, 0 or 1.
    long shift = std::lround(m_scrollView->contentOffset().x / w) - 1;
    m_centerIndex = wrap(m_centerIndex + shift);
    m_currentIndex = m_centerIndex;
    reloadPages();
    // Starts the timer again if the drag stopped it.
    if (!m_timer.isActive())
        restartTimer();
}

void BannerView::touchesBegan(const Touch&)
{
    m_touchDown = true;
}

void BannerView::touchesEnded(const Touch& touch)
{
    if (!m_touchDown)
        return;
    m_touchDown = false;
    Point start = touch.startLocationInWindow();
    Point end = touch.locationInWindow();
    // A touch that moved more than 10 points is a drag, not a tap.
    if (std::hypot(end.x - start.x, end.y - start.y) > tapSlop || numberOfItems() == 0)
        return;
    // Keeps the banner alive while the delegate runs, even if the delegate lets go of it.
    auto keep = weak_from_this().lock();
    if (auto d = delegate())
        d->didSelectItemAtIndex(*this, m_currentIndex);
}

void BannerView::touchesCancelled(const Touch&)
{
    m_touchDown = false;
}

}
