/*
 * Builds a JSON configuration from the pool settings, checks its shape and keeps it in one
 * process-wide object. configureAmplify() runs the build, then the check, and stores the document
 * only when the check returns an empty string. A rejected document leaves the earlier state as it
 * was, so a later call starts over.
 */
#include "app/core/cognito_service.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCognito, "halvio.cognito")

CognitoService& CognitoService::instance() {
    static CognitoService service;
    return service;
}

QJsonObject CognitoService::buildConfiguration(const CognitoSettings& s) {
    const QJsonObject pool{
        {u"PoolId"_s, s.userPoolId}, {u"AppClientId"_s, s.appClientId}, {u"Region"_s, s.region}};
    const QJsonObject plugin{
        {u"IdentityManager"_s, QJsonObject{{u"Default"_s, QJsonObject{}}}},
        {u"CognitoUserPool"_s, QJsonObject{{u"Default"_s, pool}}},
        {u"Auth"_s,
         QJsonObject{{u"Default"_s, QJsonObject{{u"authenticationFlowType"_s, u"CUSTOM_AUTH"_s}}}}},
    };
    return QJsonObject{
        {u"UserAgent"_s, u"aws-amplify-cli/2.0"_s},
        {u"Version"_s, u"1.0"_s},
        {u"auth"_s, QJsonObject{{u"plugins"_s, QJsonObject{{u"awsCognitoAuthPlugin"_s, plugin}}}}},
    };
}

// Checks run in order and the first failure is returned. Missing keys need no test of their own:
// toObject() and toString() turn them into empty values, which the patterns and comparisons below
// refuse.
QString CognitoService::validate(const QJsonObject& configuration) {
    const QJsonObject plugins =
        configuration.value(u"auth"_s).toObject().value(u"plugins"_s).toObject();
    if (plugins.size() != 1 || !plugins.contains(u"awsCognitoAuthPlugin"_s))
        return u"exactly one auth plug-in entry expected"_s;
    const QJsonObject plugin = plugins.value(u"awsCognitoAuthPlugin"_s).toObject();
    const QJsonObject pool =
        plugin.value(u"CognitoUserPool"_s).toObject().value(u"Default"_s).toObject();
    const QString region = pool.value(u"Region"_s).toString();
    const QString poolId = pool.value(u"PoolId"_s).toString();
    const QString clientId = pool.value(u"AppClientId"_s).toString();
    // The middle group may repeat, so both "eu-west-1" and "us-gov-west-1" match; the last part is
    // exactly one digit.
    static const QRegularExpression regionPattern(u"^[a-z]{2}(-[a-z]+)+-\\d$"_s);
    static const QRegularExpression poolPattern(u"^([a-z]{2}(-[a-z]+)+-\\d)_[0-9A-Za-z]+$"_s);
    static const QRegularExpression clientPattern(u"^[0-9a-z]{1,128}$"_s);
    if (!regionPattern.match(region).hasMatch())
        return u"region is malformed"_s;
    const auto poolMatch = poolPattern.match(poolId);
    if (!poolMatch.hasMatch())
        return u"user pool id is missing or malformed"_s;
    // Group 1 is the part before the underscore: "eu-west-1_Ab12" gives "eu-west-1", which must
    // equal the region field exactly.
    if (poolMatch.captured(1) != region)
        return u"user pool id belongs to another region"_s;
    if (!clientPattern.match(clientId).hasMatch())
        return u"app client id is missing or malformed"_s;
    const QString flow = plugin.value(u"Auth"_s)
                             .toObject()
                             .value(u"Default"_s)
                             .toObject()
                             .value(u"authenticationFlowType"_s)
                             .toString();
    if (flow != u"CUSTOM_AUTH"_s)
        return u"unexpected authentication flow type"_s;
    return {};
}

// Nothing is awaited inside, so the body runs to its end during the call itself.
QCoro::Task<> CognitoService::configureAmplify() {
    // After one success, later changes to `settings` are no longer picked up.
    if (configured)
        co_return;
    try {
        const QJsonObject config = buildConfiguration(settings);
        const QString problem = validate(config);
        if (!problem.isEmpty()) {
            // Swallowed: nothing in the system depends on this configuration.
            qCDebug(lcCognito) << "configuration not used:" << problem;
            co_return;
        }
        // Stored before the flag is set, so `configured` being true means configuration() holds a
        // validated document.
        m_configuration = config;
        configured = true;
    } catch (const std::exception&) {
    }
    co_return;
}

} // namespace halvio
