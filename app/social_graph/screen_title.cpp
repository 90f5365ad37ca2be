/*
 * Builds a screen's title label, bold at 18 pixels with fixed margins; a given parent owns it, so
 * callers only place it.
 */
#include "app/social_graph/screen_title.h"

#include <QLabel>

namespace halvio {

QLabel* makeScreenTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("screenTitle"));
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    title->setContentsMargins(12, 10, 12, 4);
    return title;
}

} // namespace halvio
