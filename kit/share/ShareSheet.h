#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/share/ShareTarget.h"
#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// The sheet that offers the share targets: a dimmed cover over the whole window (or view) it lies on and,
// at the bottom, one button per target (its title) and "取消". A tap on a target, on "取消" or
// on the cover removes the sheet and reports the choice once (no target for a cancel). Built
// and shown by ShareClient::showShareSheet.
class ShareSheet : public View {
public:
    static constexpr double rowHeight = 50;
    static constexpr double cancelGap = 8;

    explicit ShareSheet(std::vector<ShareTarget>);

    void setChoiceHandler(std::function<void(std::optional<ShareTarget>)> handler) { m_choiceHandler = std::move(handler); }
    const std::vector<ShareTarget>& targets() const { return m_targets; }
    const std::vector<std::shared_ptr<Button>>& targetButtons() const { return m_targetButtons; }
    std::shared_ptr<Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<View> panel() const { return m_panel; }
    std::shared_ptr<Control> cover() const { return m_cover; }

    void choose(std::optional<ShareTarget>);
    void layoutSubviews() override;

private:
    std::vector<ShareTarget> m_targets;
    std::shared_ptr<Control> m_cover;
    std::shared_ptr<View> m_panel;
    std::vector<std::shared_ptr<Button>> m_targetButtons;
    std::shared_ptr<Button> m_cancelButton;
    std::function<void(std::optional<ShareTarget>)> m_choiceHandler;
    bool m_chosen { false };
};

}
