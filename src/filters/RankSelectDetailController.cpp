/*
 * Shows one filter section's choices in a plain table below a 64-point top band. The choices are
 * either the ranking periods built here or a server list with a "全部" record put first. viewDidLoad
 * builds the table before loading, so the loaders can reload it. Both loadData and listAddress
 * test the flags in the same order. Tapping a row gives the record and the opener's row index to
 * the delegate, then pops this screen.
 */
#include "filters/RankSelectDetailController.h"

#include "api/Choices.h"
#include "filters/RankSelectDetailControllerDelegate.h"
#include "kit/core/Log.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "models/Slider.h"

namespace tamsola {

namespace {

// The id stays default-constructed when none is given, as for the three period names.
std::shared_ptr<Slider> choice(const char* name, kit::Value idd = {})
{
    auto record = std::make_shared<Slider>();
    record->idd = std::move(idd);
    record->name = name;
    return record;
}

}

void RankSelectDetailController::viewDidLoad()
{
    view()->setBackgroundColor(kit::Color::white());
    setAutomaticallyAdjustsScrollViewInsets(false);
    createTableView();
    loadData();
}

void RankSelectDetailController::createTableView()
{
    auto bounds = view()->bounds();
    auto me = self<RankSelectDetailController>();
    // The table starts at y 64 and is 64 points shorter than the view, so it fills the space below
    // the top band.
    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, bounds.width(), bounds.height() - 64 }, kit::TableViewStyle::Plain);
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    view()->addSubview(tableView);
}

void RankSelectDetailController::loadData()
{
    // The flags are tested in this order, so if several are set the earliest wins. With none of
    // the first five set, the classes load.
    if (isRankList)
        loadRankList();
    else if (isSubject)
        loadSubjects();
    else if (isArea)
        loadArea();
    else if (isSchool)
        loadSchools();
    else if (isGrade)
        loadGrades();
    else
        loadClasses();
}

void RankSelectDetailController::loadRankList()
{
    // This is the only list filled without a request. Its records have names but no ids, and
    // rankValue maps them by name.
    for (const char* name : { "全部", "周榜", "月榜" })
        dataArray.push_back(choice(name));
    tableView->reloadData();
}

void RankSelectDetailController::loadSubjects() { loadFromServer(listAddress()); }
void RankSelectDetailController::loadArea() { loadFromServer(listAddress()); }
void RankSelectDetailController::loadSchools() { loadFromServer(listAddress()); }
void RankSelectDetailController::loadGrades() { loadFromServer(listAddress()); }
void RankSelectDetailController::loadClasses() { loadFromServer(listAddress()); }

std::optional<std::string> RankSelectDetailController::listAddress() const
{
    if (isRankList)
        return std::nullopt;
    if (isSubject)
        return api::subjectsAddress();
    if (isArea)
        return api::districtsAddress();
    if (isSchool)
        return api::schoolsAddress(districtID);
    if (isGrade)
        return api::gradesAddress();
    return api::teamClassesAddress(schoolID, gradeID);
}

void RankSelectDetailController::loadFromServer(const std::optional<std::string>& address)
{
    // With no address there is no request and no reload, so the table keeps what it shows.
    if (!address)
        return;
    auto screen = self<RankSelectDetailController>();
    api::fetchChoices(
        *address,
        [screen](std::optional<api::Choices> choices) {
            if (choices) {
                // Server records are appended first, then "全部" with id 0 goes in front, so row 0
                // stands for every choice. Without choices, the table still reloads with its
                // current rows.
                screen->dataArray.insert(screen->dataArray.end(), choices->begin(), choices->end());
                screen->dataArray.insert(screen->dataArray.begin(), choice("全部", 0));
            }
            screen->tableView->reloadData();
        },
        [](const kit::URLError& error) { kit::log("错误原因 : %@", error.description()); });
}

long RankSelectDetailController::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(dataArray.size());
}

std::shared_ptr<kit::TableViewCell> RankSelectDetailController::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(reuseIdentifier);
    if (!cell)
        cell = kit::make<kit::TableViewCell>(kit::TableViewCellStyle::Default, reuseIdentifier);
    cell->textLabel()->setFont(kit::Font::systemFont(fontSize));
    cell->textLabel()->setText(dataArray.at(static_cast<size_t>(indexPath.row))->name.text());
    return cell;
}

void RankSelectDetailController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    // Rows outside dataArray are ignored, so a tap can never index past the end.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray.size())
        return;
    auto chosen = dataArray[static_cast<size_t>(indexPath.row)];
    if (auto receiver = delegate.lock())
        receiver->rankSelectDetailControllerSendModel(chosen, row);
    if (auto* navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

}
