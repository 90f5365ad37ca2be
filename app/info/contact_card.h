#pragma once

#include "app/info/info_card.h"

#include <functional>
#include <utility>

class QBoxLayout;

namespace halvio {

// A tappable card of the contact screens: icon, bold title and the value under it.
class ContactCard : public InfoCard {
    Q_OBJECT
public:
    ContactCard(const QString& objectName, const QString& icon, const QString& title,
                const QString& value, QWidget* parent = nullptr);

    // The telephone and mail cards side by side ("<prefix>_phone_card", "<prefix>_mail_card"),
    // each running its action when tapped; `into` gets the row.
    static std::pair<ContactCard*, ContactCard*> phoneAndMail(const QString& prefix,
                                                              const std::function<void()>& phone,
                                                              const std::function<void()>& mail,
                                                              QBoxLayout* into, QWidget* parent);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace halvio
