/*
 * Draws one style pill of the style pop-up: a rounded background and a centred name, with colours
 * set by showHighlight. setMusic decides the highlight from the style's name, and setSelected
 * repaints only when the selection changes. prepareForReuse clears the base selection without
 * repainting.
 */
#include "studio/SaiCollectionViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Music.h"
#include "support/AddColor.h"

namespace tamsola {

namespace {

constexpr double pillRadius = 15;
constexpr const char* allStylesName = "全部";

}

SaiCollectionViewCell::SaiCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
    , myImageView(kit::make<kit::ImageView>())
    , myLabel(kit::make<kit::Label>())
{
    myImageView->setClipsToBounds(true);
    myImageView->setCornerRadius(pillRadius);
    myLabel->setClipsToBounds(true);
    myLabel->setCornerRadius(pillRadius);
    myLabel->setTextAlignment(kit::TextAlignment::Center);
    myLabel->setFont(kit::Font::systemFont(15));
    // Every new cell starts in the normal colours.
    showHighlight(false);
    contentView()->addSubview(myImageView);
    contentView()->addSubview(myLabel);
}

void SaiCollectionViewCell::layoutSubviews()
{
    kit::CollectionViewCell::layoutSubviews();
    kit::Rect whole { 0, 0, bounds().width(), bounds().height() };
    myImageView->setFrame(whole);
    myLabel->setFrame(whole);
}

void SaiCollectionViewCell::setMusic(std::shared_ptr<Music> style)
{
    music = std::move(style);
    std::string name = music && music->name.isText() ? music->name.text() : std::string();
    myLabel->setText(name);
    // With a selectName the matching name is highlighted; without one, the all-styles entry "全部"
    // is.
    bool current = selectName ? name == *selectName : name == allStylesName;
    // A missing style, or a name that is not text, shows an empty label and no highlight.
    showHighlight(music && music->name.isText() && current);
}

void SaiCollectionViewCell::setSelected(bool selected)
{
    // The grid reports every shown item's state; only a change of it repaints, so that an
    // unselected item keeps the look the highlight rule gave it.
    bool changed = selected != isSelected();
    kit::CollectionViewCell::setSelected(selected);
    if (changed)
        showHighlight(selected);
}

void SaiCollectionViewCell::prepareForReuse()
{
    // This calls the base class's setter, not the override, so the old look stays until setMusic
    // sets it.
    kit::CollectionViewCell::setSelected(false);
}

void SaiCollectionViewCell::showHighlight(bool highlighted)
{
    // Records which look is shown.
    m_highlightShown = highlighted;
    myImageView->setBackgroundColor(AddColor::colorFromHexCode(highlighted ? highlightedBackground : normalBackground));
    myLabel->setTextColor(highlighted ? kit::Color::white() : AddColor::colorFromHexCode(normalText));
}

}
