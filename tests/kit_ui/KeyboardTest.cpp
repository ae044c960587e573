/*
 * Checks the on-screen keyboard against the text views it serves: focus raises will/did show and
 * hide notifications carrying the keyboard frame, text and return reach the focused field or view,
 * and the keyboard's own keys type through its letter and digit pages. The fixture records each
 * notification's name and frame in order, so tests compare whole event sequences. One delegate can
 * refuse focus, counts returns and gives up focus on return; another logs the text after each
 * change.
 */
#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/KeyboardKey.h"
#include "kit/ui/KeyboardView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/TextView.h"
#include "kit/ui/TextViewDelegate.h"

namespace kit::test {

namespace {

class FieldDelegate : public TextFieldDelegate {
public:
    // When false, a tap on the field does not focus it and no notification goes out.
    bool allowBegin { true };
    int returns { 0 };
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    bool textFieldShouldReturn(TextField& field) override
    {
        ++returns;
        // Giving up focus here is what makes return hide the keyboard.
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
            // The tokens are kept in the fixture for the whole test; each notification adds its
            // name and the frame read from its user info.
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
    // A 216-point keyboard on a screen 320 wide and 568 high starts at y 568 - 216 = 352.
    EXPECT_EQ(frames.back(), (Rect { 0, 568 - 216, 320, 216 }));
    advance(Keyboard::animationDuration);
    EXPECT_EQ(events.back(), Keyboard::didShowNotification);

    window->sendText("张");
    window->sendText("3");
    // Backspace removes the "3", leaving the two characters typed around it.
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
    // Moving focus from one field to another sends no hide, so only the first show is seen.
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
    // Asking for focus outside a window sends nothing yet; focus follows once the view is added.
    editor->becomeFirstResponder();
    EXPECT_TRUE(events.empty());
    window->addSubview(editor);
    EXPECT_TRUE(editor->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string> { Keyboard::willShowNotification }));

    window->sendText("好");
    window->sendReturn();
    // Return in a text view inserts a newline and counts as a change, unlike in a field.
    EXPECT_EQ(changes->texts, (std::vector<std::string> { "好", "好\n" }));

    // Leaving the window drops focus and hides the keyboard.
    editor->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(events.back(), Keyboard::willHideNotification);
}

// The on-screen keyboard types by itself: its keys, tapped where they are, type into the field
// with focus, through both pages, shift, delete, space and return.
TEST_F(KeyboardTest, KeysTypeIntoTheFieldWithFocus)
{
    auto delegate = std::make_shared<FieldDelegate>();
    auto field = make<TextField>(Rect { 20, 100, 200, 40 });
    field->setDelegate(delegate);
    window->addSubview(field);
    tap({ 50, 120 });
    advance(Keyboard::animationDuration);
    std::shared_ptr<KeyboardView> keyboard;
    // The keyboard is found by type among the window's subviews.
    for (auto& view : window->subviews()) {
        if (auto found = std::dynamic_pointer_cast<KeyboardView>(view))
            keyboard = found;
    }
    ASSERT_TRUE(keyboard);
    // Lays out the keys so their frames are real before any is tapped.
    window->layoutPass();
    auto titles = [&] {
        std::vector<std::string> shown;
        for (auto& key : keyboard->keys())
            shown.push_back(key->visibleText());
        return shown;
    };
    auto press = [&](const std::string& title) {
        for (auto& key : keyboard->keys()) {
            if (key->visibleText() == title) {
                // A key whose centre is outside the keyboard's bounds could not be reached by a
                // tap.
                EXPECT_TRUE(keyboard->bounds().contains(key->frame().center())) << title;
                tap(key->convertToWindow(key->bounds().center()));
                // Laid out again after each press, since a key can change the page or the shift
                // state and with it the titles.
                window->layoutPass();
                return;
            }
        }
        ADD_FAILURE() << "no key " << title;
    };
    EXPECT_EQ(titles(), (std::vector<std::string> { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d", "f", "g", "h", "j", "k", "l", "⇧", "z", "x", "c", "v", "b", "n", "m", "⌫", "123", "空格", "换行" }));

    struct Step {
        std::vector<std::string> keys;
        std::string text;
    };
    // After "123" the digit page stays until "ABC"; shift applies to one letter only ("T" then
    // "a"), two shifts cancel so "b" is lower case, and the digit page also holds "@", "-" and the
    // quote.
    const Step steps[] = {
        { { "s", "123", "1", "0", "0", "1" }, "s1001" },
        { { "⌫", "⌫" }, "s10" },
        { { "ABC", "⇧", "T", "a", "空格", "⇧", "⇧", "b" }, "s10Ta b" },
        { { "123", "@", "-", "\"", "ABC", "z" }, "s10Ta b@-\"z" },
    };
    for (auto& step : steps) {
        for (auto& key : step.keys)
            press(key);
        EXPECT_EQ(field->text(), step.text);
    }
    press("123");
    EXPECT_EQ(keyboard->page(), KeyboardView::Page::Digits);
    auto digits = titles();
    EXPECT_EQ(std::vector<std::string>(digits.begin(), digits.begin() + 10),
        (std::vector<std::string> { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" }));
    EXPECT_EQ(digits.back(), "换行");
    press("换行");
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
}

}
