#include "home/RecommendedListDataSource.h"

#include "home/MainViewController.h"
#include "home/RecoReadTableViewCell.h"
#include "models/ReadingEntryLists.h"
#include "support/AddColor.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> RecommendedListDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<RecoReadTableViewCell>(table.dequeueReusableCellWithIdentifier(RecoReadTableViewCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    cell->contentView()->setBackgroundColor(AddColor::readBgColor());
    auto row = static_cast<size_t>(indexPath.row);
    auto& lists = entries();
    if (row < lists.size()) {
        cell->setRec(lists.reco_Arr()[row]);
        cell->setArticle(lists.article_Read_Arr()[row]);
        cell->setStudent(lists.student_Read_Arr()[row]);
        cell->setReading(lists.reading_role_Read_Arr()[row]);
    }
    return cell;
}

}
