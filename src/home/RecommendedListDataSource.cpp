#include "home/RecommendedListDataSource.h"

#include "home/MainViewController.h"
#include "models/ReadingEntryLists.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> RecommendedListDataSource::cellForRowAtIndexPath(kit::TableView&, kit::IndexPath)
{
    return nullptr;
}

}
