/*
 * Builds a grade tab with a centred name label that fills the cell and a 5-point bar along the
 * bottom. Both are recoloured whenever the selection changes.
 */
#include "home/ClassButtonCollectionViewCell.h"

#include "kit/ui/Label.h"
#include "models/Slider.h"
#include "support/AddColor.h"

namespace tamsola {

ClassButtonCollectionViewCell::ClassButtonCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
{
    classLabel = kit::make<kit::Label>();
    classLabel->setTextAlignment(kit::TextAlignment::Center);
    classLabel->setFont(kit::Font::systemFont(fontSize));
    chooseView = kit::make<kit::View>();
    contentView()->addSubview(classLabel);
    contentView()->addSubview(chooseView);
    // Gives the bar and the text their unselected colours at creation, before any selection
    // change.
    updateLook();
}

void ClassButtonCollectionViewCell::setClassTitle(std::shared_ptr<Slider> grade)
{
    classTitle = std::move(grade);
    // A null record clears the label instead of keeping the previous name.
    classLabel->setText(classTitle ? classTitle->name.text() : std::string());
}

void ClassButtonCollectionViewCell::setSelected(bool selected)
{
    // The base call comes first so that isSelected already returns the new state when updateLook
    // reads it.
    kit::CollectionViewCell::setSelected(selected);
    updateLook();
}

void ClassButtonCollectionViewCell::layoutSubviews()
{
    kit::CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    classLabel->setFrame({ 0, 0, w, h });
    // The bar is inset 5 points on each side. For example, in a 100×40 cell it sits at (5, 35) and
    // is 90 wide and 5 high.
    chooseView->setFrame({ 5, h - 5, w - 10, 5 });
}

void ClassButtonCollectionViewCell::updateLook()
{
    if (isSelected()) {
        chooseView->setBackgroundColor(AddColor::navGreen());
        classLabel->setTextColor(AddColor::navGreen());
    } else {
        chooseView->setBackgroundColor(AddColor::readBgColor());
        classLabel->setTextColor(kit::Color::black());
    }
}

}
