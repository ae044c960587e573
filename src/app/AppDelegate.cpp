#include "app/AppDelegate.h"

#include "kit/core/Geometry.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/net/Reachability.h"
#include "kit/share/ShareClient.h"
#include "kit/store/Database.h"
#include "kit/store/Paths.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/Window.h"
#include "review/TeacherVoteView.h"
#include "signin/ChooseUsernameView.h"
#include "signin/LoginViewController.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

std::shared_ptr<AppDelegate>& sharedDelegate()
{
    static std::shared_ptr<AppDelegate> delegate;
    return delegate;
}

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
        values = kit::Value::dictionary({ { "app_key", share.weiboAppKey }, { "app_secret", share.weiboAppSecret },
            { "redirect_uri", settings.serverBaseUrl }, { "auth_type", "both" } });
        break;
    }
    if (auto url = share.shareUrls.find(kit::shareTargetKey(target)); url != share.shareUrls.end())
        values.set("share_url", url->second);
    return values;
}

}

std::shared_ptr<AppDelegate> AppDelegate::launch()
{
    auto delegate = std::make_shared<AppDelegate>();
    sharedDelegate() = delegate;
    delegate->didFinishLaunchingWithOptions();
    return delegate;
}

std::shared_ptr<AppDelegate> AppDelegate::shared()
{
    return sharedDelegate();
}

bool AppDelegate::didFinishLaunchingWithOptions(const kit::Value&)
{
    kit::RunLoop::main().clock().sleep(1.0);

    window = kit::make<kit::Window>(kit::Screen::main().bounds());
    window->setBackgroundColor(kit::Color::white());
    window->makeKeyAndVisible();
    window->setUserInteractionEnabled(true);

    kit::log("%@", kit::Paths::library());

    blockView = kit::make<kit::View>(kit::Rect(0, 0, window->frame().width(), 20));
    blockView->setBackgroundColor(AddColor::staGreen());
    window->addSubview(blockView);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    blockView->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weak](kit::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->scrollsToTopAction(recognizer);
    }));

    kit::log("currentVersion:%@", bundleVersion);

    ChooseUsernameView::registerInterfaceFile();
    TeacherVoteView::registerInterfaceFile();
    auto login = kit::make<LoginViewController>();
    auto navigation = kit::make<kit::NavigationController>(login);
    window->setRootViewController(navigation);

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
    // The side menu is built here, on the window, once it exists.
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

void AppDelegate::networkStatusChanged(bool reachable)
{
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(kit::Value(reachable ? "1" : "0"), "network");
    defaults.synchronize();
    if (reachable)
        return;

    const double H = window->frame().height();
    auto hud = kit::ProgressHUD::showHUDAddedTo(*window, kit::Animated::Yes);
    hud->setMode(kit::ProgressHUD::Mode::Text);
    hud->setLabelText("与网络断开连接");
    hud->setBoxCornerRadius(10);
    hud->setMargin(8);
    bool smallScreen = kit::Screen::main().size() == kit::Size { 320, 480 };
    hud->setYOffset(H / kit::f32(3.335) + (smallScreen ? 60 : 40));
    kit::RunLoop::main().schedule(2.0, [hud] {
        hud->hide(kit::Animated::No);
        hud->removeFromSuperview();
    });
}

}
