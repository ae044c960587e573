/*
 * Starts and ends the application and owns the window's side panel and the offline notice. launch
 * hands the settings to kit, sets the language and stores the delegate in a static that is never
 * destroyed. It then runs didFinishLaunchingWithOptions, which clears half-written files, builds
 * the window with the login screen, opens the database, registers the share targets, builds the
 * side panel and starts reachability monitoring. Notifications open the panel and set its texts
 * and name. Its collection view has this delegate as data source and delegate. terminate releases
 * the delegate, cancels requests and drains posted work and pending writes.
 */
#include "app/AppDelegate.h"

#include "app/CeButtonCollectionViewCell.h"
#include "kit/core/Geometry.h"
#include "kit/core/Localization.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Reachability.h"
#include "kit/render/Image.h"
#include "kit/share/DesktopShareHandoff.h"
#include "kit/share/ShareClient.h"
#include "kit/store/Database.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/Window.h"
#include "review/TeacherVoteView.h"
#include "signin/AccountFile.h"
#include "signin/ChooseUsernameView.h"
#include "signin/LoginViewController.h"
#include "studio/SoundReadViewController.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/Screen.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

// Never destroyed: the application ends through terminate(), while everything it reaches is
// still there, never in the destruction of statics at exit.
std::shared_ptr<AppDelegate>& sharedDelegate()
{
    // The heap-held pointer is never deleted, so no static destructor ever touches the delegate.
    static auto* delegate = new std::shared_ptr<AppDelegate>();
    return *delegate;
}

// Gives one share target its keys from the settings, as a dictionary. When shareUrls has an entry
// under the target's key, it is added as "share_url".
kit::Value targetSettings(kit::ShareTarget target)
{
    const auto& settings = Settings::current();
    const auto& share = settings.share;
    kit::Value values;
    switch (target) {
    case kit::ShareTarget::QQFriend:
    case kit::ShareTarget::QQZone:
        values = kit::Value::dictionary({ { "app_id", share.qqAppId }, { "app_key", share.qqAppKey }, { "auth_type", "both" } });
        break;
    case kit::ShareTarget::WeChatTimeline:
    case kit::ShareTarget::WeChatChat:
        values = kit::Value::dictionary({ { "app_id", share.wechatAppId }, { "app_secret", share.wechatAppSecret } });
        break;
    case kit::ShareTarget::Weibo:
        // Weibo's redirect address is the server's base URL.
        values = kit::Value::dictionary({ { "app_key", share.weiboAppKey }, { "app_secret", share.weiboAppSecret },
            { "redirect_uri", settings.serverBaseUrl }, { "auth_type", "both" } });
        break;
    }
    if (auto url = share.shareUrls.find(kit::shareTargetKey(target)); url != share.shareUrls.end())
        values.set("share_url", url->second);
    return values;
}

// kit reads no setting itself: the deployment's choices for it are handed over here.
void passSettingsToKit(const Settings& settings)
{
    kit::AudioDevice::setDefaultChoice(settings.nullAudio ? kit::AudioDevice::Choice::Null : kit::AudioDevice::Choice::System);
    kit::Image::setResourcesDirectory(settings.resources);
    // With no urlOpener, no handoff is installed.
    if (!settings.urlOpener.empty())
        kit::ShareClient::shared().setHandoff(std::make_shared<kit::DesktopShareHandoff>(std::vector<std::string> { settings.urlOpener }));
}

}

std::shared_ptr<AppDelegate> AppDelegate::launch()
{
    // The settings go to kit before any of kit's screens or audio are made.
    passSettingsToKit(Settings::current());
    // The application speaks Simplified Chinese, and so does the platform in its own texts.
    kit::Localization::setLanguage(kit::Language::SimplifiedChinese);
    auto delegate = std::make_shared<AppDelegate>();
    // make_shared gives the delegate shared ownership, so weak_from_this and shared_from_this work
    // inside didFinishLaunchingWithOptions. Storing it first also lets shared() return it during
    // launch.
    sharedDelegate() = delegate;
    delegate->didFinishLaunchingWithOptions();
    return delegate;
}

std::shared_ptr<AppDelegate> AppDelegate::shared()
{
    return sharedDelegate();
}

void AppDelegate::terminate()
{
    // exchange clears the static, so a second terminate skips the teardown and shared() then
    // returns null.
    if (auto delegate = std::exchange(sharedDelegate(), nullptr))
        delegate->applicationWillTerminate();
    kit::AlertView::removeAll();
    // Completions of requests keep their screens alive: cancelled, they let them go.
    kit::net::cancelAll();
    // What was posted before the end (deliveries, notices of written files) finds nothing to act on.
    auto& loop = kit::RunLoop::main();
    auto runPosted = [&loop] {
        // At most 100 passes, so work that keeps posting more work cannot hold the end forever.
        for (int pass = 0; pass < 100 && loop.pendingPosts() > 0; ++pass)
            loop.runOnce(0);
    };
    runPosted();
    (void)kit::UserDefaults::standard().synchronize();
    // Pictures being decoded are written to the picture cache; their completions find no view.
    kit::ImageLoader::shared().waitUntilDecoded();
    kit::FileWriteQueue::shared().waitUntilWritten();
    // This runs a second time because decoding and file writes can post completions while they are
    // waited on.
    runPosted();
}

void AppDelegate::applicationWillTerminate()
{
    // Observers go first, so no notification reaches a delegate whose views are being released.
    m_observers.clear();
    if (window)
        window->setRootViewController(nullptr);
    ceCollectionView.reset();
    ceBaseView.reset();
    ceBlackView.reset();
    ceHeaderView.reset();
    ceHeaderImage.reset();
    ceNameLabel.reset();
    backLoginButton.reset();
    blockView.reset();
    window.reset();
}

bool AppDelegate::didFinishLaunchingWithOptions(const kit::Value&)
{
    // What a run that was killed left half done: temporary files of atomic writes, and takes
    // cut off as they began.
    kit::Files::removeInterruptedWrites(kit::Paths::home());
    SoundReadViewController::removeEmptyTakes();

    // Pauses one second on the main run loop's clock before the window is built.
    kit::RunLoop::main().clock().sleep(1.0);

    window = kit::make<kit::Window>(kit::Screen::main().bounds());
    window->setBackgroundColor(kit::Color::white());
    window->makeKeyAndVisible();
    window->setUserInteractionEnabled(true);

    kit::log("%@", kit::Paths::library());

    // A 20-point strip across the top. Tapping it posts tableViewToTop. The side panel and its
    // overlay start below it, at y 20.
    blockView = kit::make<kit::View>(kit::Rect(0, 0, window->frame().width(), 20));
    blockView->setBackgroundColor(AddColor::staGreen());
    window->addSubview(blockView);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The weak capture keeps the recognizer from holding the delegate alive.
    blockView->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weak](kit::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->scrollsToTopAction(recognizer);
    }));

    kit::log("currentVersion:%@", bundleVersion);

    // The interface files are registered before the login screen is made.
    ChooseUsernameView::registerInterfaceFile();
    TeacherVoteView::registerInterfaceFile();
    auto login = kit::make<LoginViewController>();
    auto navigation = kit::make<kit::NavigationController>(login);
    window->setRootViewController(navigation);

    // createCe and network need the window built above; the offline notice also draws on it.
    dataBase();
    share();
    createCe();
    network();
    return true;
}

void AppDelegate::scrollsToTopAction(kit::GestureRecognizer&)
{
    kit::NotificationCenter::defaultCenter().post(notification::tableViewToTop);
}

void AppDelegate::dataBase()
{
    // The database lives at Documents/app.db under the home path. A failure to open or create the
    // table is only logged.
    auto path = kit::Paths::home() + "/Documents/app.db";
    kit::log("沙盒路径:%@", path);
    kit::Database database(path);
    if (!database.isOpen()) {
        kit::log("数据库打开失败");
        return;
    }
    if (database.exec("create table if not exists user (username text primary key, password text)"))
        kit::log("建表成功");
    else
        kit::log("建表失败");
}

void AppDelegate::share()
{
    kit::ShareClient::shared().registerApp(Settings::current().share.appKey,
        { kit::ShareTarget::Weibo, kit::ShareTarget::QQFriend, kit::ShareTarget::QQZone, kit::ShareTarget::WeChatTimeline, kit::ShareTarget::WeChatChat },
        targetSettings);
}

void AppDelegate::createCe()
{
    using kit::f32;
    const double W = window->frame().width();
    const double H = window->frame().height();
    // The panel is four fifths of the window's width and the height below the strip. Example: on a
    // 375 by 667 window, bw is 300 and bh is 647. The header is then 258.8 points tall and the
    // collection view 388.2.
    const double bw = 4 * W / 5;
    const double bh = H - 20;
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    ceBlackView = kit::make<kit::View>(kit::Rect(0, 20, W, H - 20));
    ceBlackView->setBackgroundColor(kit::Color::black());
    ceBlackView->setAlpha(0.6);
    ceBlackView->setHidden(true);
    ceBlackView->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weak](kit::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->ceTapAction(recognizer);
    }));
    window->addSubview(ceBlackView);

    // The panel starts closed, off-screen to the left at x = -bw.
    ceBaseView = kit::make<kit::View>(closedPanelFrame());
    ceBaseView->setBackgroundColor(kit::Color::white());
    window->addSubview(ceBaseView);

    ceHeaderView = kit::make<kit::ImageView>(kit::Rect(0, 0, bw, 2 * bh / 5));
    ceHeaderView->setBackgroundColor(AddColor::navGreen());
    ceHeaderView->setUserInteractionEnabled(true);
    ceBaseView->addSubview(ceHeaderView);

    // An 80 by 80 picture, centred in the header.
    ceHeaderImage = kit::make<kit::ImageView>(kit::Rect((bw - 80) / 2, (2 * bh / 5 - 80) / 2, 80, 80));
    ceHeaderImage->setBackgroundColor(AddColor::navGreen());
    ceHeaderImage->setImageNamed("bg_default");
    ceHeaderView->addSubview(ceHeaderImage);

    // The name label sits 100 points below the picture's top, that is 20 points below its bottom.
    ceNameLabel = kit::make<kit::Label>(kit::Rect((bw - 100) / 2, ceHeaderImage->frame().y() + 100, 100, 20));
    ceNameLabel->setTextAlignment(kit::TextAlignment::Center);
    ceNameLabel->setTextColor(kit::Color::white());
    ceHeaderView->addSubview(ceNameLabel);

    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    layout->setItemSize({ W / f32(5.35), H / f32(9.52) });
    layout->setSectionInset({ H / f32(33.35), W / f32(18.75), 20, H / f32(33.35) });
    layout->setMinimumInteritemSpacing(W / f32(18.75));
    ceCollectionView = kit::make<kit::CollectionView>(kit::Rect(0, 2 * bh / 5, bw, 3 * bh / 5), layout);
    ceCollectionView->setBackgroundColor(kit::Color::white());
    // Weak pointers: the collection view does not own the delegate.
    ceCollectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(shared_from_this()));
    ceCollectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(shared_from_this()));
    ceCollectionView->registerClass<CeButtonCollectionViewCell>(CeButtonCollectionViewCell::reuseIdentifier);
    ceBaseView->addSubview(ceCollectionView);

    // A hairline just above the 40-point logout button at the panel's bottom.
    auto line = kit::make<kit::View>(kit::Rect(0, bh - 41, bw, 0.5));
    line->setBackgroundColor(AddColor::readBgColor());
    ceBaseView->addSubview(line);

    backLoginButton = kit::make<kit::Button>(kit::Rect(0, bh - 40, bw, 40), kit::ButtonType::System);
    backLoginButton->setTitle("退出登录", kit::ControlState::Normal);
    backLoginButton->setTitleColor(AddColor::colorFromHexCode("#F09B7A"), kit::ControlState::Normal);
    backLoginButton->addTarget(weak, &AppDelegate::backLoginButtonAction, kit::ControlEvent::TouchUpInside);
    ceBaseView->addSubview(backLoginButton);

    // Two items. Their titles come only from the changeSideMenuTexts notification; until it
    // arrives, cellForItemAtIndexPath shows empty labels.
    ceLogoArr = { "icon_reading", "icon_recommendation" };

    // Registers one handler by member pointer with a weak capture. The returned tokens are kept in
    // m_observers so the observations last until teardown.
    auto observe = [&](const char* name, void (AppDelegate::*handler)(const kit::Notification&)) {
        m_observers.push_back(kit::NotificationCenter::defaultCenter().observe(name, [weak, handler](const kit::Notification& note) {
            if (auto self = weak.lock())
                ((*self).*handler)(note);
        }));
    };
    observe(notification::showSideMenu, &AppDelegate::showCeView);
    observe(notification::changeSideMenuTexts, &AppDelegate::changeCeTextArr);
    observe(notification::changeSideMenuName, &AppDelegate::changeCeName);
}

kit::Rect AppDelegate::closedPanelFrame() const
{
    const double W = window->frame().width();
    const double H = window->frame().height();
    // The closed frame is one panel width left of the window, below the 20-point strip.
    return { -4 * W / 5, 20, 4 * W / 5, H - 20 };
}

void AppDelegate::showCeView(const kit::Notification&)
{
    // Bringing both views to the front covers any views added to the window since launch.
    window->bringSubviewToFront(ceBlackView.get());
    window->bringSubviewToFront(ceBaseView.get());
    ceBlackView->setHidden(false);
    auto open = closedPanelFrame();
    open.origin.x = 0;
    // The panel slides in to x 0 over 0.3 seconds; the dark overlay is already shown.
    kit::View::animate(0.3, [this, open] { ceBaseView->setFrame(open); });
}

void AppDelegate::changeCeTextArr(const kit::Notification& note)
{
    // The second title depends only on whether the object's "%@" text is "true".
    if (kit::format("%@", note.object) == "true")
        ceTextArr = { "Tamsola", "学生朗读" };
    else
        ceTextArr = { "Tamsola", "我的朗读" };
    ceCollectionView->reloadData();
}

void AppDelegate::changeCeName(const kit::Notification& note)
{
    // A nil object clears the label.
    ceNameLabel->setText(note.object.isNil() ? std::string() : kit::format("%@", note.object));
}

void AppDelegate::ceTapAction(kit::GestureRecognizer&)
{
    ceBlackView->setHidden(true);
    auto closed = closedPanelFrame();
    // Closing hides the overlay at once and slides the panel out over 0.2 seconds.
    kit::View::animate(0.2, [this, closed] { ceBaseView->setFrame(closed); });
}

void AppDelegate::hidece()
{
    ceBlackView->setHidden(true);
    // The same end state as ceTapAction, without animation.
    ceBaseView->setFrame(closedPanelFrame());
}

void AppDelegate::backLoginButtonAction()
{
    // Logout removes the account file and clears the defaults' persistent domain before the
    // sign-in screen is asked for.
    AccountFile::remove();
    auto& defaults = kit::UserDefaults::standard();
    defaults.removePersistentDomain();
    hidece();
    kit::NotificationCenter::defaultCenter().post(notification::backToSignIn);
}

long AppDelegate::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(ceLogoArr.size());
}

std::shared_ptr<kit::CollectionViewCell> AppDelegate::cellForItemAtIndexPath(kit::CollectionView& collection, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<CeButtonCollectionViewCell>(
        collection.dequeueReusableCellWithReuseIdentifier(CeButtonCollectionViewCell::reuseIdentifier, indexPath));
    auto item = static_cast<size_t>(indexPath.item());
    // An index beyond either array gets an empty image name or text.
    cell->ceImageView->setImageNamed(item < ceLogoArr.size() ? ceLogoArr[item] : std::string());
    cell->ceLabel->setText(item < ceTextArr.size() ? ceTextArr[item] : std::string());
    return cell;
}

void AppDelegate::didSelectItemAtIndexPath(kit::CollectionView& collection, kit::IndexPath indexPath)
{
    collection.deselectItemAtIndexPath(indexPath, kit::Animated::No);
    auto& center = kit::NotificationCenter::defaultCenter();
    // Item 0 hides the readings and restores the tab titles. Item 1 asks for the user's readings.
    // Any other item only deselects.
    if (indexPath.item() == 0) {
        hidece();
        center.post(notification::hideMyReadings);
        center.post(notification::changeTitleToTabs);
    } else if (indexPath.item() == 1) {
        hidece();
        center.post(notification::requestMyReadings);
        center.post(notification::changeTitleToReadings);
    }
}

void AppDelegate::network()
{
    auto reachability = kit::Reachability::shared();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    reachability->setReachabilityStatusChangeHandler([weak](kit::NetworkStatus status) {
        if (auto self = weak.lock())
            self->networkStatusChanged(status != kit::NetworkStatus::NotReachable);
    });
    reachability->startMonitoring();
}

namespace {

// How far below the window's centre the offline overlay sits, beyond H / 3.335, by screen.
constexpr PerScreen<double> offlineOverlayExtraOffset { .size320x480 = 60, .size320x568 = 40, .size375x667 = 40, .size414x736 = 40, .other = 40 };

}

void AppDelegate::networkStatusChanged(bool reachable)
{
    auto& defaults = kit::UserDefaults::standard();
    // The state is stored as "1" or "0" under "network" before any notice is shown.
    defaults.setObject(kit::Value(reachable ? "1" : "0"), "network");
    defaults.synchronize();
    // No notice is shown when the network comes back.
    if (reachable)
        return;

    const double H = window->frame().height();
    auto hud = kit::ProgressHUD::showHUDAddedTo(*window, kit::Animated::Yes);
    hud->setMode(kit::ProgressHUD::Mode::Text);
    hud->setLabelText("与网络断开连接");
    hud->setBoxCornerRadius(10);
    hud->setMargin(8);
    // Example: a 375 by 667 window gives 667 / 3.335 = 200, plus 40, so the notice sits 240 points
    // below the centre.
    hud->setYOffset(H / kit::f32(3.335) + offlineOverlayExtraOffset.current());
    // The lambda keeps the notice alive for two seconds, then hides it and removes it.
    kit::RunLoop::main().postAfter(2.0, [hud] {
        hud->hide(kit::Animated::No);
        hud->removeFromSuperview();
    });
}

}
