/*
 * Lays out every header and row in one pass into sorted arrays of tops, bottoms and heights, then
 * answers geometry queries by index or by binary search over them. Rows of all sections share one
 * flat numbering, and m_sectionFirstRow converts between a flat row and a section and row. build
 * must run before queries; it replaces the previous layout entirely.
 */
#include "kit/ui/TableViewLayout.h"

#include <algorithm>

namespace kit {

void TableViewLayout::build(double tableHeaderHeight, const Source& source)
{
    m_tableHeaderHeight = tableHeaderHeight;
    // Cleared so a rebuild after reloading starts fresh instead of appending to the old arrays.
    m_rowTop.clear();
    m_rowBottom.clear();
    m_sectionFirstRow.clear();
    m_headerTop.clear();
    m_headerHeight.clear();
    m_sectionBottom.clear();

    // y starts below the table header and grows with each header and row. Example: a table header
    // of 100, section 0 with header 20 and rows 44 and 44, section 1 with header 20 and one row of
    // 44 give header tops 100 and 208, row tops 120, 164, 228, row bottoms 164, 208, 272 and
    // content height 272.
    double y = tableHeaderHeight;
    for (long s = 0; s < source.sections; ++s) {
        // A missing callback counts as zero, and negative heights and counts clamp to zero, which
        // keeps the arrays sorted for the binary searches.
        double header = source.headerHeight ? std::max(0.0, source.headerHeight(s)) : 0;
        m_headerTop.push_back(y);
        m_headerHeight.push_back(header);
        y += header;
        // Recorded before the section's rows are added, so an empty section gets the same first
        // row as the section after it.
        m_sectionFirstRow.push_back(static_cast<long>(m_rowTop.size()));
        long rows = source.rowCount ? std::max(0L, source.rowCount(s)) : 0;
        for (long r = 0; r < rows; ++r) {
            double h = std::max(0.0, source.rowHeight(IndexPath::forRow(r, s)));
            m_rowTop.push_back(y);
            y += h;
            m_rowBottom.push_back(y);
        }
        m_sectionBottom.push_back(y);
    }
    m_contentHeight = y;
}

long TableViewLayout::numberOfRows(long section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    // The row count is the gap to the next section's first row, or to the total for the last
    // section.
    long end = section + 1 < numberOfSections() ? m_sectionFirstRow[section + 1] : totalRows();
    return end - m_sectionFirstRow[section];
}

long TableViewLayout::flatRow(IndexPath path) const
{
    // Returns -1 for a section or row outside the layout; callers treat a negative value as not in
    // the table.
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return -1;
    return m_sectionFirstRow[path.section] + path.row;
}

IndexPath TableViewLayout::indexPathOfFlatRow(long flat) const
{
    // Empty sections share their first row index with the next one: take the last such section.
    auto it = std::upper_bound(m_sectionFirstRow.begin(), m_sectionFirstRow.end(), flat);
    // With first rows 0, 2, 2 and flat row 2, upper_bound lands at the end, giving section 2 row 0
    // and skipping the empty section 1.
    long section = static_cast<long>(it - m_sectionFirstRow.begin()) - 1;
    return IndexPath::forRow(flat - m_sectionFirstRow[section], section);
}

std::optional<std::pair<double, double>> TableViewLayout::rowSpan(IndexPath path) const
{
    long flat = flatRow(path);
    if (flat < 0)
        return std::nullopt;
    // The pair is top and height, not top and bottom.
    return std::pair { m_rowTop[flat], m_rowBottom[flat] - m_rowTop[flat] };
}

std::pair<double, double> TableViewLayout::headerSpan(long section) const
{
    if (section < 0 || section >= numberOfSections())
        return { 0, 0 };
    return { m_headerTop[section], m_headerHeight[section] };
}

double TableViewLayout::sectionBottom(long section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_sectionBottom[section];
}

std::pair<long, long> TableViewLayout::rowsInBand(double top, double bottom) const
{
    // The band is half open: a row ending exactly at top or starting exactly at bottom is left
    // out. In the example above, the band 150 to 230 gives rows 0 to 3. max keeps the range empty,
    // not negative, when bottom is above top.
    auto first = std::upper_bound(m_rowBottom.begin(), m_rowBottom.end(), top) - m_rowBottom.begin();
    auto last = std::lower_bound(m_rowTop.begin(), m_rowTop.end(), bottom) - m_rowTop.begin();
    return { static_cast<long>(first), static_cast<long>(std::max(first, last)) };
}

std::pair<long, long> TableViewLayout::sectionsInBand(double top, double bottom) const
{
    // A section meets the band from its header top to its section bottom, using the same half-open
    // test as rows.
    auto first = std::upper_bound(m_sectionBottom.begin(), m_sectionBottom.end(), top) - m_sectionBottom.begin();
    auto last = std::lower_bound(m_headerTop.begin(), m_headerTop.end(), bottom) - m_headerTop.begin();
    return { static_cast<long>(first), static_cast<long>(std::max(first, last)) };
}

std::optional<IndexPath> TableViewLayout::rowAt(double y) const
{
    long first = std::upper_bound(m_rowBottom.begin(), m_rowBottom.end(), y) - m_rowBottom.begin();
    // The check on the top rejects a y that falls in a header: in the example, y 215 finds row 2,
    // whose top is 228, so nullopt is returned.
    if (first < totalRows() && m_rowTop[first] <= y && y < m_rowBottom[first])
        return indexPathOfFlatRow(first);
    return std::nullopt;
}

}
