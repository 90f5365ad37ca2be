#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "app/core/safe_link.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class CharityService;

// One charity item as a card: owner (hidden for an anonymous item), age, type and urgency,
// title, description, first picture, detail chips, interest count, a call button and the
// interest button. Its one write is the interest toggle.
class CharityCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        CharityService* service = nullptr; // required for the toggle
        // Whether the reader has marked this item (read with the list).
        bool interested = false;
        LinkOpenFunction openLink{};
        // After every toggle that answered, with the new item and state.
        std::function<void(const CharityItem&, bool)> afterInterestChange{};
    };

    CharityCard(CharityItem item, Options options, QWidget* parent = nullptr);

    const CharityItem& item() const { return _item; }
    bool isInterested() const { return m_interested; }
    bool isBusy() const { return m_toggle.isRunning(); }
    // A different item object replaces the shown one; the flags stay.
    void setItem(CharityItem item);

    void _toggleInterest();
    // Opens a "tel:" link for the number through the link opener; false when it may not.
    bool _makePhoneCall(const QString& number);

    static QColor _getTypeColor(CharityType type);

Q_SIGNALS:
    void toggled(bool interested);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* _buildUserInfo();
    QWidget* _buildContent();
    QWidget* _buildImage();
    QWidget* _buildDetails();
    QWidget* _buildActions();
    void refreshActions();
    QCoro::Task<> toggleOnce();

    CharityItem _item;
    Options m_options;
    bool m_interested = false;
    SingleFlight<> m_toggle;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_interest = nullptr;
};

} // namespace halvio
