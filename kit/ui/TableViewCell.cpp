/*
 * Builds a table row from a content view and a thin separator view, and keeps the separator as the
 * cell's topmost direct subview so the content view and everything in it stay beneath it. Labels
 * are made on first use inside the content view; layout shrinks the content view by the separator
 * height when the separator shows and places the labels by the cell style. The table passes its
 * separator settings through setSeparator, and an inset the cell sets itself wins over the
 * table's. Drawing only fills the selection grey.
 */
#include "kit/ui/TableViewCell.h"

#include <algorithm>

#include "kit/render/Painter.h"
#include "kit/ui/Label.h"

namespace kit {

namespace {

// The separator is half a point tall; layout takes it off the content view's height only while it
// is shown.
constexpr double separatorHeight = 0.5;
constexpr Color selectionColor = Color::rgb255(217, 217, 217);

}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
    , m_style(style)
    , m_contentView(make<View>())
    , m_separatorView(make<View>())
{
    setBackgroundColor(Color::white());
    // Clipping keeps content that overflows the row from drawing outside the cell's bounds.
    setClipsToBounds(true);
    addSubview(m_contentView);
    // The separator takes no touches and stays hidden until the table's setSeparator shows it.
    m_separatorView->setUserInteractionEnabled(false);
    m_separatorView->setHidden(true);
    addSubview(m_separatorView);
}

void TableViewCell::didAddSubview(View*)
{
    // Any subview added to the cell later would land above the separator, so the separator is
    // brought back to the front.
    if (m_separatorView && subviews().back() != m_separatorView)
        bringSubviewToFront(m_separatorView.get());
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    // Made once and added to the content view; setNeedsLayout lets the next layout pass give it a
    // frame.
    if (!m_textLabel) {
        m_textLabel = make<Label>();
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = make<Label>();
        // The detail label starts smaller and grey; callers may change both afterwards.
        m_detailTextLabel->setFont(Font::systemFont(12));
        m_detailTextLabel->setTextColor(Color::gray());
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, Animated)
{
    // An unchanged value returns early, so no redraw is requested.
    if (selected == m_selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, Animated)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void TableViewCell::setSeparatorInset(EdgeInsets inset)
{
    m_separatorInset = inset;
    // Marks the inset as the cell's own so later setSeparator calls from the table leave it alone.
    m_ownSeparatorInset = true;
    setNeedsLayout();
}

void TableViewCell::setSeparator(bool shown, const Color& color, EdgeInsets tableInset)
{
    m_separatorShown = shown;
    m_separatorView->setBackgroundColor(color);
    m_separatorView->setHidden(!shown);
    // The table's inset is taken only while the cell has not set its own.
    if (!m_ownSeparatorInset)
        m_separatorInset = tableInset;
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    Rect b = bounds();
    // A 44-tall row with the separator shown gives a 43.5-tall content view; max keeps rows
    // shorter than 0.5 at zero.
    double height = m_separatorShown ? std::max(0.0, b.height() - separatorHeight) : b.height();
    m_contentView->setFrame({ 0, 0, b.width(), height });
    double left = m_separatorInset.left;
    double right = b.width() - m_separatorInset.right;
    // The separator spans from the left inset to width minus the right inset: left 15 and right 0
    // on a 320-wide cell give x 15 and width 305.
    m_separatorView->setFrame({ left, b.height() - separatorHeight, std::max(0.0, right - left), separatorHeight });
    double x = 15;
    double width = std::max(0.0, b.width() - 2 * x);
    bool subtitle = m_style == TableViewCellStyle::Subtitle;
    // For subtitle, a 43.5 content height gives the text label 0 to 23.9 and the detail label
    // 21.75 to 39.15, so the two overlap slightly.
    if (m_textLabel)
        m_textLabel->setFrame(subtitle ? Rect(x, 0, width, height * 0.55) : Rect(x, 0, width, height));
    if (m_detailTextLabel) {
        m_detailTextLabel->setFrame({ x, height * 0.5, width, height * 0.4 });
        // A detail label made on a default-style cell stays hidden.
        m_detailTextLabel->setHidden(!subtitle);
    }
}

void TableViewCell::draw(Painter& painter)
{
    Rect b = bounds();
    // Selection and highlight look the same; style None draws nothing beyond the background
    // colour.
    if ((m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None)
        painter.fillRect(b, selectionColor);
}

}
