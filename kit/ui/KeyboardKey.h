#pragma once

#include <string>

#include "kit/ui/Control.h"

namespace kit {

// One key of the on-screen keyboard: a rounded cap showing its title (delete and shift show
// their symbols as drawings). The title is what a person reads on the key, so a script finds the
// key by it. Built and owned by KeyboardView.
class KeyboardKey : public Control {
public:
    enum class Kind {
        Character,
        Shift,
        Delete,
        Page,
        Space,
        Return,
    };
    static constexpr const char* shiftTitle = "⇧";
    static constexpr const char* deleteTitle = "⌫";

    KeyboardKey(Kind, std::string title);

    Kind kind() const { return m_kind; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    // Shift keeps its cap lit while the next letter is a capital.
    bool isLit() const { return m_lit; }
    void setLit(bool);

    std::string visibleText() const override { return m_title; }
    void draw(Painter&) override;

private:
    Kind m_kind;
    std::string m_title;
    bool m_lit { false };
};

}
