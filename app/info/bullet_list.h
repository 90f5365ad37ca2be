#pragma once

#include <QStringList>
#include <QWidget>

namespace halvio {

// Texts as bulleted rows ("•" and the text wrapping under itself), aligned to the right.
class BulletList : public QWidget {
    Q_OBJECT
public:
    explicit BulletList(const QStringList& items, QWidget* parent = nullptr);

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};

} // namespace halvio
