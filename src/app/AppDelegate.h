#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/Geometry.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"

namespace kit {
class Button;
class CollectionView;
class GestureRecognizer;
class ImageView;
class Label;
class NavigationController;
class ProgressHUD;
class View;
class Window;
struct Notification;
}

namespace tamsola {

// The application delegate: lives for the whole process and owns the window, the status strip
// and the side menu. Its launch sequence builds the window with the sign-in screen as navigation
// root, makes sure the accounts table exists, registers the sharing targets, builds the side menu
// and starts watching the network (the "network" user default and the offline overlay).
//
// The side menu lies on the window beside the navigation controller's view: a dimming layer
// and a panel that slides in from the left, with the user's name, two items (the tabs, and the
// user's readings) and logout. The home screen opens it and gives it its texts through
// notifications; the menu answers with notifications of its own. It is the data source and
// delegate of its item collection.
class AppDelegate : public std::enable_shared_from_this<AppDelegate>,
                    public kit::CollectionViewDataSource,
                    public kit::CollectionViewDelegate {
public:
    static constexpr const char* bundleVersion = "1.0";

    // Creates the process's delegate (replacing an earlier one) and runs the launch sequence.
    // The settings (server, home folder) must be in place.
    static std::shared_ptr<AppDelegate> launch();
    static std::shared_ptr<AppDelegate> shared();
    // Ends the process's application in order, while the run loop, the HTTP worker and the
    // stores are still there: the window and its screens go (their players and recorders stop,
    // their transfers are cancelled), then every transfer still in flight with what its
    // completion kept alive; the work already posted runs and the queued file writes land on
    // disk. The shell and the driver call it when their run ends; calling it again does nothing.
    static void terminate();

    bool didFinishLaunchingWithOptions(const kit::Value& launchOptions = {});

    void dataBase();
    void share();
    void createCe();
    void network();
    void scrollsToTopAction(kit::GestureRecognizer&);

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::View> blockView;

    // The side menu.
    std::shared_ptr<kit::View> ceBlackView;
    std::shared_ptr<kit::View> ceBaseView;
    std::shared_ptr<kit::ImageView> ceHeaderView;
    std::shared_ptr<kit::ImageView> ceHeaderImage;
    std::shared_ptr<kit::Label> ceNameLabel;
    std::shared_ptr<kit::CollectionView> ceCollectionView;
    std::vector<std::string> ceLogoArr;
    std::vector<std::string> ceTextArr;
    std::shared_ptr<kit::Button> backLoginButton;

    void showCeView(const kit::Notification&);
    void changeCeTextArr(const kit::Notification&);
    void changeCeName(const kit::Notification&);
    void ceTapAction(kit::GestureRecognizer&);
    void hidece();
    void backLoginButtonAction();

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

private:
    void applicationWillTerminate();
    void networkStatusChanged(bool reachable);
    // The panel's frame while the menu is closed: just off the left edge of the window.
    kit::Rect closedPanelFrame() const;

    std::vector<kit::ObserverToken> m_observers;
};

}
