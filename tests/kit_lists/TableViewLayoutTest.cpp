/*
 * Tests TableViewLayout with no views. build takes a table header height and a Source: the section
 * count plus callbacks for row count, row height and header height. The layout then answers row
 * and header spans and the total height. It also finds which rows meet a band, which row holds a
 * point and which path a flat row index names.
 */
#include <gtest/gtest.h>

#include "kit/ui/TableViewLayout.h"

using namespace kit;

namespace {

// Three sections: rows of 10, 20, 30... points; an empty middle section; headers of 5 and 7.
TableViewLayout threeSections()
{
    // Laid out from 0: table header to 100, header 100..105, rows 105..115, 115..135, 135..165,
    // header 165..170, header 170..177, rows 177..187, 187..207, 207..237.
    TableViewLayout layout;
    TableViewLayout::Source source;
    source.sections = 3;
    source.rowCount = [](long s) { return s == 1 ? 0L : 3L; };
    source.rowHeight = [](IndexPath p) { return 10.0 * (p.row + 1); };
    source.headerHeight = [](long s) { return s == 2 ? 7.0 : 5.0; };
    layout.build(100, source);
    return layout;
}

}

TEST(TableViewLayout, RowsAreStackedBelowTableHeaderAndSectionHeaders)
{
    TableViewLayout layout = threeSections();
    struct Case {
        IndexPath path;
        double y;
        double height;
    };
    // 100 table header, 5 header, rows 10/20/30, 5 header (empty section), 7 header, rows again.
    for (Case c : std::vector<Case> { { { 0, 0 }, 105, 10 }, { { 0, 2 }, 135, 30 }, { { 2, 0 }, 177, 10 }, { { 2, 2 }, 207, 30 } }) {
        auto span = layout.rowSpan(c.path);
        ASSERT_TRUE(span) << c.path.section << "," << c.path.row;
        EXPECT_DOUBLE_EQ(span->first, c.y);
        EXPECT_DOUBLE_EQ(span->second, c.height);
    }
    // The empty section and a section past the end give no span.
    EXPECT_FALSE(layout.rowSpan({ 1, 0 }));
    EXPECT_FALSE(layout.rowSpan({ 3, 0 }));
    EXPECT_DOUBLE_EQ(layout.headerSpan(1).first, 165);
    EXPECT_DOUBLE_EQ(layout.headerSpan(2).first, 170);
    EXPECT_DOUBLE_EQ(layout.contentHeight(), 237);
}

TEST(TableViewLayout, BandAndPointLookupsFindTheRowsThatMeetThem)
{
    TableViewLayout layout = threeSections();
    struct Case {
        double top;
        double bottom;
        long first;
        long last;
    };
    // Pairs are half-open ranges of flat row indices, 0..5 over both filled sections. A row only
    // touching a band edge does not count, and a band meeting no row gives an empty pair at the
    // next row.
    for (Case c : std::vector<Case> {
             { 0, 100, 0, 0 }, // only the table header
             { 0, 106, 0, 1 },
             { 115, 135, 1, 2 }, // exactly the second row
             { 114.5, 135.5, 0, 3 },
             { 160, 180, 2, 4 }, // across the headers
             { 166, 176, 3, 3 }, // only headers
             { 237, 300, 6, 6 },
         }) {
        EXPECT_EQ(layout.rowsInBand(c.top, c.bottom), (std::pair { c.first, c.last })) << c.top << ".." << c.bottom;
    }
    EXPECT_EQ(layout.rowAt(105), (IndexPath { 0, 0 }));
    EXPECT_EQ(layout.rowAt(114.99), (IndexPath { 0, 0 }));
    EXPECT_EQ(layout.rowAt(115), (IndexPath { 0, 1 }));
    EXPECT_EQ(layout.rowAt(180), (IndexPath { 2, 0 }));
    EXPECT_FALSE(layout.rowAt(50));
    // 167 falls on the empty section's header, not on a row.
    EXPECT_FALSE(layout.rowAt(167));
    EXPECT_FALSE(layout.rowAt(500));
    // Flat row 3 skips the empty section and names the first row of section 2.
    EXPECT_EQ(layout.indexPathOfFlatRow(3), (IndexPath { 2, 0 }));
}

TEST(TableViewLayout, ManyRowsOfFixedHeightAreFoundByPosition)
{
    TableViewLayout layout;
    TableViewLayout::Source source;
    source.sections = 1;
    source.rowCount = [](long) { return 10000L; };
    source.rowHeight = [](IndexPath) { return 64.0; };
    layout.build(0, source);
    EXPECT_DOUBLE_EQ(layout.contentHeight(), 640000);
    // The band 320001..320500 meets row 5000 at 320000 through row 5007 at 320448, so the
    // half-open end is 5008.
    EXPECT_EQ(layout.rowsInBand(64 * 5000 + 1, 64 * 5000 + 500), (std::pair { 5000L, 5008L }));
    EXPECT_EQ(layout.rowAt(639999), (IndexPath { 0, 9999 }));
}
