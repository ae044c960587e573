#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/TextView.h"
#include "kit/ui/TextViewDelegate.h"

namespace kit::test {

namespace {

class FieldDelegate : public TextFieldDelegate {
public:
    bool allowBegin { true };
    int returns { 0 };
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    bool textFieldShouldReturn(TextField& field) override
    {
        ++returns;
        field.resignFirstResponder();
        return true;
    }
};

class Changes : public TextViewDelegate {
public:
    std::vector<std::string> texts;
    void textViewDidChange(TextView& view) override { texts.push_back(view.text()); }
};

}

class KeyboardTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (const char* name : { Keyboard::willShowNotification, Keyboard::didShowNotification, Keyboard::willHideNotification, Keyboard::didHideNotification }) {
            tokens.push_back(NotificationCenter::defaultCenter().observe(name, [this](const Notification& n) {
                events.push_back(n.name);
                frames.push_back(Keyboard::frameFromUserInfo(n.userInfo));
            }));
        }
    }
    std::vector<ObserverToken> tokens;
    std::vector<std::string> events;
    std::vector<Rect> frames;
};

TEST_F(KeyboardTest, FocusRaisesShowAndHideNotificationsWithTheFrame)
{
    auto delegate = std::make_shared<FieldDelegate>();
    auto field = make<TextField>(Rect { 20, 100, 200, 40 });
    field->setDelegate(delegate);
    window->addSubview(field);

    delegate->allowBegin = false;
    tap({ 50, 120 });
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(events.empty());

    delegate->allowBegin = true;
    tap({ 50, 120 });
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string> { Keyboard::willShowNotification }));
    EXPECT_EQ(frames.back(), (Rect { 0, 568 - 216, 320, 216 }));
    advance(Keyboard::animationDuration);
    EXPECT_EQ(events.back(), Keyboard::didShowNotification);

    window->sendText("张");
    window->sendText("3");
    window->sendBackspace();
    window->sendText("三");
    EXPECT_EQ(field->text(), "张三");

    window->sendReturn();
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(events.back(), Keyboard::willHideNotification);
    advance(Keyboard::animationDuration);
    EXPECT_EQ(events, (std::vector<std::string> { Keyboard::willShowNotification, Keyboard::didShowNotification, Keyboard::willHideNotification, Keyboard::didHideNotification }));
}

TEST_F(KeyboardTest, SwitchingFieldsKeepsTheKeyboardAndEndEditingClosesIt)
{
    auto first = make<TextField>(Rect { 20, 100, 200, 40 });
    auto second = make<TextField>(Rect { 20, 160, 200, 40 });
    window->addSubview(first);
    window->addSubview(second);
    tap({ 50, 120 });
    tap({ 50, 180 });
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string> { Keyboard::willShowNotification }));
    window->endEditing(true);
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(events.back(), Keyboard::willHideNotification);
}

TEST_F(KeyboardTest, FocusAskedBeforeTheViewIsOnScreenHappensWhenItArrives)
{
    auto changes = std::make_shared<Changes>();
    auto editor = make<TextView>(Rect { 0, 0, 200, 100 });
    editor->setDelegate(changes);
    editor->becomeFirstResponder();
    EXPECT_TRUE(events.empty());
    window->addSubview(editor);
    EXPECT_TRUE(editor->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string> { Keyboard::willShowNotification }));

    window->sendText("好");
    window->sendReturn();
    EXPECT_EQ(changes->texts, (std::vector<std::string> { "好", "好\n" }));

    editor->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(events.back(), Keyboard::willHideNotification);
}

}
