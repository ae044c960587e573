#include "home/RankingListDataSource.h"

#include "home/MainViewController.h"
#include "models/ReadingEntryLists.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> RankingListDataSource::cellForRowAtIndexPath(kit::TableView&, kit::IndexPath)
{
    return nullptr;
}

}
