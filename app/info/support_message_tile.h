#pragma once

#include "app/settings/messages_service.h"
#include "app/settings/space_message.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace halvio {

// One row of the support inbox: avatar, shown name, time, a two-line preview, the typed
// name and e-mail marked as not verified, and a red dot while it is unread. All texts are
// plain: nothing a sender typed is read as markup.
class SupportMessageTile : public QWidget {
    Q_OBJECT
public:
    SupportMessageTile(const SpaceMessage& message,
                       const std::optional<MessagesService::SenderProfile>& profile,
                       const QDateTime& now, QWidget* parent = nullptr);

    QString shownName() const { return m_shownName; }
    bool unread() const { return m_unread; }

Q_SIGNALS:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shownName;
    bool m_unread;
};

} // namespace halvio
