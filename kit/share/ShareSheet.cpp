/*
 * Builds the share sheet's views and sends every tap to choose, which removes the sheet and passes
 * the choice to the handler set with setChoiceHandler. The constructor makes the cover, the panel,
 * one button per target in the order given, and the cancel button. layoutSubviews then stacks
 * those rows at the bottom of the sheet's bounds.
 */
#include "kit/share/ShareSheet.h"

#include "kit/ui/Button.h"
#include "kit/ui/Control.h"

namespace kit {

// All rows share one look: black title, 17-point system font, white background.
static std::shared_ptr<Button> sheetButton(const std::string& title)
{
    auto button = make<Button>(ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(Color::black());
    button->setFont(Font::systemFont(17));
    button->setBackgroundColor(Color::white());
    return button;
}

ShareSheet::ShareSheet(std::vector<ShareTarget> targets)
    : m_targets(std::move(targets))
{
    m_cover = make<Control>();
    m_cover->setBackgroundColor(Color::rgb(0, 0, 0, 0.4));
    m_cover->addTarget(ControlEvent::TouchUpInside, [this](Control&) { choose(std::nullopt); });
    addSubview(m_cover);

    m_panel = make<View>();
    m_panel->setBackgroundColor(Color::white(0.9));
    addSubview(m_panel);
    for (auto target : m_targets) {
        auto button = sheetButton(shareTargetTitle(target));
        button->addTarget(ControlEvent::TouchUpInside, [this, target](Control&) { choose(target); });
        m_panel->addSubview(button);
        m_targetButtons.push_back(button);
    }
    m_cancelButton = sheetButton("取消");
    m_cancelButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { choose(std::nullopt); });
    m_panel->addSubview(m_cancelButton);
}

void ShareSheet::choose(std::optional<ShareTarget> target)
{
    // m_chosen makes the choice report at most once, even when several taps arrive before the
    // sheet is gone.
    if (m_chosen)
        return;
    m_chosen = true;
    // Keeps the sheet alive through removeFromSuperview in case the superview held the last
    // reference. This needs the sheet to be owned by a shared_ptr.
    auto keepAlive = shared_from_this();
    removeFromSuperview();
    // Moving the handler out empties m_choiceHandler, so the handler is released once it has run.
    if (auto handler = std::move(m_choiceHandler))
        handler(target);
}

void ShareSheet::layoutSubviews()
{
    Rect area = bounds();
    m_cover->setFrame(area);
    // For three targets the panel is 50·3 + 8 + 50 = 208 points high.
    double height = rowHeight * static_cast<double>(m_targetButtons.size()) + cancelGap + rowHeight;
    m_panel->setFrame({ 0, area.size.height - height, area.size.width, height });
    double y = 0;
    for (auto& button : m_targetButtons) {
        // Each target row is half a point shorter than its slot, so a thin line of the panel's
        // grey shows between rows.
        button->setFrame({ 0, y, area.size.width, rowHeight - 0.5 });
        y += rowHeight;
    }
    m_cancelButton->setFrame({ 0, y + cancelGap, area.size.width, rowHeight });
}

}
