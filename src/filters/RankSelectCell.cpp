/*
 * Builds and lays out a filter row: a title with the chosen record's name, a grey ">" on the right
 * and a thin bottom line. `cellWithTableView` reuses a queued cell, or else instantiates one from
 * an interface-file builder that is registered once under the cell's file name. `layoutSubviews`
 * places the three subviews from the content view's size.
 */
#include "filters/RankSelectCell.h"

#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "models/Slider.h"
#include "support/AddColor.h"

namespace tamsola {

void RankSelectCell::registerInterfaceFile()
{
    // The builder is registered only once; later calls return here.
    if (kit::InterfaceFile::exists(interfaceFileName))
        return;
    kit::InterfaceFile::registerBuilder(interfaceFileName, [] {
        auto cell = kit::make<RankSelectCell>(kit::TableViewCellStyle::Default, identifier);
        // The 320-point width is only a starting frame; `layoutSubviews` fits the subviews to the
        // real width.
        cell->setFrame({ 0, 0, 320, kit::TableView::defaultRowHeight });
        cell->title = kit::make<kit::Label>();
        cell->title->setFont(kit::Font::systemFont(15));
        cell->contentView()->addSubview(cell->title);
        cell->selectLabel = kit::make<kit::Label>();
        cell->selectLabel->setFont(kit::Font::systemFont(15));
        cell->selectLabel->setTextColor(kit::Color::lightGray());
        cell->selectLabel->setTextAlignment(kit::TextAlignment::Right);
        cell->selectLabel->setText(">");
        cell->contentView()->addSubview(cell->selectLabel);
        cell->line = kit::make<kit::View>();
        cell->line->setBackgroundColor(AddColor::colorFromHexCode("d9d9d9"));
        cell->contentView()->addSubview(cell->line);
        return std::vector<std::shared_ptr<kit::View>> { cell };
    });
}

std::shared_ptr<RankSelectCell> RankSelectCell::cellWithTableView(kit::TableView& table)
{
    if (auto reused = std::dynamic_pointer_cast<RankSelectCell>(table.dequeueReusableCellWithIdentifier(identifier)))
        return reused;
    registerInterfaceFile();
    // The builder returns a vector holding just the cell, so the last object is that cell.
    return std::dynamic_pointer_cast<RankSelectCell>(kit::InterfaceFile::lastObject(interfaceFileName));
}

void RankSelectCell::setModel(std::shared_ptr<Slider> record)
{
    model = std::move(record);
    // A null record clears the title.
    title->setText(model ? model->name.text() : std::string());
}

void RankSelectCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    // For a 375×44 content view, the title spans x 12 to 335, the marker x 335 to 363, and the
    // line lies at y 43.5, 0.5 thick.
    title->setFrame({ 12, 0, W - 52, H });
    selectLabel->setFrame({ W - 40, 0, 28, H });
    line->setFrame({ 0, H - 0.5, W, 0.5 });
}

}
