#pragma once

// Rows of the notifications table written as the backend writes them (any sender, kind and
// time), for the suites of this folder.

#include "tests/support/backend_harness.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace halvio::test {

inline QString freshRef() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// `seconds` before now, in UTC.
inline QString secondsAgo(qint64 seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
}

// The id of the row stored; no sender when `sender` is empty, no data when `data` is empty.
inline QString putNotification(const BackendHarness& harness, const QString& receiver,
                               const QString& sender, const QString& type, const QJsonValue& ref,
                               const QString& createdAt, const QJsonObject& data = {},
                               bool read = false) {
    QJsonObject r{{QStringLiteral("receiver_id"), receiver},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("ref_id"), ref},
                  {QStringLiteral("created_at"), createdAt},
                  {QStringLiteral("read"), read}};
    if (!sender.isEmpty())
        r.insert(QStringLiteral("sender_id"), sender);
    if (!data.isEmpty())
        r.insert(QStringLiteral("data"), data);
    const QJsonValue answer =
        harness.adminRest("POST", QStringLiteral("/rest/v1/notifications"), r);
    return answer.toArray().first().toObject().value(QStringLiteral("id")).toString();
}

} // namespace halvio::test
