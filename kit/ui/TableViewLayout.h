#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kit/ui/IndexPath.h"

namespace kit {

// The vertical geometry of a plain table: an optional table header, then per section a header
// and its rows. Row positions are prefix sums, so finding the rows in a band of the content is a
// binary search whatever the number of rows.
class TableViewLayout {
public:
    struct Source {
        long sections { 0 };
        std::function<long(long section)> rowCount;
        std::function<double(IndexPath)> rowHeight;
        std::function<double(long section)> headerHeight;
    };

    void build(double tableHeaderHeight, const Source&);

    double tableHeaderHeight() const { return m_tableHeaderHeight; }
    double contentHeight() const { return m_contentHeight; }
    long numberOfSections() const { return static_cast<long>(m_sectionFirstRow.size()); }
    long numberOfRows(long section) const;
    long totalRows() const { return static_cast<long>(m_rowTop.size()); }

    // y and height of a row; nullopt for a path the table does not hold.
    std::optional<std::pair<double, double>> rowSpan(IndexPath) const;
    std::pair<double, double> headerSpan(long section) const;
    // The y where the section's rows end (its header included above).
    double sectionBottom(long section) const;

    // Flat row indices [first, last) of the rows that meet the band [top, bottom).
    std::pair<long, long> rowsInBand(double top, double bottom) const;
    // Sections [first, last) whose header or rows meet the band.
    std::pair<long, long> sectionsInBand(double top, double bottom) const;
    std::optional<IndexPath> rowAt(double y) const;
    IndexPath indexPathOfFlatRow(long flat) const;
    long flatRow(IndexPath) const;

private:
    double m_tableHeaderHeight { 0 };
    double m_contentHeight { 0 };
    std::vector<double> m_rowTop;
    std::vector<double> m_rowBottom;
    std::vector<long> m_sectionFirstRow;
    std::vector<double> m_headerTop;
    std::vector<double> m_headerHeight;
    std::vector<double> m_sectionBottom;
};

}
