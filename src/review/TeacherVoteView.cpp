/*
 * Builds the star rating sheet and handles its taps. registerInterfaceFile registers, at most
 * once, a builder that makes the sheet with a title, five star buttons, two divider lines and
 * cancel and confirm buttons; layoutSubviews places them all from the sheet's current bounds. A
 * star tap lights that star and those before it and records the score. Confirm hands the score to
 * the delegate, and cancel runs cancelButtonBlock.
 */
#include "review/TeacherVoteView.h"

#include "kit/render/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "review/TeacherVoteViewDelegate.h"
#include "support/AddColor.h"

namespace tamsola {

namespace {

constexpr const char* litStar = "icon_five_star_red48";
constexpr const char* unlitStar = "icon_five__star_gray48";
constexpr double starSize = 40;
constexpr double starGap = 10;
constexpr double buttonRowHeight = 50;

}

void TeacherVoteView::registerInterfaceFile()
{
    // The exists check lets every presenter call this before loading without registering the
    // builder twice.
    if (kit::InterfaceFile::exists(interfaceFileName))
        return;
    kit::InterfaceFile::registerBuilder(interfaceFileName, [] {
        auto sheet = kit::make<TeacherVoteView>(kit::Rect { 0, 0, 351, sheetHeight });
        // The buttons reach the sheet through this weak pointer, so the sheet, which owns them, is
        // not kept alive by its own buttons.
        auto weak = sheet->weakSelf<TeacherVoteView>();

        sheet->titleLabel = kit::make<kit::Label>();
        sheet->titleLabel->setText("请为这次朗读评分");
        sheet->titleLabel->setTextAlignment(kit::TextAlignment::Center);
        sheet->titleLabel->setTextColor(kit::Color::darkGray());
        sheet->addSubview(sheet->titleLabel);

        // Index-aligned: star i gets action i and is stored in outlet i, so button1 is worth 1
        // and, by stars(), is laid out leftmost.
        void (TeacherVoteView::*const actions[])() = { &TeacherVoteView::button1Action, &TeacherVoteView::button2Action,
            &TeacherVoteView::button3Action, &TeacherVoteView::button4Action, &TeacherVoteView::button5Action };
        std::shared_ptr<kit::Button>* outlets[] = { &sheet->button1, &sheet->button2, &sheet->button3, &sheet->button4, &sheet->button5 };
        for (size_t i = 0; i < 5; ++i) {
            auto star = kit::make<kit::Button>();
            star->setImage(kit::Image::named(unlitStar));
            star->addTarget(weak, actions[i], kit::ControlEvent::TouchUpInside);
            sheet->addSubview(star);
            *outlets[i] = star;
        }

        sheet->m_buttonRule = kit::make<kit::View>();
        sheet->m_buttonDivider = kit::make<kit::View>();
        for (auto& line : { sheet->m_buttonRule, sheet->m_buttonDivider }) {
            line->setBackgroundColor(AddColor::CCCCCC_Gray());
            sheet->addSubview(line);
        }

        sheet->cancelBtn = kit::make<kit::Button>(kit::ButtonType::System);
        sheet->cancelBtn->setTitle("取消");
        sheet->cancelBtn->setTitleColor(kit::Color::gray());
        sheet->cancelBtn->addTarget(weak, &TeacherVoteView::cancelButton, kit::ControlEvent::TouchUpInside);
        sheet->addSubview(sheet->cancelBtn);

        sheet->certainBtn = kit::make<kit::Button>(kit::ButtonType::System);
        sheet->certainBtn->setTitle("确定");
        sheet->certainBtn->setTitleColor(AddColor::navGreen());
        sheet->certainBtn->addTarget(weak, &TeacherVoteView::certainButton, kit::ControlEvent::TouchUpInside);
        sheet->addSubview(sheet->certainBtn);

        // The sheet is the builder's only object.
        return std::vector<std::shared_ptr<kit::View>> { sheet };
    });
}

void TeacherVoteView::layoutSubviews()
{
    double w = bounds().width();
    double h = bounds().height();
    titleLabel->setFrame({ 0, 20, w, 24 });
    // The row is 5 * 40 + 4 * 10 = 240 wide and centered: on a 351-wide sheet it starts at x 55.5.
    double x = (w - 5 * starSize - 4 * starGap) / 2;
    for (auto* star : stars()) {
        star->setFrame({ x, 70, starSize, starSize });
        x += starSize + starGap;
    }
    m_buttonRule->setFrame({ 0, h - buttonRowHeight, w, 0.5 });
    m_buttonDivider->setFrame({ w / 2, h - buttonRowHeight, 0.5, buttonRowHeight });
    // The bottom 50 points split in halves, cancel on the left and confirm on the right.
    cancelBtn->setFrame({ 0, h - buttonRowHeight, w / 2, buttonRowHeight });
    certainBtn->setFrame({ w / 2, h - buttonRowHeight, w / 2, buttonRowHeight });
}

std::array<kit::Button*, 5> TeacherVoteView::stars() const
{
    return { button1.get(), button2.get(), button3.get(), button4.get(), button5.get() };
}

void TeacherVoteView::chooseScore(int number)
{
    auto lit = stars();
    // Number n lights the first n stars and dims the rest: 3 lights button1 to button3. score is
    // set at once, not when the animation ends.
    kit::View::animate(starAnimationSeconds, [&] {
        for (int i = 0; i < 5; ++i)
            lit[size_t(i)]->setImage(kit::Image::named(i < number ? litStar : unlitStar));
    });
    score = number;
}

void TeacherVoteView::button1Action() { chooseScore(1); }
void TeacherVoteView::button2Action() { chooseScore(2); }
void TeacherVoteView::button3Action() { chooseScore(3); }
void TeacherVoteView::button4Action() { chooseScore(4); }
void TeacherVoteView::button5Action() { chooseScore(5); }

void TeacherVoteView::cancelButton()
{
    // Does nothing when no block is set.
    if (auto block = cancelButtonBlock)
        block();
}

void TeacherVoteView::certainButton()
{
    // The delegate is held weakly; once it is gone, confirming sends nothing.
    if (auto listener = delegate.lock())
        listener->certainButtonClickWithScore(score);
}

}
