#pragma once

#include <memory>

#include "kit/ui/TableViewCell.h"

namespace kit {
class Label;
class TableView;
}

namespace tamsola {

class Slider;

// One row of a filter screen, from the interface file "RankSelectCell": the section's current
// choice by name (`title`), a grey marker that it opens a list (`selectLabel`) and a line under
// the row (`line`). Reused under "rankSelect".
class RankSelectCell : public kit::TableViewCell {
public:
    static constexpr const char* interfaceFileName = "RankSelectCell";
    static constexpr const char* identifier = "rankSelect";
    // Registers the interface file (once; later calls do nothing).
    static void registerInterfaceFile();

    // A cell reused under "rankSelect", else the last top-level object of the interface file.
    static std::shared_ptr<RankSelectCell> cellWithTableView(kit::TableView&);

    using TableViewCell::TableViewCell;

    // Keeps the record and shows its name in `title`.
    void setModel(std::shared_ptr<Slider>);

    void layoutSubviews() override;

    std::shared_ptr<Slider> model;
    std::shared_ptr<kit::Label> title;
    std::shared_ptr<kit::Label> selectLabel;
    std::shared_ptr<kit::View> line;
};

}
