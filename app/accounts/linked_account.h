#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// A saved account as the switcher shows it. Its session tokens stay in the protected store
// and are never part of this model.
class LinkedAccount {
public:
    QString id;
    QString name;
    QString email;
    QString avatarUrl;
    QString provider;
    qint64 lastActiveMs = 0; // epoch milliseconds of the last save
    // The backend refused the saved session: only a sign-in with the password brings it back.
    bool sessionExpired = false;

    // The stored record's key for sessionExpired.
    static const QString sessionExpiredKey;

    // None for a record without an id; tokens in the map are ignored.
    static std::optional<LinkedAccount> fromMap(const QJsonObject& record);
    // {"id", "name", "email", "avatar_url", "provider", "last_active"} and the expiry mark when
    // set: never a token.
    QJsonObject toMap() const;

    bool operator==(const LinkedAccount&) const = default;
};

} // namespace halvio
