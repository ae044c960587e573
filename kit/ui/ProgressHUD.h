#pragma once

#include <memory>
#include <string>

#include "kit/core/Forward.h"
#include "kit/core/Timer.h"
#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// The progress overlay: a dark rounded box with a spinner (or text only) and a label, centred
// in the view it covers (offset by xOffset/yOffset). It fills that view and takes all of its
// touches while shown. Showing and hiding fade over 0.3 seconds when animated; hide(afterDelay)
// goes through the run loop clock. Several may be stacked on one view, each independent.
class ProgressHUD : public View {
public:
    enum class Mode {
        Indeterminate,
        Text,
    };
    static constexpr double animationDuration = 0.3;

    explicit ProgressHUD(const Rect& frame);
    ~ProgressHUD() override;

    // A new overlay over `view` (its bounds), added on top of its subviews and shown. It is
    // removed from the view when hidden.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, Animated);
    // The topmost overlay on `view`, hidden (and so removed); false when there is none.
    static bool hideHUDForView(View& view, Animated);
    // Overlays covering `view` (tests).
    static std::shared_ptr<ProgressHUD> hudForView(View& view);

    Mode mode() const { return m_mode; }
    void setMode(Mode);
    const std::string& labelText() const { return m_labelText; }
    void setLabelText(std::string);
    const std::string& detailsLabelText() const { return m_detailsText; }
    void setDetailsLabelText(std::string);
    double margin() const { return m_margin; }
    void setMargin(double);
    double boxCornerRadius() const { return m_boxCornerRadius; }
    void setBoxCornerRadius(double);
    double xOffset() const { return m_xOffset; }
    void setXOffset(double);
    double yOffset() const { return m_yOffset; }
    void setYOffset(double);
    double opacity() const { return m_opacity; }
    void setOpacity(double);
    bool removeFromSuperViewOnHide() const { return m_removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }
    bool dimBackground() const { return m_dimBackground; }
    void setDimBackground(bool);

    void show(Animated);
    void hide(Animated);
    void hide(Animated, double afterDelay);
    bool isShowing() const { return m_showing; }

    // The box, in the overlay's coordinates, after layout.
    Rect boxFrame() const { return m_box; }

    void layoutSubviews() override;
    void draw(Painter&) override;
    void touchesBegan(const Touch&) override { }
    void touchesMoved(const Touch&) override { }
    void touchesEnded(const Touch&) override { }
    void touchesCancelled(const Touch&) override { }

private:
    void done();

    Mode m_mode { Mode::Indeterminate };
    std::string m_labelText;
    std::string m_detailsText;
    double m_margin { 20 };
    double m_boxCornerRadius { 10 };
    double m_xOffset { 0 };
    double m_yOffset { 0 };
    double m_opacity { 0.8 };
    bool m_removeOnHide { false };
    bool m_dimBackground { false };
    bool m_showing { false };
    Rect m_box;
    std::shared_ptr<ActivityIndicatorView> m_indicator;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<Label> m_details;
    TimerHandle m_hideTimer;
    uint64_t m_generation { 0 };
};

}
