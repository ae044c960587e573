/*
 * Builds the ranking table's rows. cellForRowAtIndexPath reuses a "rank" row, or loads one from
 * the interface file in the layout chosen for the main screen's size. It gives the row its three
 * records, resets the row's look and then restyles it by its place. The first rows take a podium
 * medal and background with white texts, and later rows get a round green badge with their
 * one-based number. willDisplayCell clears separator insets and layout margins on each row it is
 * handed.
 */
#include "home/RankingListDataSource.h"

#include "home/RankTableViewCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "models/ReadingEntryLists.h"
#include "support/AddColor.h"

namespace tamsola {

namespace {

// The first three rows: medal and background.
struct Podium {
    const char* medal;
    const char* background;
};
// Indexed by row 0, 1 and 2; the table's length decides how many rows take the podium style.
constexpr Podium podium[] = {
    { "icon_gold", "#EC6941" },
    { "icon_silver", "#042879" },
    { "icon_copper", "#0275A9" },
};

std::shared_ptr<RankTableViewCell> newRow()
{
    RankTableViewCell::registerInterfaceFile();
    auto layouts = kit::InterfaceFile::load(RankTableViewCell::interfaceFileName);
    size_t index = RankTableViewCell::layoutIndexForScreen(kit::Screen::main().size());
    // at throws if the file holds fewer objects than the chosen index; dynamic_pointer_cast yields
    // null if the object there is not a RankTableViewCell.
    return std::dynamic_pointer_cast<RankTableViewCell>(layouts.at(index));
}

}

std::shared_ptr<kit::TableViewCell> RankingListDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<RankTableViewCell>(table.dequeueReusableCellWithIdentifier(RankTableViewCell::reuseIdentifier));
    if (!cell)
        cell = newRow();

    auto row = static_cast<size_t>(indexPath.row);
    auto& lists = entries();
    // A row past the end of the entries keeps whatever records it had, but is still styled below.
    if (row < lists.size()) {
        cell->setRec(lists.reco_Arr()[row]);
        cell->setStudent(lists.student_Read_Arr()[row]);
        cell->setArticle(lists.article_Read_Arr()[row]);
    }
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);

    // Must run before either branch, because a recycled row may still carry the medal, colours or
    // badge of its earlier place, and each branch sets only part of the look.
    cell->restoreFreshLook();
    if (row < std::size(podium)) {
        cell->headerImageView->setImageNamed(podium[row].medal);
        cell->contentView()->setBackgroundColor(AddColor::colorFromHexCode(podium[row].background));
        cell->priseImageView->setImageNamed("icon_white_zan");
        for (auto* label : { cell->titleLabel.get(), cell->schoolLabel.get(), cell->classLabel.get(), cell->priseNumberLabel.get() })
            label->setTextColor(kit::Color::white());
    } else {
        cell->priseImageView->setImageNamed("icon_praise_Magenta");
        cell->schoolLabel->setTextColor(AddColor::colorFromHexCode("#9B9B9B"));
        auto& badge = *cell->rankNumberLabel;
        // The badge counts from one: row index 3 shows "4", the first row after the podium.
        badge.setText(kit::format("%ld", indexPath.row + 1));
        badge.setTextColor(kit::Color::white());
        badge.setTextAlignment(kit::TextAlignment::Center);
        badge.setBackgroundColor(AddColor::colorFromHexCode("#8FC32F"));
        badge.setCornerRadius(20);
        badge.setClipsToBounds(true);
    }
    return cell;
}

void RankingListDataSource::willDisplayCell(kit::TableView&, kit::TableViewCell& cell, kit::IndexPath)
{
    cell.setSeparatorInset({});
    cell.setLayoutMargins({});
}

}
