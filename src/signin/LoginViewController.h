#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/net/URLConnectionDelegate.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class Control;
class ImageView;
struct Notification;
class ScrollView;
class TextField;
class URLConnection;
}

namespace tamsola {

class ChooseUsernameView;
class Username;

// The sign-in screen, root of the navigation stack for the whole process. Signs a student or
// teacher in against the server (or at once from the account file of an earlier sign-in),
// remembers the account, and pushes the home screen over itself. Tapping the user-id field drops
// down the remembered accounts. The sign-in request keeps the screen alive until it answers.
class LoginViewController : public kit::ViewController, public kit::TextFieldDelegate, public kit::URLConnectionDelegate {
public:
    LoginViewController() = default;
    ~LoginViewController() override;

    void telnetButtonAction();
    void createUI();
    void createCover();
    void coverClick();
    void keyBorderWillShow(const kit::Notification&);
    void keyBorderWillHide(const kit::Notification&);

    bool textFieldShouldBeginEditing(kit::TextField&) override;
    bool textFieldShouldReturn(kit::TextField&) override;

    void didReceiveResponse(kit::URLConnection&, const kit::URLResponse&) override;
    void didReceiveData(kit::URLConnection&, std::string_view) override;
    void connectionDidFinishLoading(kit::URLConnection&) override;
    void didFailWithError(kit::URLConnection&, const kit::URLError&) override;

    void touchesBegan(const kit::Touch&) override;

    // Whether a sign-in request is on its way (further taps on the button do nothing meanwhile).
    bool isSigningIn() const { return m_signingIn; }

    kit::Value uploadDic;
    std::shared_ptr<kit::ScrollView> bottomSV;
    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::TextField> username;
    std::shared_ptr<kit::TextField> password;
    std::shared_ptr<kit::ImageView> LogoImageView;
    std::shared_ptr<kit::Button> telnetButton;
    std::string responseData;
    std::shared_ptr<kit::URLConnection> connection;
    kit::Value udDic;
    std::vector<std::shared_ptr<Username>> usernameArr;
    std::shared_ptr<kit::Control> cover;
    std::shared_ptr<ChooseUsernameView> chooseUsernameView;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void showAlert(const std::string& message);
    void signInFailed(const std::string& message);
    void signedIn(const kit::Value& reply);
    void removeChooseUsernameView();
    void endEditingInFields();

    std::string m_sentUserName;
    std::string m_sentPassword;
    bool m_signingIn { false };
    kit::ObserverToken m_keyboardWillShow;
    kit::ObserverToken m_keyboardWillHide;
};

}
