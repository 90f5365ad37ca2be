#pragma once

#include "app/info/info_card.h"

namespace halvio {

// A tappable card of the contact screens: icon, bold title and the value under it.
class ContactCard : public InfoCard {
    Q_OBJECT
public:
    ContactCard(const QString& objectName, const QString& icon, const QString& title,
                const QString& value, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace halvio
