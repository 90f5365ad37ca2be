#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// One message of the support inbox, as the administrator reads it.
class SpaceMessage {
public:
    QString id;
    QString spaceId;
    QString page;
    QString senderName;
    std::optional<QString> senderEmail;
    // The signed-in account that sent it; none for a visitor. The only link to a profile: a
    // typed e-mail proves nothing.
    std::optional<QString> senderId;
    QString content;
    QDateTime createdAt;
    QString status = QStringLiteral("new");
    std::optional<QString> reply;
    std::optional<QDateTime> repliedAt;

    bool isNew() const { return status == u"new"; }

    // Missing columns take their defaults (a missing time: now). Throws std::invalid_argument
    // for a value of the wrong type or a time that does not parse.
    static SpaceMessage fromJson(const QJsonObject& row);
    QJsonObject toJson() const;
    // Malformed rows are left out (and counted in `skipped`), so one bad row never blanks
    // the inbox.
    static QList<SpaceMessage> listFromRows(const QJsonArray& rows, int* skipped = nullptr);
};

} // namespace halvio
