#pragma once

class QMenu;
class QWidget;

namespace halvio {

// A menu opened from a button inside a list row. `QMenu::exec()` would run a nested event loop
// inside the button's click; a reload landing meanwhile rebuilds the rows, deletes the button
// (and a menu it owns) under the waiting `exec()`, and the click returns into freed memory. This
// menu is shown without waiting: its choice arrives through `QMenu::triggered`.
class PopupMenu {
public:
    // Owned by `owner` (gone with it), deleted once hidden.
    static QMenu* make(QWidget* owner);
    // Opens under `anchor` and returns at once.
    static void showBelow(QMenu* menu, const QWidget* anchor);
};

} // namespace halvio
