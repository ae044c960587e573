#pragma once

#include <memory>
#include <vector>

#include "kit/ui/KeyboardKey.h"
#include "kit/ui/View.h"

namespace kit {

// What the on-screen keyboard shows and types: a page of letters (with shift, which makes the
// next letter a capital) and a page of digits and symbols, switched by "123" / "ABC", with
// delete, "空格" and "换行" (the return key). A tapped key types into the window's first
// responder. It swallows the touches that land between its keys.
class KeyboardView : public View {
public:
    enum class Page {
        Letters,
        Digits,
    };
    static constexpr const char* spaceTitle = "空格";
    static constexpr const char* returnTitle = "换行";
    static constexpr const char* digitsPageTitle = "123";
    static constexpr const char* lettersPageTitle = "ABC";

    explicit KeyboardView(const Rect& frame);

    Page page() const { return m_page; }
    void setPage(Page);
    bool isShifted() const { return m_shifted; }
    void setShifted(bool);
    const std::vector<std::shared_ptr<KeyboardKey>>& keys() const { return m_keys; }

    void layoutSubviews() override;
    void touchesBegan(const Touch&) override { }
    void touchesMoved(const Touch&) override { }
    void touchesEnded(const Touch&) override { }
    void touchesCancelled(const Touch&) override { }

private:
    void buildKeys();
    void addKey(KeyboardKey::Kind, std::string title);
    void keyTapped(KeyboardKey&);
    void updateLetterTitles();

    Page m_page { Page::Letters };
    bool m_shifted { false };
    std::vector<std::shared_ptr<KeyboardKey>> m_keys;
};

}
