#include "home/ReadingsListDataSource.h"

#include "home/MainViewController.h"
#include "models/ReadingEntryLists.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> ReadingsListDataSource::cellForRowAtIndexPath(kit::TableView&, kit::IndexPath)
{
    return nullptr;
}

}
