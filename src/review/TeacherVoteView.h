#pragma once

#include <array>
#include <functional>
#include <memory>

#include "kit/core/Value.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class Control;
class Label;
}

namespace tamsola {

class TeacherVoteViewDelegate;

// The rating sheet of a reading, from the interface file "TeacherVoteView": a title, five star
// buttons and the cancel and confirm buttons, laid out across whatever width the owner gives it
// (it is 200 points high). Tapping a star lights the stars up to it and keeps that score;
// confirming hands the score to the delegate, cancelling runs cancelButtonBlock. The score
// survives hiding and showing the sheet; there is no way back to no score.
class TeacherVoteView : public kit::View {
public:
    static constexpr const char* interfaceFileName = "TeacherVoteView";
    static constexpr double sheetHeight = 200;
    static constexpr double starAnimationSeconds = 0.3;
    // Registers the interface file (once; later calls do nothing).
    static void registerInterfaceFile();

    using View::View;

    void button1Action();
    void button2Action();
    void button3Action();
    void button4Action();
    void button5Action();
    void cancelButton();
    void certainButton();

    void layoutSubviews() override;

    std::shared_ptr<kit::Button> button1;
    std::shared_ptr<kit::Button> button2;
    std::shared_ptr<kit::Button> button3;
    std::shared_ptr<kit::Button> button4;
    std::shared_ptr<kit::Button> button5;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Button> cancelBtn;
    std::shared_ptr<kit::Button> certainBtn;

    kit::Value score;
    std::weak_ptr<TeacherVoteViewDelegate> delegate;
    std::function<void()> cancelButtonBlock;

private:
    std::array<kit::Button*, 5> stars() const;
    void chooseScore(int number);

    std::shared_ptr<kit::View> m_buttonRule;
    std::shared_ptr<kit::View> m_buttonDivider;
};

}
