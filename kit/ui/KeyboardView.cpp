/*
 * Shows the on-screen keyboard. buildKeys creates the keys in a fixed order: three character rows,
 * with shift before the third letter row and delete after the third row, then page, space and
 * return. layoutSubviews hands out frames by index in that same order, so the two must stay in
 * step. Shift changes the letter titles. Taps send text, backspace or return to the window.
 */
#include "kit/ui/KeyboardView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "kit/ui/Window.h"

namespace kit {

namespace {

using Kind = KeyboardKey::Kind;

// The character keys of each row, one key a character.
constexpr std::string_view letterRows[] = { "qwertyuiop", "asdfghjkl", "zxcvbnm" };
// The digit rows hold 10, 10 and 7 keys. The letter rows hold 10, 9 and 7.
constexpr std::string_view digitRows[] = { "1234567890", "-/:;()$&@\"", ".,?!'#%" };

constexpr double keyGap = 6;
constexpr double rowInset = 6;

}

KeyboardView::KeyboardView(const Rect& frame)
    : View(frame)
{
    buildKeys();
}

void KeyboardView::setPage(Page page)
{
    if (page == m_page)
        return;
    m_page = page;
    // Switching page always clears shift.
    m_shifted = false;
    buildKeys();
}

void KeyboardView::setShifted(bool shifted)
{
    if (shifted == m_shifted)
        return;
    m_shifted = shifted;
    updateLetterTitles();
}

void KeyboardView::addKey(Kind kind, std::string title)
{
    auto key = make<KeyboardKey>(kind, std::move(title));
    // The handler captures a raw this. The key is a subview of this view and is removed from it
    // before m_keys drops it.
    key->addTarget(ControlEvent::TouchUpInside, [this](Control& sender) { keyTapped(static_cast<KeyboardKey&>(sender)); });
    addSubview(key);
    m_keys.push_back(key);
}

void KeyboardView::buildKeys()
{
    // Old keys are detached before the list is rebuilt.
    for (auto& key : m_keys)
        key->removeFromSuperview();
    m_keys.clear();
    const auto& rows = m_page == Page::Letters ? letterRows : digitRows;
    for (size_t row = 0; row < 3; ++row) {
        // The digits page has no shift key, so its third row is the seven symbols followed by
        // delete.
        if (row == 2 && m_page == Page::Letters)
            addKey(Kind::Shift, KeyboardKey::shiftTitle);
        for (char c : rows[row])
            addKey(Kind::Character, std::string(1, c));
        if (row == 2)
            addKey(Kind::Delete, KeyboardKey::deleteTitle);
    }
    addKey(Kind::Page, m_page == Page::Letters ? digitsPageTitle : lettersPageTitle);
    addKey(Kind::Space, spaceTitle);
    addKey(Kind::Return, returnTitle);
    updateLetterTitles();
    setNeedsLayout();
}

void KeyboardView::updateLetterTitles()
{
    for (auto& key : m_keys) {
        // The shift key's lit state follows m_shifted. Titles change only for character keys on
        // the letters page.
        if (key->kind() == Kind::Shift)
            key->setLit(m_shifted);
        if (key->kind() != Kind::Character || m_page != Page::Letters)
            continue;
        std::string title = key->title();
        for (char& c : title)
            c = static_cast<char>(m_shifted ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
        key->setTitle(title);
    }
}

void KeyboardView::layoutSubviews()
{
    Rect b = bounds();
    // There are four rows of equal height, and one unit is a tenth of the width.
    double rowHeight = b.height() / 4;
    double unit = b.width() / 10;
    double keyHeight = rowHeight - 2 * rowInset;
    size_t next = 0;
    auto place = [&](double x, double y, double width) {
        // Slots beyond the number of keys are skipped.
        if (next < m_keys.size())
            m_keys[next++]->setFrame({ x + keyGap / 2, y + rowInset, width - keyGap, keyHeight });
    };
    const auto& rows = m_page == Page::Letters ? letterRows : digitRows;
    for (size_t row = 0; row < 3; ++row) {
        double y = static_cast<double>(row) * rowHeight;
        double count = static_cast<double>(rows[row].size());
        // Each row is centred. For a width of 375 the unit is 37.5. The third letter row spans
        // 262.5, so left is 56.25 and endWidth is min(48.75, 56.25) = 48.75.
        double left = (b.width() - count * unit) / 2;
        // Shift and delete fill the ends of the third row.
        double endWidth = std::min(1.3 * unit, left);
        if (row == 2 && m_page == Page::Letters)
            place(0, y, endWidth);
        for (size_t i = 0; i < rows[row].size(); ++i)
            place(left + static_cast<double>(i) * unit, y, unit);
        if (row == 2)
            place(b.width() - endWidth, y, endWidth);
    }
    double y = 3 * rowHeight;
    // The bottom row gives a quarter of the width to page, a half to space and a quarter to
    // return.
    place(0, y, b.width() / 4);
    place(b.width() / 4, y, b.width() / 2);
    place(b.width() * 3 / 4, y, b.width() / 4);
}

void KeyboardView::keyTapped(KeyboardKey& key)
{
    // A page switch replaces the keys, the tapped one included.
    auto keep = key.shared_from_this();
    // Both the key and the keyboard are held, since buildKeys may drop the last references while
    // this handler runs.
    auto keepSelf = shared_from_this();
    Window* target = window();
    switch (key.kind()) {
    case Kind::Character: {
        std::string text = key.title();
        // Shift applies to one character only. The title is read before unshifting, so the typed
        // letter is still a capital.
        if (m_shifted)
            setShifted(false);
        // With no window a tap can still change shift but types nothing.
        if (target)
            target->sendText(text);
        break;
    }
    case Kind::Shift:
        setShifted(!m_shifted);
        break;
    case Kind::Delete:
        if (target)
            target->sendBackspace();
        break;
    case Kind::Page:
        setPage(m_page == Page::Letters ? Page::Digits : Page::Letters);
        break;
    case Kind::Space:
        if (target)
            target->sendText(" ");
        break;
    case Kind::Return:
        if (target)
            target->sendReturn();
        break;
    }
}

}
