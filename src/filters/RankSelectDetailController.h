#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace tamsola {

class RankSelectDetailControllerDelegate;
class Slider;

// The choices of one section of a filter screen: the ranking periods "全部", "周榜", "月榜", or a
// list from the server (subjects, districts, a district's schools, grades, or the classes of a
// school and grade) with "全部" first. A tapped row goes back to the delegate with `row`, and
// the list closes. The filter screen creates it, sets the inputs and pushes it; the navigation
// controller owns it until it is closed.
class RankSelectDetailController : public kit::ViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
public:
    static constexpr const char* reuseIdentifier = "cell";
    static constexpr double fontSize = 16;

    // Inputs. The filter screens set exactly one of the six flags; with none of the first five
    // set, the list is the classes.
    std::weak_ptr<RankSelectDetailControllerDelegate> delegate;
    long row { 0 };
    bool isRankList { false };
    bool isSubject { false };
    bool isArea { false };
    bool isSchool { false };
    bool isGrade { false };
    bool isClass { false };
    kit::Value districtID;
    kit::Value schoolID;
    kit::Value gradeID;

    std::vector<std::shared_ptr<Slider>> dataArray;
    std::shared_ptr<kit::TableView> tableView;

    void createTableView();
    void loadData();
    void loadRankList();
    void loadSubjects();
    void loadArea();
    void loadSchools();
    void loadGrades();
    void loadClasses();

    // The address of the list the flags name; none for the ranking periods, and for a school or
    // class list whose ids are not whole numbers.
    std::optional<std::string> listAddress() const;

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

protected:
    void viewDidLoad() override;

private:
    void loadFromServer(const std::optional<std::string>& address);
};

}
