#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// A modal message with a title, an optional message and one or more buttons, shown above
// everything on the key window (dimming it and taking every touch). Button 0 is the cancel
// button when there is one, then the other buttons in order. Alerts shown while one is up wait
// in a queue and come up in turn. Shown alerts are kept alive by the queue until dismissed.
class AlertView : public View {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    const std::string& message() const { return m_message; }
    void setMessage(std::string);
    long addButtonWithTitle(std::string);
    long numberOfButtons() const { return static_cast<long>(m_buttonTitles.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return m_cancelIndex; }

    std::weak_ptr<AlertViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // Called after the delegate when a button closes the alert.
    void setHandler(std::function<void(AlertView&, long)> handler) { m_handler = std::move(handler); }

    void show();
    void dismissWithClickedButtonIndex(long index, Animated = Animated::Yes);
    bool isVisible() const { return m_presented; }

    // The alert on screen (the head of the queue) and every alert shown and not yet dismissed.
    static std::shared_ptr<AlertView> visibleAlert();
    static const std::vector<std::shared_ptr<AlertView>>& pendingAlerts();
    // Drops every alert without calling anyone (between tests).
    static void removeAll();

    void layoutSubviews() override;
    void draw(Painter&) override;
    void touchesBegan(const Touch&) override { }
    void touchesMoved(const Touch&) override { }
    void touchesEnded(const Touch&) override { }
    void touchesCancelled(const Touch&) override { }

    static constexpr double boxWidth = 270;
    Rect boxFrame() const { return m_box; }

private:
    void present();
    void rebuild();
    static void presentNext();

    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttonTitles;
    long m_cancelIndex { -1 };
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::function<void(AlertView&, long)> m_handler;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    std::vector<std::shared_ptr<Button>> m_buttons;
    Rect m_box;
    bool m_presented { false };
};

}
