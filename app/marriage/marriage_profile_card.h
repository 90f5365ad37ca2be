#pragma once

#include "app/marriage/marriage_profile.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>
#include <memory>

class QPushButton;

namespace halvio {

class MarriageService;

// One profile in the marriage list: who the person is as far as the profile's flags allow
// (the card never reveals, whatever the viewer's requests), a details button, and for other
// users' profiles a contact request sent on the spot.
class MarriageProfileCard : public QFrame {
    Q_OBJECT
public:
    MarriageProfileCard(const MarriageProfile& profile, std::function<void()> onTap,
                        bool showContactButton, const MarriageService& service,
                        QWidget* parent = nullptr);
    ~MarriageProfileCard() override;

    const MarriageProfile& profile() const { return m_profile; }
    QCoro::Task<> _sendContactRequest();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MarriageProfile m_profile;
    QColor m_tint;
    QColor m_edge;
    std::function<void()> m_onTap;
    std::unique_ptr<MarriageService> m_service;
};

} // namespace halvio
