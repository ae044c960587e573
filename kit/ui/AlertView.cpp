/*
 * Keeps every shown alert in one process-wide queue whose front is the alert on screen. show()
 * adds an alert once and presents it only when the queue was empty. Dismissing removes it, calls
 * the delegate, then the handler, then presents the next alert. present() needs a key window, so
 * an alert shown without one stays at the front unpresented. rebuild() recreates the buttons from
 * the titles whenever the titles or texts change, and layoutSubviews() centres the box in the
 * alert's bounds.
 */
#include "kit/ui/AlertView.h"

#include <algorithm>

#include "kit/render/Painter.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/AlertViewDelegate.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kit {

// A function-local static, created on first use; its shared pointers keep shown alerts alive until
// they are dismissed or removeAll() runs.
static std::vector<std::shared_ptr<AlertView>>& queue()
{
    static std::vector<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(std::move(delegate))
{
    // An empty cancel title means there is no cancel button, and m_cancelIndex stays -1.
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = 0;
        m_buttonTitles.push_back(std::move(cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles)
        m_buttonTitles.push_back(std::move(other));
    m_titleLabel = make<Label>();
    m_titleLabel->setFont(Font::boldSystemFont(17));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_messageLabel = make<Label>();
    m_messageLabel->setFont(Font::systemFont(13));
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    addSubview(m_titleLabel);
    addSubview(m_messageLabel);
}

void AlertView::setTitle(std::string title)
{
    m_title = std::move(title);
    rebuild();
}

void AlertView::setMessage(std::string message)
{
    m_message = std::move(message);
    rebuild();
}

long AlertView::addButtonWithTitle(std::string title)
{
    m_buttonTitles.push_back(std::move(title));
    rebuild();
    // Example: with a cancel button and one other, the added button gets index 2.
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[static_cast<size_t>(index)];
}

std::shared_ptr<AlertView> AlertView::visibleAlert()
{
    auto& alerts = queue();
    // A front that could not be presented (there was no key window) does not count as visible.
    return !alerts.empty() && alerts.front()->m_presented ? alerts.front() : nullptr;
}

const std::vector<std::shared_ptr<AlertView>>& AlertView::pendingAlerts()
{
    return queue();
}

void AlertView::removeAll()
{
    // The moved-from queue is cleared because the contents of a moved-from vector are unspecified.
    auto alerts = std::move(queue());
    queue().clear();
    for (auto& alert : alerts) {
        alert->m_presented = false;
        alert->removeFromSuperview();
    }
}

void AlertView::show()
{
    auto me = self<AlertView>();
    auto& alerts = queue();
    // Showing an alert that is already queued does nothing.
    if (std::find(alerts.begin(), alerts.end(), me) != alerts.end())
        return;
    alerts.push_back(me);
    // Only the first alert presents at once; later ones wait for presentNext() after a dismissal.
    if (alerts.size() == 1)
        present();
}

void AlertView::presentNext()
{
    auto& alerts = queue();
    if (!alerts.empty() && !alerts.front()->m_presented)
        alerts.front()->present();
}

void AlertView::present()
{
    Window* window = Window::keyWindow();
    if (!window)
        return;
    m_presented = true;
    // Covering the whole window lets the alert dim everything and take every touch.
    setFrame(window->bounds());
    rebuild();
    window->addOverlay(shared_from_this(), Window::Level::Alert);
}

void AlertView::rebuild()
{
    // The old buttons come off first, so repeated rebuilds never stack buttons.
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_titleLabel->setText(m_title);
    m_messageLabel->setText(m_message);
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto button = make<Button>(ButtonType::System);
        button->setTitle(m_buttonTitles[static_cast<size_t>(i)]);
        button->setFont(i == m_cancelIndex ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->setTitleColor(Color::systemBlue());
        auto weak = weakSelf<AlertView>();
        // The button holds the alert weakly; the alert owns the button, so a strong capture would
        // make a cycle.
        button->addTarget(ControlEvent::TouchUpInside, [weak, i](Control&) {
            if (auto alert = weak.lock())
                alert->dismissWithClickedButtonIndex(i, Animated::Yes);
        });
        addSubview(button);
        m_buttons.push_back(button);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void AlertView::dismissWithClickedButtonIndex(long index, Animated)
{
    // This local keeps the alert alive through erase(), which may drop the queue's last strong
    // reference.
    auto me = self<AlertView>();
    auto& alerts = queue();
    auto it = std::find(alerts.begin(), alerts.end(), me);
    // An alert that is not queued (never shown, or already dismissed) is left alone, so a second
    // dismissal calls no one.
    if (it == alerts.end())
        return;
    alerts.erase(it);
    m_presented = false;
    removeFromSuperview();
    if (auto delegate = m_delegate.lock())
        delegate->clickedButtonAtIndex(*this, index);
    if (m_handler)
        m_handler(*this, index);
    // Runs after the callbacks; if a callback has already shown and presented a new alert,
    // presentNext() finds the front presented and does nothing.
    presentNext();
}

void AlertView::layoutSubviews()
{
    Rect b = bounds();
    double inner = boxWidth - 32;
    double y = 19;
    Size titleSize = m_title.empty() ? Size {} : TextLayout::measure(m_title, m_titleLabel->font(), { inner, 0 });
    Size messageSize = m_message.empty() ? Size {} : TextLayout::measure(m_message, m_messageLabel->font(), { inner, 0 });
    Rect titleRect { 16, y, inner, titleSize.height };
    y += titleSize.height;
    if (!m_message.empty())
        y += 4;
    Rect messageRect { 16, y, inner, messageSize.height };
    y += messageSize.height + 20;
    // Example: with no title and no message, y is 19 + 20 = 39, raised to the minimum of 64.
    double contentHeight = std::max(y, 64.0);
    // Exactly two buttons share one row, 135 points each; any other count stacks rows of 44
    // points.
    bool sideBySide = m_buttons.size() == 2;
    double buttonsHeight = sideBySide ? 44 : 44.0 * m_buttons.size();
    double height = contentHeight + buttonsHeight;
    m_box = { (b.width() - boxWidth) / 2, (b.height() - height) / 2, boxWidth, height };
    m_titleLabel->setFrame(titleRect.offsetBy(m_box.x(), m_box.y()));
    m_messageLabel->setFrame(messageRect.offsetBy(m_box.x(), m_box.y()));
    double top = m_box.y() + contentHeight;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (sideBySide)
            m_buttons[i]->setFrame({ m_box.x() + i * boxWidth / 2, top, boxWidth / 2, 44 });
        else {
            size_t row = i;
            // With a cancel button and more than two buttons, cancel moves to the last row: for
            // three buttons, i 0 goes to row 2, i 1 to row 0 and i 2 to row 1.
            if (m_cancelIndex == 0 && m_buttons.size() > 2)
                row = i == 0 ? m_buttons.size() - 1 : i - 1;
            m_buttons[i]->setFrame({ m_box.x(), top + 44.0 * row, boxWidth, 44 });
        }
    }
}

void AlertView::draw(Painter& painter)
{
    // Dims the whole overlay behind the box.
    painter.fillRect(bounds(), Color::white(0, 0.4));
    painter.fillRoundedRect(m_box, 7, Color::white(0.97));
    Color line = Color::white(0.78);
    // Separators match layoutSubviews(): for two buttons, one line across the top and one down the
    // middle; otherwise, a line above each row.
    double top = m_box.maxY() - (m_buttons.size() == 2 ? 44 : 44.0 * m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.size() == 2) {
            if (i == 0)
                painter.fillRect({ m_box.x(), top, boxWidth, 0.5 }, line);
            else
                painter.fillRect({ m_box.midX() - 0.25, top, 0.5, 44 }, line);
        } else {
            painter.fillRect({ m_box.x(), top + 44.0 * i, boxWidth, 0.5 }, line);
        }
    }
}

}
