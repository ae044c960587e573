#include "kit/ui/KeyboardView.h"

#include "kit/render/Painter.h"

namespace kit {

void KeyboardView::draw(Painter& painter)
{
    static constexpr int keysPerRow[] = { 10, 9, 7 };
    static constexpr const char* rows[] = { "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM" };
    Rect b = bounds();
    double rowHeight = b.height() / 4;
    double keyWidth = b.width() / 10;
    Color cap = Color::white();
    Color ink = Color::black();
    for (int row = 0; row < 3; ++row) {
        int n = keysPerRow[row];
        double inset = (b.width() - n * keyWidth) / 2;
        for (int i = 0; i < n; ++i) {
            Rect key { inset + i * keyWidth + 3, row * rowHeight + 6, keyWidth - 6, rowHeight - 12 };
            painter.fillRoundedRect(key, 5, cap);
            char text[2] = { rows[row][i], 0 };
            painter.drawText(text, { key.x(), key.y() + (key.height() - 22) / 2, key.width(), 24 }, Font::systemFont(18), ink, TextAlignment::Center, 1);
        }
    }
    Rect space { b.width() / 4, 3 * rowHeight + 6, b.width() / 2, rowHeight - 12 };
    painter.fillRoundedRect(space, 5, cap);
    painter.drawText("space", { space.x(), space.y() + (space.height() - 18) / 2, space.width(), 20 }, Font::systemFont(14), ink, TextAlignment::Center, 1);
    Rect ret { b.width() * 0.77, 3 * rowHeight + 6, b.width() * 0.21, rowHeight - 12 };
    painter.fillRoundedRect(ret, 5, Color::rgb255(171, 178, 190));
    painter.drawText("return", { ret.x(), ret.y() + (ret.height() - 18) / 2, ret.width(), 20 }, Font::systemFont(14), ink, TextAlignment::Center, 1);
}

}
