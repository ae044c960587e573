/*
 * Fills the readings overlay's rows. Each StudentReadTableViewCell gets the row's record, student,
 * article and reading role from the shared entries, plus the unrated flag. setNeedsLayout then
 * makes its next layout pass place and fill the views.
 */
#include "home/ReadingsListDataSource.h"

#include "home/StudentReadTableViewCell.h"
#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "support/AddColor.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> ReadingsListDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto dequeued = table.dequeueReusableCellWithIdentifier(StudentReadTableViewCell::reuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<StudentReadTableViewCell>(dequeued);
    auto row = static_cast<size_t>(indexPath.row);
    const auto& lists = entries();
    // A dequeued row of another class, or a row past the entries, is returned unfilled.
    if (!cell || row >= lists.size())
        return dequeued;
    const auto& rec = lists.reco_Arr()[row];
    // A reading without a rate is not an unrated one: only a rate that reads "0" is.
    cell->rateIsZero = rec && kit::format("%@", rec->rate) == "0";
    cell->contentView()->setBackgroundColor(AddColor::readBgColor());
    cell->rec = rec;
    cell->student = lists.student_Read_Arr()[row];
    cell->article = lists.article_Read_Arr()[row];
    cell->reading = lists.reading_role_Read_Arr()[row];
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    // The cell fills its views during layout, so without this request a recycled row could go on
    // showing its earlier inputs.
    cell->setNeedsLayout();
    return cell;
}

}
