#pragma once

#include <memory>
#include <string>

#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

enum class TableViewCellStyle {
    Default,
    Subtitle,
};
enum class TableViewCellSelectionStyle {
    None,
    Default,
};

// One row of a table. Cells are made by the table's data source (usually through the table's
// dequeue, which recycles rows that scrolled away) and owned by the table while shown or kept
// for reuse. Put row content in contentView. Default and subtitle styles give a text label
// (and a detail label under it); a selected or highlighted row shows a grey background unless
// the selection style is none. When the table has single-line separators, a separator lies
// along the bottom edge above everything else in the cell, the content view's subviews
// included, as the platform draws it.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle = TableViewCellStyle::Default, std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    TableViewCellStyle style() const { return m_style; }
    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    // Made on first use.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, Animated = Animated::No);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, Animated = Animated::No);

    // Left and right inset of the separator under the row; the table's own until the cell
    // sets one.
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(EdgeInsets);
    EdgeInsets layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(EdgeInsets margins) { m_layoutMargins = margins; }

    // Called when the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse() { }

    void layoutSubviews() override;
    void draw(Painter&) override;

protected:
    void didAddSubview(View*) override;

private:
    friend class TableView;
    void setSeparator(bool shown, const Color&, EdgeInsets tableInset);

    std::string m_reuseIdentifier;
    TableViewCellStyle m_style { TableViewCellStyle::Default };
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_separatorView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Default };
    bool m_selected { false };
    bool m_highlighted { false };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    bool m_ownSeparatorInset { false };
    EdgeInsets m_layoutMargins { 8, 8, 8, 8 };
    bool m_separatorShown { false };
};

}
