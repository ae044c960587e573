#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class Control;
class ImageView;
}

namespace tamsola {

class CircleButton;
class Music;
class SaiView;

// What the music and picture pickers share: the flow dictionaries they hand on, the style strip
// under the navigation bar with its style button, the green "下一步" footer, and the style pop-up
// from the button's tap to the choice. A tap asks the server for the styles; each reply opens the
// pop-up over the picker with the current style marked (an earlier one still open goes), a tap
// on the cover closes it, and a style chosen in it is taken only while this picker's own pop-up
// is on screen: the picker then lists that style and the pop-up closes.
class StylePickerViewController : public kit::ViewController {
public:
    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    // The list of the current style.
    virtual void data() = 0;
    // "下一步".
    virtual void next() = 0;

    void fenlei(kit::View* sender);
    void fenleiData();
    void createSai();
    void coverClick();
    void setValueAction(const kit::Notification&);
    // The pop-up is this picker's, in a window, and no later screen covers the picker.
    bool isStylePopupOnScreen();

    kit::Value finallDic;
    kit::Value uploadDic;
    bool isChoose { false };
    std::shared_ptr<SaiView> sai;
    std::shared_ptr<kit::Control> cover;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<CircleButton> cir;
    std::shared_ptr<kit::ImageView> spotView;
    std::shared_ptr<kit::Button> footerButton;

protected:
    void viewWillAppear(kit::Animated) override;

    // The strip (headerImageView, with cir and spotView) and footerButton, on the view.
    void addStyleStripAndFooter();
    // From here on a chosen style reaches setValueAction.
    void observeStyleChoices();

    // The picker's own: the address of its styles, its list of styles, the name of its current
    // style, and taking a chosen style as current.
    virtual std::string stylesAddress() const = 0;
    virtual std::vector<std::shared_ptr<Music>>& styles() = 0;
    virtual const std::optional<std::string>& styleName() const = 0;
    virtual void setStyle(std::string id, std::string name) = 0;

private:
    void closeSai();

    kit::ObserverToken m_choiceObserver;
};

}
