/*
 * Table-driven checks of a flow layout: each case sets a scroll direction, computes the layout for
 * a bounds size and a list of sections, then compares chosen item frames and the content size.
 * Section fields are insets (top, left, bottom, right), interitem spacing, line spacing, header
 * size and item sizes, as the expected numbers show. A second test checks the header's attributes
 * and which items a rect query returns far down a 1000-item section.
 */
#include <gtest/gtest.h>

#include "kit/ui/CollectionViewFlowLayout.h"

using namespace kit;

namespace {

// Makes n copies of one item size.
std::vector<Size> repeat(Size s, int n) { return std::vector<Size>(n, s); }

}

TEST(CollectionViewFlowLayout, ItemFramesForEachKindOfLayout)
{
    using Section = CollectionViewFlowLayout::Section;
    // H / 2.77 is about 205 and H / 4 is 142, which give the header and tile heights in the first
    // case.
    const double W = 320, H = 568;
    struct Case {
        const char* name;
        ScrollDirection direction;
        Size bounds;
        std::vector<Section> sections;
        std::vector<std::pair<IndexPath, Rect>> expected;
        Size contentSize;
    };
    // Worked numbers: in the first case the fifth tile sits alone at x (320 - 160) / 2 = 80. In
    // the second, 280 points inside the insets hold three 80s, leaving 40 over two gaps, so items
    // go at x 10, 110 and 210. In the third, the 30-high item is centred against the 50-high one
    // at y 10. In the fourth, the 150-wide item starts at x 0 on its own line. In the seventh, a
    // 15-wide header and left inset 5 put the first column at x 20, and the third item is centred
    // down the next column at (100 - 45) / 2 = 27.5.
    std::vector<Case> cases {
        { "two tiles fill a row; a lone last tile is centred", ScrollDirection::Vertical, { W, H - 108 },
            { Section { {}, 0, 10, { W, H / 2.77 }, repeat({ W / 2, H / 4 }, 5) } },
            { { { 0, 0 }, { 0, H / 2.77, 160, 142 } }, { { 0, 1 }, { 160, H / 2.77, 160, 142 } },
                { { 0, 3 }, { 160, H / 2.77 + 152, 160, 142 } }, { { 0, 4 }, { 80, H / 2.77 + 304, 160, 142 } } },
            { W, H / 2.77 + 3 * 142 + 20 } },
        { "items are spread across the row inside the insets", ScrollDirection::Vertical, { 300, 500 },
            { Section { { 5, 10, 15, 10 }, 10, 10, {}, repeat({ 80, 40 }, 4) } },
            { { { 0, 0 }, { 10, 5, 80, 40 } }, { { 0, 1 }, { 110, 5, 80, 40 } }, { { 0, 2 }, { 210, 5, 80, 40 } },
                { { 0, 3 }, { 110, 55, 80, 40 } } },
            { 300, 5 + 40 + 10 + 40 + 15 } },
        { "items of a line are centred along it", ScrollDirection::Vertical, { 210, 500 },
            { Section { {}, 10, 10, {}, { { 100, 50 }, { 100, 30 } } } },
            { { { 0, 0 }, { 0, 0, 100, 50 } }, { { 0, 1 }, { 110, 10, 100, 30 } } },
            { 210, 50 } },
        { "an item wider than the view takes a line of its own", ScrollDirection::Vertical, { 100, 500 },
            { Section { {}, 10, 10, {}, { { 30, 20 }, { 150, 20 }, { 30, 20 } } } },
            { { { 0, 0 }, { 35, 0, 30, 20 } }, { { 0, 1 }, { 0, 30, 150, 20 } }, { { 0, 2 }, { 35, 60, 30, 20 } } },
            { 100, 80 } },
        { "sections follow each other with their headers and insets", ScrollDirection::Vertical, { 100, 500 },
            { Section { { 1, 0, 2, 0 }, 10, 10, { 0, 20 }, repeat({ 100, 30 }, 2) },
                Section { { 3, 0, 4, 0 }, 10, 10, { 0, 25 }, repeat({ 100, 30 }, 1) } },
            { { { 0, 1 }, { 0, 61, 100, 30 } }, { { 1, 0 }, { 0, 20 + 1 + 70 + 2 + 25 + 3, 100, 30 } } },
            { 100, 20 + 1 + 70 + 2 + 25 + 3 + 30 + 4 } },
        { "a horizontal strip of tabs sized per item", ScrollDirection::Horizontal, { W, 40 },
            { Section { {}, 0, 0, {}, { { 30, 40 }, { 50, 40 }, { 100, 40 }, { 200, 40 } } } },
            { { { 0, 0 }, { 0, 0, 30, 40 } }, { { 0, 1 }, { 30, 0, 50, 40 } }, { { 0, 3 }, { 180, 0, 200, 40 } } },
            { 380, 40 } },
        { "horizontal columns fill downwards, then move right", ScrollDirection::Horizontal, { 200, 100 },
            { Section { { 0, 5, 0, 5 }, 10, 20, { 15, 0 }, repeat({ 40, 45 }, 3) } },
            { { { 0, 0 }, { 20, 0, 40, 45 } }, { { 0, 1 }, { 20, 55, 40, 45 } }, { { 0, 2 }, { 80, 27.5, 40, 45 } } },
            { 15 + 5 + 40 + 20 + 40 + 5, 100 } },
    };
    for (const Case& c : cases) {
        CollectionViewFlowLayout layout;
        layout.setScrollDirection(c.direction);
        layout.computeLayout(c.bounds, c.sections);
        for (auto& [path, frame] : c.expected) {
            auto attributes = layout.layoutAttributesForItemAtIndexPath(path);
            ASSERT_TRUE(attributes) << c.name;
            // Origins are compared as doubles because H / 2.77 is not exact; sizes are compared
            // exactly.
            EXPECT_DOUBLE_EQ(attributes->frame.x(), frame.x()) << c.name << " item " << path.row;
            EXPECT_DOUBLE_EQ(attributes->frame.y(), frame.y()) << c.name << " item " << path.row;
            EXPECT_EQ(attributes->frame.size, frame.size) << c.name << " item " << path.row;
        }
        EXPECT_DOUBLE_EQ(layout.collectionViewContentSize().width, c.contentSize.width) << c.name;
        EXPECT_DOUBLE_EQ(layout.collectionViewContentSize().height, c.contentSize.height) << c.name;
    }
}

TEST(CollectionViewFlowLayout, ElementsInRectAreTheVisibleItemsAndHeaders)
{
    CollectionViewFlowLayout layout;
    // Two 160 by 100 items per row with line spacing 10 under a 200-high header put row k at y 200
    // + 110k.
    layout.computeLayout({ 320, 460 }, { { {}, 0, 10, { 320, 200 }, repeat({ 160, 100 }, 1000) } });
    auto header = layout.layoutAttributesForSupplementaryView(CollectionViewFlowLayout::elementKindSectionHeader, { 0, 0 });
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, Rect(0, 0, 320, 200));

    auto top = layout.layoutAttributesForElementsInRect({ 0, 0, 320, 460 });
    // Rows at 200, 310 and 420 meet the first 460 points, giving six items, the last being item 5.
    ASSERT_EQ(top.size(), 1u + 6u); // header, then rows at 200, 310 and 420
    EXPECT_EQ(top[0].category, CollectionElementCategory::SupplementaryView);
    EXPECT_EQ(top[6].indexPath, (IndexPath { 0, 5 }));

    // Far down: rows start at 200 + 110k; a band of 460 meets five rows, none of them the header.
    auto far = layout.layoutAttributesForElementsInRect({ 0, 200 + 110 * 400 + 50, 320, 460 });
    // The band runs from 44250 to 44710 and meets rows 400 to 404, that is items 800 to 809.
    ASSERT_EQ(far.size(), 10u);
    EXPECT_EQ(far.front().indexPath, (IndexPath { 0, 800 }));
    EXPECT_EQ(far.back().indexPath, (IndexPath { 0, 809 }));
    // Item 1000 is past the last item, 999, and section 1 does not exist, so both queries return
    // nothing.
    EXPECT_FALSE(layout.layoutAttributesForItemAtIndexPath({ 0, 1000 }));
    EXPECT_FALSE(layout.layoutAttributesForSupplementaryView(CollectionViewFlowLayout::elementKindSectionHeader, { 1, 0 }));
}
