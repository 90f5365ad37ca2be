#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"
#include "app/real_estate/real_estate_service.h"

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvio {

// The owner's page of one listing: summary and status, in-app messages and contact numbers,
// visibility, edit, share, statistics, the chats with interested users, and delete. Closes
// with true after the listing was deleted.
class PropertySettingsPage : public QWidget {
    Q_OBJECT
public:
    PropertySettingsPage(RealEstateContext context, RealEstateProperty listing,
                         QWidget* parent = nullptr);

    const RealEstateProperty& property() const { return _property; }
    bool isBusy() const { return m_write.isRunning(); }
    const QList<OwnerPropertyChat>& chats() const { return _chats; }

    QCoro::Task<> _refreshProperty();
    QCoro::Task<PropertyStats> _fetchPropertyStats();
    QCoro::Task<> _showStatistics();
    QCoro::Task<> _toggleVisibility(bool visible);
    QCoro::Task<> _updateAllowMessages(bool allow);
    // `which`: "phone" or "whatsapp"; an emptied entry clears the number.
    QCoro::Task<> _editContactInfo(QString which);
    QCoro::Task<> _saveContact(QString which, QString entry);
    QCoro::Task<> _editProperty();
    void _shareProperty();
    QCoro::Task<> _deleteProperty();
    QCoro::Task<> _loadChats();
    void openChat(const OwnerPropertyChat& chat);

Q_SIGNALS:
    void refreshed();
    void chatsShown();

private:
    void render();
    // One write at a time; the switches are off while it runs.
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> work);
    QCoro::Task<> writeColumns(QJsonObject columns, QString success);
    QCoro::Task<> deleteNow();
    QWidget* card(const QString& title, const QString& icon, QVBoxLayout** body);

    RealEstateContext m_context;
    RealEstateProperty _property;
    SingleFlight<> m_write;
    QList<OwnerPropertyChat> _chats;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_inner = nullptr;
};

} // namespace halvio
