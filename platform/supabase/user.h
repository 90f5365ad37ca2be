#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace halvio::supabase {

// A user of the auth service. Known fields are typed; `toMap()` gives back every key the
// server sent, so a stored session keeps what this client does not model.
class User {
public:
    QString id;
    QString aud;
    QString role;
    QString email;
    QString phone;
    QString emailConfirmedAt;
    QString phoneConfirmedAt;
    QString confirmedAt;
    QString confirmationSentAt;
    QString recoverySentAt;
    QString emailChangeSentAt;
    QString newEmail;
    QString lastSignInAt;
    QString createdAt;
    QString updatedAt;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    QJsonArray identities;
    QJsonArray factors;
    bool isAnonymous = false;

    bool isValid() const { return !id.isEmpty(); }

    static User fromMap(const QJsonObject& map);
    QJsonObject toMap() const;

private:
    QJsonObject m_raw;
};

} // namespace halvio::supabase
