#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/render/Forward.h"
#include "kit/ui/Control.h"
#include "kit/ui/Forward.h"

namespace kit {

enum class ButtonType {
    Custom,
    System,
};

// A control with a title, an image and a background image per state (falling back to the
// normal state's). System buttons draw their title in the tint colour and dim it while pressed;
// custom buttons draw it white unless told otherwise. titleLabel() and imageView() are its
// subviews, laid out as one centred group (image left of the title).
class Button : public Control {
public:
    explicit Button(ButtonType = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType = ButtonType::Custom);

    ButtonType buttonType() const { return m_type; }

    void setTitle(const std::string&, ControlState = ControlState::Normal);
    std::string title(ControlState = ControlState::Normal) const;
    std::string currentTitle() const;
    void setTitleColor(const Color&, ControlState = ControlState::Normal);
    Color titleColor(ControlState = ControlState::Normal) const;
    void setImage(std::shared_ptr<Image>, ControlState = ControlState::Normal);
    std::shared_ptr<Image> image(ControlState = ControlState::Normal) const;
    void setBackgroundImage(std::shared_ptr<Image>, ControlState = ControlState::Normal);
    std::shared_ptr<Image> backgroundImage(ControlState = ControlState::Normal) const;
    std::shared_ptr<Image> currentBackgroundImage() const;
    void setFont(const Font&);
    Font font() const;

    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<ImageView> imageView() const { return m_imageView; }

    void setHighlighted(bool) override;
    void setSelected(bool) override;
    void setEnabled(bool) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size) const override;
    void draw(Painter&) override;
    std::string visibleText() const override { return currentTitle(); }

protected:
    void tintColorDidChange() override { updateContent(); }

private:
    template<typename T>
    T lookup(const std::map<ControlState, T>& table, ControlState state) const;
    void updateContent();

    ButtonType m_type;
    std::map<ControlState, std::string> m_titles;
    std::map<ControlState, Color> m_titleColors;
    std::map<ControlState, std::shared_ptr<Image>> m_images;
    std::map<ControlState, std::shared_ptr<Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
};

}
