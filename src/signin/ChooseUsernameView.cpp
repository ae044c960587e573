/*
 * Builds the remembered-accounts drop-down: the registered builder makes a white 240 × 120 view
 * holding a table with 40-point rows, awakeFromNib makes this view the table's data source and
 * delegate, setUsernameArr replaces the rows and reloads them, and a tapped row's account goes to
 * cellAction.
 */
#include "signin/ChooseUsernameView.h"

#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "models/Username.h"

namespace tamsola {

void ChooseUsernameView::registerInterfaceFile()
{
    // Registration happens once; later calls find the name and return.
    if (kit::InterfaceFile::exists(interfaceFileName))
        return;
    kit::InterfaceFile::registerBuilder(interfaceFileName, [] {
        auto view = kit::make<ChooseUsernameView>(kit::Rect(0, 0, 240, 120));
        view->setBackgroundColor(kit::Color::white());
        view->tableView = kit::make<kit::TableView>(view->bounds());
        view->tableView->setRowHeight(40);
        view->tableView->setBackgroundColor(kit::Color::white());
        view->addSubview(view->tableView);
        return std::vector<std::shared_ptr<kit::View>> { view };
    });
}

void ChooseUsernameView::awakeFromNib()
{
    auto me = self<ChooseUsernameView>();
    // Wired weakly, so the table doesn't keep its owner alive.
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    setShadowOffset({ 0, 2 });
    setShadowOpacity(0.8);
}

void ChooseUsernameView::layoutSubviews()
{
    // The table is refitted to the view on every layout, so frames set by the owner carry through.
    tableView->setFrame(bounds());
}

void ChooseUsernameView::setUsernameArr(std::vector<std::shared_ptr<Username>> accounts)
{
    usernameArr = std::move(accounts);
    tableView->reloadData();
}

long ChooseUsernameView::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(usernameArr.size());
}

std::shared_ptr<kit::TableViewCell> ChooseUsernameView::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(reuseIdentifier);
    // A new cell is made only when the table has none to reuse.
    if (!cell)
        cell = kit::make<kit::TableViewCell>(kit::TableViewCellStyle::Default, reuseIdentifier);
    cell->textLabel()->setFont(kit::Font::systemFont(15));
    // at() throws if the row is past the array's end.
    cell->textLabel()->setText(usernameArr.at(static_cast<size_t>(indexPath.row))->userName);
    return cell;
}

void ChooseUsernameView::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    auto account = usernameArr.at(static_cast<size_t>(indexPath.row));
    // The callback is copied before the call; when cellAction is unset, a tap does nothing.
    if (auto action = cellAction)
        action(account);
}

}
