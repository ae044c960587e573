/*
 * Cell base holding a content view that fills it; the flag setters only record state for
 * subclasses to read.
 */
#include "kit/ui/CollectionViewCell.h"

namespace kit {

CollectionViewCell::CollectionViewCell(const Rect& frame)
    : CollectionReusableView(frame)
    , m_contentView(make<View>(Rect { 0, 0, frame.width(), frame.height() }))
{
    addSubview(m_contentView);
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

void CollectionViewCell::layoutSubviews()
{
    m_contentView->setFrame({ 0, 0, bounds().width(), bounds().height() });
}

}
