#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filters/RankSelectDetailControllerDelegate.h"
#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace tamsola {

class Slider;

// The levels a filter screen narrows a list by, one section each.
enum class FilterLevel {
    List,
    Subject,
    District,
    School,
    Grade,
    Class,
};

// What the ranking and recommendation filter screens share: one section per level showing the
// current choice, a choice list (RankSelectDetailController) opened from a row, the chain
// district → school → grade → class (a level needs the ones above it and a new choice puts the
// ones below back to "全部"), and "确定", which hands the choices to the home screen in one
// notification and goes back. Every visit is a new screen that starts at "全部" everywhere; the
// choices live only in it. The home screen pushes it; the navigation controller owns it.
class FilterSelectController : public kit::ViewController,
                               public kit::TableViewDataSource,
                               public kit::TableViewDelegate,
                               public RankSelectDetailControllerDelegate {
public:
    using Choices = std::vector<std::shared_ptr<Slider>>;
    static constexpr double headerHeight = 30;

    // The choice of a level that is not narrowed: id 0, "全部".
    static std::shared_ptr<Slider> allChoice();

    // The current choice of each level, always exactly one record.
    Choices subjectArray { allChoice() };
    Choices areaArray { allChoice() };
    Choices schoolArray { allChoice() };
    Choices gradeArray { allChoice() };
    Choices classArray { allChoice() };
    std::shared_ptr<kit::TableView> tableView;

    const std::vector<FilterLevel>& sections() const { return m_sections; }
    static const char* headerText(FilterLevel);

    void createTableView();
    // "确定": posts the choices and goes back to the home screen.
    virtual void checkButtonClick() = 0;

    long numberOfSectionsInTableView(kit::TableView&) override;
    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    std::shared_ptr<kit::View> viewForHeaderInSection(kit::TableView&, long section) override;
    double heightForHeaderInSection(kit::TableView&, long section) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    // A choice came back from the list opened for section `row`.
    void rankSelectDetailControllerSendModel(std::shared_ptr<Slider> model, long row) override;

protected:
    explicit FilterSelectController(std::vector<FilterLevel> sections);

    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

    // The choices of a level; the ranking screen adds its list of periods.
    virtual Choices& choices(FilterLevel);
    // "subject_id", "district_id", "school_id", "grade_id", "class_id": each choice's id as a
    // number, 0 for "全部".
    kit::Value filterUserInfo();
    // Posts `name` with the filter and goes back.
    void confirm(const char* name, const kit::Value& userInfo);

private:
    bool isChosen(FilterLevel);
    void openChoiceList(FilterLevel, long section);

    std::vector<FilterLevel> m_sections;
};

}
