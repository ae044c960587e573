#pragma once

#include <memory>

#include "kit/ui/CollectionReusableView.h"

namespace kit {

// One item of a collection. Put item content in contentView (it fills the cell). The
// collection drives setSelected and setHighlighted; subclasses override them to change
// their look.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const Rect& frame = {});

    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool);

    void layoutSubviews() override;

private:
    std::shared_ptr<View> m_contentView;
    bool m_selected { false };
    bool m_highlighted { false };
};

}
