/*
 * Runs the sign-in screen. viewDidLoad reads the account file, builds the form and pre-fills it,
 * and when the file exists pushes the home screen at once. The login button sends the request
 * through a URLConnection that delivers to this controller: the response start clears
 * responseData, data appends to it, and finishing parses the whole buffer into signedIn or
 * signInFailed. m_signingIn, m_sentUserName and m_sentPassword hold one request's state until it
 * ends. Keyboard notifications and field delegation manage a clear cover and the
 * remembered-accounts drop-down.
 */
#include "signin/LoginViewController.h"

#include "api/Account.h"
#include "home/MainViewController.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/net/URLConnection.h"
#include "kit/render/Image.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "models/Login.h"
#include "models/Username.h"
#include "signin/AccountFile.h"
#include "signin/ChooseUsernameView.h"
#include "signin/RememberedAccounts.h"
#include "support/AddColor.h"

namespace tamsola {

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad()
{
    // The file is read before createUI; a saved account skips the server and opens home without
    // animation, using only the file's id, name and is_teacher.
    auto accountFile = AccountFile::read();
    createUI();
    if (accountFile) {
        auto login = std::make_shared<Login>();
        login->idd = (*accountFile)["id"];
        login->name = (*accountFile)["name"];
        login->is_teacher = (*accountFile)["is_teacher"];
        // The home screen gets only the student_id entry.
        uploadDic = kit::Value::dictionary({ { "student_id", (*accountFile)["id"] } });
        auto home = kit::make<MainViewController>(login, uploadDic);
        if (auto* navigation = navigationController())
            navigation->pushViewController(home, kit::Animated::No);
    }

    // The observers capture the screen weakly and stop with their tokens.
    std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
    auto& center = kit::NotificationCenter::defaultCenter();
    m_keyboardWillShow = center.observe(kit::Keyboard::willShowNotification, [weak](const kit::Notification& note) {
        if (auto self = weak.lock())
            self->keyBorderWillShow(note);
    });
    m_keyboardWillHide = center.observe(kit::Keyboard::willHideNotification, [weak](const kit::Notification& note) {
        if (auto self = weak.lock())
            self->keyBorderWillHide(note);
    });
}

void LoginViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void LoginViewController::createUI()
{
    // Sizes are fractions of the screen: on a 375 × 667 screen the field sits at x 50 and y 250
    // and is 275.7 wide and 50 high.
    const double W = kit::Screen::main().bounds().width();
    const double H = kit::Screen::main().bounds().height();
    const double Wv = view()->bounds().width();
    const double Hv = view()->bounds().height();
    const auto lineColor = AddColor::colorFromHexCode("#639a61");

    bottomSV = kit::make<kit::ScrollView>(kit::Rect(0, 0, W, H));
    bottomSV->setBackgroundColor(AddColor::colorFromHexCode("#f2f2f2"));
    view()->addSubview(bottomSV);

    bgImageView = kit::make<kit::ImageView>(kit::Rect(0, 0, W, H));
    bgImageView->setImageNamed("bg_bg");
    bottomSV->addSubview(bgImageView);

    // Only the user-id field gets this delegate, so the drop-down and return handling come only
    // from that field.
    std::weak_ptr<kit::TextFieldDelegate> delegate = self<LoginViewController>();
    username = kit::make<kit::TextField>(kit::Rect(W / 7.5, H / 2.668, W / 1.36, H / 13.34));
    username->setBackgroundColor(kit::Color::clear());
    username->setTextColor(kit::Color::white());
    username->setTintColor(kit::Color::black());
    username->setPlaceholder("账号");
    username->setDelegate(delegate);
    bottomSV->addSubview(username);

    auto usernameLine = kit::make<kit::View>(kit::Rect(W / 7.5, H / 2.668 + H / 13.34, W / 1.36, 1));
    usernameLine->setBackgroundColor(lineColor);
    bottomSV->addSubview(usernameLine);

    password = kit::make<kit::TextField>(kit::Rect(W / 7.5, H / 2.08, W / 1.36, H / 13.34));
    password->setSecureTextEntry(true);
    password->setTextColor(kit::Color::white());
    password->setTintColor(kit::Color::black());
    password->setPlaceholder("密码");
    bottomSV->addSubview(password);

    auto passwordLine = kit::make<kit::View>(kit::Rect(W / 7.5, H / 2.08 + H / 13.34, W / 1.36, 1));
    passwordLine->setBackgroundColor(lineColor);
    bottomSV->addSubview(passwordLine);

    // The logo is sized from the view's bounds, not the screen's, and is placed inside the
    // background image.
    LogoImageView = kit::make<kit::ImageView>(kit::Rect(Wv / 2.72, Hv / 9.528, Wv / 3.75, Hv / 6.67));
    LogoImageView->setImageNamed("bg_logo");
    bgImageView->addSubview(LogoImageView);

    // At a view height of 667 the button's top is 667 / 1.78 + 10 ≈ 384.7.
    telnetButton = kit::make<kit::Button>(kit::Rect(Wv / 7.5, Hv / 1.78 + 10, Wv / 1.36, 50));
    telnetButton->setBackgroundImage(kit::Image::named("bg_denglu"));
    telnetButton->setTitle("登录");
    telnetButton->setTitleColor(kit::Color::white());
    telnetButton->addTarget(weakSelf<LoginViewController>(), &LoginViewController::telnetButtonAction, kit::ControlEvent::TouchUpInside);
    bottomSV->addSubview(telnetButton);

    // Pre-fills the user id from the file and the password from the secure store; with no file,
    // both fields stay empty.
    if (auto accountFile = AccountFile::read()) {
        auto name = (*accountFile)["username"].description();
        username->setText(name);
        password->setText(AccountFile::password(name));
    }
}

void LoginViewController::telnetButtonAction()
{
    // Taps while a request is on its way do nothing.
    if (m_signingIn)
        return;
    telnetButton->setTitle("正在登陆");
    if (username->text().empty() || password->text().empty()) {
        showAlert("用户名和密码不能为空");
        telnetButton->setTitle("登陆");
        return;
    }

    // The sent values are kept so that success saves what was sent, even if the fields have
    // changed since.
    m_sentUserName = username->text();
    m_sentPassword = password->text();
    m_signingIn = true;
    auto me = self<LoginViewController>();
    // The connection is kept in `connection` and gets the strong `me` as its delegate, which keeps
    // the screen alive until the reply.
    connection = kit::URLConnection::connectionWithRequest(api::loginRequest(m_sentUserName, m_sentPassword), me);
    kit::log("已经发送请求");
}

void LoginViewController::didReceiveResponse(kit::URLConnection&, const kit::URLResponse&)
{
    responseData.clear();
}

void LoginViewController::didReceiveData(kit::URLConnection&, std::string_view data)
{
    responseData.append(data);
}

void LoginViewController::connectionDidFinishLoading(kit::URLConnection&)
{
    auto reply = api::loginReply(responseData);
    kit::log("%@", reply.json);
    // A reply that doesn't show a sign-in ends as a failure with an alert.
    if (!reply.signedIn) {
        signInFailed("用户名或密码错误");
        return;
    }
    signedIn(reply.json);
}

void LoginViewController::didFailWithError(kit::URLConnection&, const kit::URLError&)
{
    signInFailed("登陆失败");
}

void LoginViewController::signInFailed(const std::string& message)
{
    // Clearing the flag allows another try; the password and connection are dropped along with it.
    m_signingIn = false;
    m_sentPassword.clear();
    connection = nullptr;
    telnetButton->setTitle("登陆");
    showAlert(message);
}

void LoginViewController::signedIn(const kit::Value& reply)
{
    auto login = Login::initWithDic(reply);
    uploadDic = kit::Value::dictionary({ { "student_id", reply["id"] } });
    auto home = kit::make<MainViewController>(login, uploadDic);

    // The saved username is the one that was sent, not the field's current text.
    udDic = kit::Value::dictionary({
        { "username", kit::Value(m_sentUserName) },
        { "id", reply["id"] },
        { "name", reply["name"] },
        { "is_teacher", reply["is_teacher"] },
    });
    // Neither failure stops the sign-in: without the account file the next launch asks again,
    // and the remembered accounts log their own failure.
    if (!AccountFile::write(udDic, m_sentPassword))
        kit::log("写入账户文件失败 : %@", AccountFile::path());
    (void)RememberedAccounts::insert(m_sentUserName, m_sentPassword);
    // Once saved, the password isn't kept in memory, and the connection is released.
    m_sentPassword.clear();
    connection = nullptr;
    m_signingIn = false;

    if (auto* navigation = navigationController())
        navigation->pushViewController(home, kit::Animated::No);
    // The button is reset for when the user comes back to this screen.
    telnetButton->setTitle("登陆");
    telnetButton->setEnabled(true);
}

bool LoginViewController::textFieldShouldBeginEditing(kit::TextField&)
{
    // The list is reread on every edit start; with no remembered accounts no drop-down is shown.
    usernameArr = RememberedAccounts::all();
    if (!usernameArr.empty()) {
        ChooseUsernameView::registerInterfaceFile();
        chooseUsernameView = kit::InterfaceFile::firstObjectAs<ChooseUsernameView>(ChooseUsernameView::interfaceFileName);
        chooseUsernameView->setUsernameArr(usernameArr);
        auto field = username->frame();
        // The drop-down starts at the field's bottom edge and lines up with its left edge.
        chooseUsernameView->setFrame({ field.x(), field.maxY(), 240, 120 });
        bottomSV->addSubview(chooseUsernameView);
        std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
        // Picking an account fills both fields, then coverClick hides the cover and the drop-down
        // and ends editing.
        chooseUsernameView->cellAction = [weak](std::shared_ptr<Username> account) {
            auto self = weak.lock();
            if (!self)
                return;
            self->username->setText(account->userName);
            self->password->setText(account->password);
            self->coverClick();
        };
    }
    // Editing is always allowed, drop-down or not.
    return true;
}

bool LoginViewController::textFieldShouldReturn(kit::TextField&)
{
    endEditingInFields();
    removeChooseUsernameView();
    coverClick();
    return true;
}

void LoginViewController::keyBorderWillShow(const kit::Notification&)
{
    // Lets the scroll view scroll 200 points past the screen height while the keyboard is up.
    bottomSV->setContentSize({ 0, kit::Screen::main().bounds().height() + 200 });
    createCover();
}

void LoginViewController::keyBorderWillHide(const kit::Notification&)
{
    bottomSV->setContentSize({ 0, 0 });
    coverClick();
    removeChooseUsernameView();
}

void LoginViewController::createCover()
{
    // The cover is made once, the size of the view's frame, and only shown again after that.
    if (!cover) {
        cover = kit::make<kit::Control>(view()->frame());
        cover->setBackgroundColor(kit::Color::clear());
        cover->addTarget(weakSelf<LoginViewController>(), &LoginViewController::coverClick, kit::ControlEvent::TouchUpInside);
    } else {
        cover->setHidden(false);
    }
    // Placed under the drop-down when it is showing, so its rows still get taps while a tap
    // anywhere else hits the cover.
    if (chooseUsernameView && chooseUsernameView->superview() == bottomSV.get())
        bottomSV->insertSubviewBelow(cover, chooseUsernameView.get());
    else
        bottomSV->addSubview(cover);
}

void LoginViewController::coverClick()
{
    // The cover is hidden rather than removed, so createCover can reuse it.
    if (cover)
        cover->setHidden(true);
    removeChooseUsernameView();
    endEditingInFields();
}

void LoginViewController::touchesBegan(const kit::Touch&)
{
    view()->endEditing(true);
    removeChooseUsernameView();
}

void LoginViewController::removeChooseUsernameView()
{
    // The view is taken off screen but the reference stays, which is why createCover checks its
    // superview.
    if (chooseUsernameView)
        chooseUsernameView->removeFromSuperview();
}

void LoginViewController::endEditingInFields()
{
    username->endEditing(true);
    password->endEditing(true);
}

void LoginViewController::showAlert(const std::string& message)
{
    // The alert has no delegate and a single button that only closes it.
    kit::make<kit::AlertView>("提示", message, std::weak_ptr<kit::AlertViewDelegate>(), "确定")->show();
}

}
