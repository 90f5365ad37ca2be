/*
 * Declares the multi-factor calls and their result structs. The network calls are coroutines that
 * work through a borrowed AuthClient, while the assurance level is answered at once from the
 * current session.
 */
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace halvio::supabase {

class AuthClient;

// TOTP factors of the signed-in user.
class AuthMfaApi {
public:
    struct EnrollResponse {
        QString id{};
        QString type{};
        QString friendlyName{};
        QString qrCode{}; // data:image/svg+xml;utf-8,<svg…>
        QString secret{};
        QString uri{};
    };
    struct Challenge {
        QString id{};
        QString type{};
        qint64 expiresAt = 0;
    };
    // A verified factor is held twice, in `all` and in the list of its type, if it has one here.
    struct Factors {
        QJsonArray all{};
        QJsonArray totp{};  // verified only
        QJsonArray phone{}; // verified only
    };
    // All fields are empty when nobody is signed in. A nextLevel that differs from currentLevel
    // means a verified factor can still raise the session.
    struct AssuranceLevel {
        QString currentLevel{}; // "aal1", "aal2"
        QString nextLevel{};
        QJsonArray currentAuthenticationMethods{};
    };

    explicit AuthMfaApi(AuthClient& auth);

    QCoro::Task<EnrollResponse> enroll(const QString& friendlyName = {},
                                       const QString& issuer = {});
    QCoro::Task<Challenge> challenge(QString factorId);
    QCoro::Task<> verify(QString factorId, const QString& challengeId, const QString& code);
    QCoro::Task<> challengeAndVerify(QString factorId, QString code);
    QCoro::Task<QString> unenroll(QString factorId);
    QCoro::Task<Factors> listFactors();
    AssuranceLevel getAuthenticatorAssuranceLevel() const;

private:
    // Not owned; the client must outlive this object.
    AuthClient& m_auth;
};

} // namespace halvio::supabase
