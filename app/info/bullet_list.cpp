/*
 * Builds one row per text, a bullet label beside a text label, once in the constructor; the widget
 * has no way to change its rows later.
 */
#include "app/info/bullet_list.h"

#include "app/info/info_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

BulletList::BulletList(const QStringList& items, QWidget* parent)
    : QWidget(parent)
    , m_items(items) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (const QString& item : m_items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Top alignment keeps the bullet beside the first line when the text wraps onto several.
        row->addWidget(InfoStyle::label(u"•"_s, 15, true, InfoStyle::primary(), this), 0,
                       Qt::AlignTop);
        row->addWidget(InfoStyle::label(item, 15, false, InfoStyle::primary(), this), 1);
        col->addLayout(row);
    }
}

} // namespace halvio
