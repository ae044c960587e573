#include "filters/RankSelectDetailController.h"

#include "filters/RankSelectDetailControllerDelegate.h"
#include "kit/net/RequestManager.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "models/Slider.h"
#include "support/DecimalId.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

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
    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, bounds.width(), bounds.height() - 64 }, kit::TableViewStyle::Plain);
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    view()->addSubview(tableView);
}

void RankSelectDetailController::loadData()
{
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
    const std::string& base = Settings::serverUrl();
    if (isRankList)
        return std::nullopt;
    if (isSubject)
        return base + "/api/subjects.json";
    if (isArea)
        return base + "/api/districts.json";
    if (isSchool) {
        auto district = DecimalId::text(districtID);
        if (!district)
            return std::nullopt;
        return base + "/api/schools.json?district_id=" + *district;
    }
    if (isGrade)
        return base + "/api/grade/grades.json";
    auto school = DecimalId::text(schoolID);
    auto grade = DecimalId::text(gradeID);
    if (!school || !grade)
        return std::nullopt;
    return base + "/api/schools/team_classes.json?school_id=" + *school + "&grade_id=" + *grade;
}

void RankSelectDetailController::loadFromServer(const std::optional<std::string>& address)
{
    if (!address)
        return;
    auto screen = self<RankSelectDetailController>();
    kit::RequestManager manager;
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.get(
        *address,
        [screen](const kit::RequestManager::Reply& reply) {
            auto json = kit::RequestManager::parseJsonDocument(reply.body);
            if (json && json->isArray()) {
                // A choice goes on to the filter screen by its id: elements that are no object,
                // or have no whole-number id, are no choices.
                for (size_t i = 0; i < json->count(); ++i) {
                    auto element = (*json)[i];
                    if (!element.isDictionary())
                        continue;
                    auto record = Slider::initWithDic(element);
                    if (DecimalId::value(record->idd))
                        screen->dataArray.push_back(record);
                }
                screen->dataArray.insert(screen->dataArray.begin(), choice("全部", 0));
            }
            screen->tableView->reloadData();
        },
        [](const kit::URLError&) {});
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
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray.size())
        return;
    auto chosen = dataArray[static_cast<size_t>(indexPath.row)];
    if (auto receiver = delegate.lock())
        receiver->rankSelectDetailControllerSendModel(chosen, row);
    if (auto* navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

}
