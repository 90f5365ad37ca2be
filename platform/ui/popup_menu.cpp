#include "platform/ui/popup_menu.h"

#include <QMenu>
#include <QWidget>

namespace halvio {

QMenu* PopupMenu::make(QWidget* owner) {
    auto* menu = new QMenu(owner);
    // Later, not at once: the chosen action is handed out after the menu hides.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

void PopupMenu::showBelow(QMenu* menu, const QWidget* anchor) {
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

} // namespace halvio
