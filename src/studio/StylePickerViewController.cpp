/*
 * Builds the style strip and footer shared by the pickers, listens for chosen styles, and runs the
 * style pop-up. A tap on the strip's button fetches the styles. The reply fills styles() and opens
 * a cover over the whole view with a fixed-size SaiView centred on it. The cover's tap, or a
 * choice taken while this screen's pop-up is showing, removes both. The view callbacks and the
 * notification observer reach the screen only through a weak reference, so they never keep it
 * alive.
 */
#include "studio/StylePickerViewController.h"

#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "studio/PickerParts.h"
#include "studio/SaiView.h"
#include "support/CircleButton.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"

namespace tamsola {

void StylePickerViewController::viewWillAppear(kit::Animated)
{
    // The bar is shown again each time the screen appears, without animation.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void StylePickerViewController::addStyleStripAndFooter()
{
    auto bounds = view()->bounds();
    auto weak = weakSelf<StylePickerViewController>();
    auto strip = PickerParts::styleStrip(bounds.width());
    headerImageView = strip.strip;
    cir = strip.button;
    spotView = strip.triangle;
    // A tap on the style button starts the fetch; the target is held weakly.
    cir->setTarget(weak, &StylePickerViewController::fenlei);
    view()->addSubview(headerImageView);

    // Once the screen is gone, the weak lock fails and a footer tap does nothing.
    footerButton = PickerParts::footerButton(bounds.size, [weak] {
        if (auto screen = weak.lock())
            screen->next();
    });
    view()->addSubview(footerButton);
}

void StylePickerViewController::observeStyleChoices()
{
    auto weak = weakSelf<StylePickerViewController>();
    // Every picker gets every styleChosen post; setValueAction decides whether it is for this one.
    m_choiceObserver = kit::NotificationCenter::defaultCenter().observe(notification::styleChosen, [weak](const kit::Notification& note) {
        if (auto screen = weak.lock())
            screen->setValueAction(note);
    });
}

void StylePickerViewController::fenlei(kit::View*)
{
    fenleiData();
}

void StylePickerViewController::fenleiData()
{
    auto screen = self<StylePickerViewController>();
    // Unlike the view callbacks, the reply's closure captures self() rather than a weak reference,
    // so it reaches createSai without a lock check; each reply opens a pop-up.
    PerfectNetworkHandler::getDataWithUrl(stylesAddress(), [screen](const kit::Value& reply) {
        screen->styles() = SaiView::stylesFromReply(reply);
        screen->createSai();
    });
}

void StylePickerViewController::createSai()
{
    // Any earlier pop-up and cover are removed first, so repeated taps or replies leave exactly
    // one of each.
    closeSai();
    auto weak = weakSelf<StylePickerViewController>();
    cover = PickerParts::cover(view()->bounds(), [weak] {
        if (auto screen = weak.lock())
            screen->coverClick();
    });
    // The cover is added before the pop-up, so it lies under it and catches every tap outside it.
    view()->addSubview(cover);

    // The pop-up has a fixed 261 by 276 size and is centred on the view whatever its bounds.
    sai = kit::make<SaiView>(kit::Rect { 0, 0, 261, 276 });
    sai->setCenter(view()->bounds().center());
    // With no current style, nothing is marked in the list.
    if (styleName())
        sai->setSelectName(styleName());
    sai->setMusicTypeArr(styles());
    view()->addSubview(sai);
}

void StylePickerViewController::coverClick()
{
    closeSai();
}

void StylePickerViewController::closeSai()
{
    // Both checks make this harmless when no pop-up is open; the references are dropped only after
    // removal from the view.
    if (sai)
        sai->removeFromSuperview();
    if (cover)
        cover->removeFromSuperview();
    sai.reset();
    cover.reset();
}

bool StylePickerViewController::isStylePopupOnScreen()
{
    // The pop-up must exist, belong to this screen's view and be in a window.
    if (!sai || sai->superview() != view().get() || !sai->window())
        return false;
    auto* navigation = navigationController();
    // A screen with no navigation controller counts as on top; otherwise a pushed screen over it
    // makes this false.
    return !navigation || navigation->topViewController().get() == this;
}

void StylePickerViewController::setValueAction(const kit::Notification& note)
{
    // This ignores styles chosen in another picker's pop-up, or while a later screen covers this
    // one.
    if (!isStylePopupOnScreen())
        return;
    // The name is read once and used both as the current style and as the button's caption.
    std::string name = note.object[notification::styleKey::name].text();
    setStyle(note.object[notification::styleKey::id].text(), name);
    cir->myLabel->setText(name);
    // setStyle runs before data(), so the list is reloaded for the new style; the pop-up closes
    // last.
    data();
    closeSai();
}

}
