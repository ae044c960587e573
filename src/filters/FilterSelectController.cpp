/*
 * Implements the shared filter screen. Each section shows the current choice of one level; tapping
 * a row checks the district → school → grade → class chain and then pushes a choice list. The list
 * answers through the delegate method, which stores the choice, resets the levels below a changed
 * one and reloads the table. Subclasses build their notification from `filterUserInfo` and send it
 * with `confirm`.
 */
#include "filters/FilterSelectController.h"

#include "filters/RankSelectCell.h"
#include "filters/RankSelectDetailController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "models/Slider.h"
#include "support/AddColor.h"
#include "support/DecimalId.h"
#include "support/Notifications.h"

namespace tamsola {

namespace {

// The sentinel name of an unnarrowed level; `isChosen` compares against it.
constexpr const char* all = "全部";

void showAlert(const char* message)
{
    // The alert has no delegate, so its single button only dismisses it.
    kit::make<kit::AlertView>("提示", message, std::weak_ptr<kit::AlertViewDelegate>(), "确定")->show();
}

}

FilterSelectController::FilterSelectController(std::vector<FilterLevel> sections)
    : m_sections(std::move(sections))
{
}

std::shared_ptr<Slider> FilterSelectController::allChoice()
{
    auto choice = std::make_shared<Slider>();
    // Id 0 is what `filterUserInfo` sends for a level left at "全部".
    choice->idd = 0;
    choice->name = all;
    return choice;
}

const char* FilterSelectController::headerText(FilterLevel level)
{
    switch (level) {
    case FilterLevel::List: return "榜单";
    case FilterLevel::Subject: return "类别";
    case FilterLevel::District: return "地区";
    case FilterLevel::School: return "学校";
    case FilterLevel::Grade: return "年级";
    case FilterLevel::Class: return "班级";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

FilterSelectController::Choices& FilterSelectController::choices(FilterLevel level)
{
    switch (level) {
    case FilterLevel::Subject: return subjectArray;
    case FilterLevel::District: return areaArray;
    case FilterLevel::School: return schoolArray;
    case FilterLevel::Grade: return gradeArray;
    // List has no store of its own here and shares `classArray`, unless a subclass overrides
    // `choices`.
    case FilterLevel::List:
    case FilterLevel::Class: break;
    }
    return classArray;
}

void FilterSelectController::viewDidLoad()
{
    view()->setBackgroundColor(kit::Color::white());
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, kit::Animated::No);
        navigation->navigationBar()->setBarTintColor(AddColor::navGreen());
        navigation->navigationBar()->setTintColor(kit::Color::white());
    }
    // Automatic insets are off, so the table is placed by hand 64 points down, below the
    // navigation bar.
    setAutomaticallyAdjustsScrollViewInsets(false);
    createTableView();
}

void FilterSelectController::viewWillAppear(kit::Animated)
{
    // A new button is built on each appearance and replaces the previous right bar item.
    auto button = kit::make<kit::Button>(kit::Rect { 0, 0, 35, 44 }, kit::ButtonType::Custom);
    button->setTitle("确定", kit::ControlState::Normal);
    button->setFont(kit::Font::systemFont(16));
    // The target is weak, so the button does not keep the controller alive.
    button->addTarget(weakSelf<FilterSelectController>(), &FilterSelectController::checkButtonClick, kit::ControlEvent::TouchUpInside);
    navigationItem().setRightBarButtonItem(std::make_shared<kit::BarButtonItem>(button));
}

void FilterSelectController::createTableView()
{
    auto bounds = view()->bounds();
    auto me = self<FilterSelectController>();
    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, bounds.width(), bounds.height() - 64 }, kit::TableViewStyle::Plain);
    // Delegate and data source are weak pointers; the controller keeps the table alive through
    // `tableView`.
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    view()->addSubview(tableView);
}

long FilterSelectController::numberOfSectionsInTableView(kit::TableView&)
{
    return static_cast<long>(m_sections.size());
}

long FilterSelectController::numberOfRowsInSection(kit::TableView&, long)
{
    // Each level has exactly one row, showing its current choice.
    return 1;
}

std::shared_ptr<kit::TableViewCell> FilterSelectController::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = RankSelectCell::cellWithTableView(table);
    // `front()` relies on each store holding exactly one record. `at()` throws for a section
    // outside `m_sections`.
    cell->setModel(choices(m_sections.at(static_cast<size_t>(indexPath.section))).front());
    return cell;
}

std::shared_ptr<kit::View> FilterSelectController::viewForHeaderInSection(kit::TableView&, long section)
{
    auto header = kit::make<kit::View>(kit::Rect { 0, 0, view()->bounds().width(), headerHeight });
    header->setBackgroundColor(kit::Color::white());
    auto label = kit::make<kit::Label>(kit::Rect { 12, 0, 60, headerHeight });
    label->setTextColor(kit::Color::lightGray());
    label->setFont(kit::Font::systemFont(12));
    label->setText(headerText(m_sections.at(static_cast<size_t>(section))));
    header->addSubview(label);
    return header;
}

double FilterSelectController::heightForHeaderInSection(kit::TableView&, long)
{
    return headerHeight;
}

bool FilterSelectController::isChosen(FilterLevel level)
{
    auto& name = choices(level).front()->name;
    // A name that is not text counts as chosen; only a text equal to "全部" counts as unchosen.
    return !(name.isText() && name.text() == all);
}

void FilterSelectController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= m_sections.size())
        return;
    FilterLevel level = m_sections[static_cast<size_t>(indexPath.section)];
    bool needsDistrict = level == FilterLevel::School || level == FilterLevel::Grade || level == FilterLevel::Class;
    // The checks run top-down and stop at the first missing level. For example, tapping Class with
    // a district set but school at "全部" shows only the school alert.
    if (needsDistrict && !isChosen(FilterLevel::District)) {
        showAlert("请选择地区");
        return;
    }
    if (level == FilterLevel::Class && !isChosen(FilterLevel::School)) {
        showAlert("请选择学校");
        return;
    }
    if (level == FilterLevel::Class && !isChosen(FilterLevel::Grade)) {
        showAlert("请选择年级");
        return;
    }
    openChoiceList(level, indexPath.section);
}

void FilterSelectController::openChoiceList(FilterLevel level, long section)
{
    auto list = kit::make<RankSelectDetailController>();
    // The section index travels with the list and comes back as `row`, telling the reply which
    // level it answers.
    list->delegate = std::weak_ptr<RankSelectDetailControllerDelegate>(self<FilterSelectController>());
    list->row = section;
    switch (level) {
    case FilterLevel::List: list->isRankList = true; break;
    case FilterLevel::Subject: list->isSubject = true; break;
    case FilterLevel::District: list->isArea = true; break;
    case FilterLevel::School:
        list->isSchool = true;
        // The school list is narrowed by the chosen district's id, which the check above has
        // ensured is set.
        list->districtID = areaArray.front()->idd;
        break;
    case FilterLevel::Grade: list->isGrade = true; break;
    case FilterLevel::Class:
        list->isClass = true;
        // The class list needs both school and grade, which `didSelectRowAtIndexPath` has already
        // checked.
        list->schoolID = schoolArray.front()->idd;
        list->gradeID = gradeArray.front()->idd;
        break;
    }
    if (auto* navigation = navigationController())
        navigation->pushViewController(list, kit::Animated::Yes);
}

void FilterSelectController::rankSelectDetailControllerSendModel(std::shared_ptr<Slider> model, long row)
{
    // A null model or an out-of-range row changes nothing, but the table is still reloaded.
    if (model && row >= 0 && static_cast<size_t>(row) < m_sections.size()) {
        FilterLevel level = m_sections[static_cast<size_t>(row)];
        auto& current = choices(level).front();
        std::vector<FilterLevel> below;
        if (level == FilterLevel::District)
            below = { FilterLevel::School, FilterLevel::Grade, FilterLevel::Class };
        else if (level == FilterLevel::School)
            below = { FilterLevel::Grade, FilterLevel::Class };
        else if (level == FilterLevel::Grade)
            below = { FilterLevel::Class };
        // Lower levels are reset only when the name changes, and the comparison is by name, not
        // id. Picking a new district sets school, grade and class back to "全部"; picking the same
        // district again keeps them.
        if (!below.empty() && !(current->name == model->name)) {
            for (FilterLevel reset : below)
                choices(reset).front() = allChoice();
        }
        // `current` still refers to this level's record, since the reset loop touched only the
        // stores below it.
        current = std::move(model);
    }
    tableView->reloadData();
}

kit::Value FilterSelectController::filterUserInfo()
{
    namespace key = notification::filterKey;
    // Each id goes through `DecimalId::value`; when that yields nothing, the level is sent as 0.
    auto id = [&](FilterLevel level) { return kit::Value(DecimalId::value(choices(level).front()->idd).value_or(0)); };
    auto info = kit::Value::dictionary();
    info.set(key::subject, id(FilterLevel::Subject));
    info.set(key::district, id(FilterLevel::District));
    info.set(key::school, id(FilterLevel::School));
    info.set(key::grade, id(FilterLevel::Grade));
    info.set(key::teamClass, id(FilterLevel::Class));
    return info;
}

void FilterSelectController::confirm(const char* name, const kit::Value& userInfo)
{
    // The notification carries no object, only the user info, and the screen pops right after
    // posting.
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(), userInfo);
    if (auto* navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

}
