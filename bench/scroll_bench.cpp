// Scrolling one screen of a 10-row and a 10,000-row feed table: the cost per screen must not
// grow with the number of rows, and only the rows in sight (plus one or two) may have cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

using namespace kit;

namespace {

constexpr double tableHeight = 460;
constexpr double rowHeight = 568 / f32(4.7728);
constexpr double step = 4;

// A feed row: picture, title, two lines of detail.
class FeedCell : public TableViewCell {
public:
    // Builds three labels and one picture view once per cell; layoutSubviews only moves the
    // labels, so reusing a dequeued cell rebuilds nothing.
    FeedCell(TableViewCellStyle style, std::string identifier)
        : TableViewCell(style, std::move(identifier))
    {
        for (auto* label : { &title, &detail, &count }) {
            *label = make<Label>();
            contentView()->addSubview(*label);
        }
        picture = make<ImageView>(Rect { 10, 10, 90, 90 });
        contentView()->addSubview(picture);
    }
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        title->setFrame({ 110, 10, 200, 20 });
        detail->setFrame({ 110, 35, 200, 40 });
        count->setFrame({ 250, 85, 60, 20 });
    }
    std::shared_ptr<Label> title, detail, count;
    std::shared_ptr<ImageView> picture;
};

class Feed : public TableViewDataSource {
public:
    explicit Feed(long rows)
        : m_rows(rows)
    {
    }
    long numberOfRowsInSection(TableView&, long) override { return m_rows; }
    // The cast relies on the Scroller registering FeedCell under the same "reco" identifier; any
    // other class under that name would break it.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        auto cell = std::static_pointer_cast<FeedCell>(table.dequeueReusableCellWithIdentifier("reco", path));
        cell->title->setText("第" + std::to_string(path.row) + "篇");
        cell->detail->setText("春眠不觉晓，处处闻啼鸟。");
        // Gives a per-row number from 0 to 99, e.g. row 15 gives 105 % 100 = 5.
        cell->count->setText(std::to_string(path.row * 7 % 100));
        return cell;
    }

private:
    long m_rows;
};

struct Scroller {
    std::shared_ptr<Feed> feed;
    std::shared_ptr<TableView> table;
    double start { 0 };
    size_t maxLive { 0 };
    size_t maxVisible { 0 };

    // Built outside the timed loops, so table set-up and the first layout are not part of any
    // measured time.
    explicit Scroller(long rows)
        : feed(std::make_shared<Feed>(rows))
        , table(make<TableView>(Rect { 0, 0, 320, tableHeight }))
    {
        table->setRowHeight(rowHeight);
        table->registerClass<FeedCell>("reco");
        table->setDataSource(feed);
        table->layoutIfNeeded();
        // The long table is scrolled in its middle; the short one from its top.
        start = rows > 100 ? rowHeight * double(rows / 2) : 0;
        table->setContentOffset({ 0, start });
        table->layoutIfNeeded();
    }

    void scrollOneScreen()
    {
        // Moves down by 4 points at a time across one table height, i.e. 116 offsets from start to
        // start + 460, laying out at each.
        for (double y = start; y <= start + tableHeight; y += step) {
            table->setContentOffset({ 0, y });
            table->layoutIfNeeded();
            // Peak cell count over every offset; if it stays near maxVisible, cells are reused
            // rather than kept for every row passed.
            maxLive = std::max(maxLive, table->liveCellCount());
            maxVisible = std::max(maxVisible, table->indexPathsForVisibleRows().size());
        }
        // Returning to start makes every call scroll the same rows, so iterations are comparable.
        table->setContentOffset({ 0, start });
        table->layoutIfNeeded();
    }

    // Wall time of one screen's scroll, for the ratio benchmark which collects its own samples.
    double microseconds()
    {
        auto begin = std::chrono::steady_clock::now();
        scrollOneScreen();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    }
};

// Takes the value at index size / 2, the upper middle for an even count: 4 values give index 2.
// Needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

// One table per argument; the time reported is Google Benchmark's own per-iteration time.
static void BM_ScrollOneScreen(benchmark::State& state)
{
    Scroller scroller(state.range(0));
    for (auto _ : state)
        scroller.scrollOneScreen();
    state.counters["rows"] = double(state.range(0));
    state.counters["visible_rows"] = double(scroller.maxVisible);
    state.counters["live_cells"] = double(scroller.maxLive);
}
BENCHMARK(BM_ScrollOneScreen)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Both tables in one run, alternating, so that the ratio compares like with like.
static void BM_ScrollRatio10000To10(benchmark::State& state)
{
    Scroller small(10);
    Scroller large(10000);
    std::vector<double> smallTimes, largeTimes;
    // Each iteration times one small then one large scroll, so slow patches of the machine hit
    // both lists alike.
    for (auto _ : state) {
        smallTimes.push_back(small.microseconds());
        largeTimes.push_back(large.microseconds());
    }
    double smallMedian = median(smallTimes);
    double largeMedian = median(largeTimes);
    state.counters["10_rows_us"] = smallMedian;
    state.counters["10000_rows_us"] = largeMedian;
    // A ratio near 1 means a screen costs the same whatever the row count.
    state.counters["ratio"] = largeMedian / smallMedian;
    state.counters["live_cells_10000"] = double(large.maxLive);
    state.counters["visible_rows_10000"] = double(large.maxVisible);
}
BENCHMARK(BM_ScrollRatio10000To10)->Unit(benchmark::kMillisecond);
