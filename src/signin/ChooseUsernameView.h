#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/TableView.h"

namespace tamsola {

class Username;

// The drop-down of remembered accounts under the user-id field, from the interface file
// "ChooseUsernameView": one row per account showing its user id; tapping a row hands that
// account to cellAction.
class ChooseUsernameView : public kit::View, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    static constexpr const char* interfaceFileName = "ChooseUsernameView";
    static constexpr const char* reuseIdentifier = "choose";
    // Registers the interface file (once; later calls do nothing).
    static void registerInterfaceFile();

    using View::View;

    void setUsernameArr(std::vector<std::shared_ptr<Username>>);

    void awakeFromNib() override;
    void layoutSubviews() override;

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    std::shared_ptr<kit::TableView> tableView;
    std::vector<std::shared_ptr<Username>> usernameArr;
    std::function<void(std::shared_ptr<Username>)> cellAction;
};

}
