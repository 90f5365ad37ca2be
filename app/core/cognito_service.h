#pragma once

#include "app/core/app_config.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

namespace halvio {

// Keeps the embedded client configuration of the Cognito user pool ready. Nothing signs in
// through it; configureAmplify only validates and keeps the configuration once.
class CognitoService {
public:
    // Process-wide: the embedded configuration, no user's state.
    static CognitoService& instance();

    bool configured = false;

    // Validates and keeps the configuration built from the settings; failures are swallowed
    // (and leave `configured` false).
    QCoro::Task<> configureAmplify();

    // The configuration document for a pool: one auth plug-in entry with an empty default
    // identity manager, the default user pool and the flow type "CUSTOM_AUTH".
    static QJsonObject buildConfiguration(const CognitoSettings& settings);
    // Why a configuration cannot be used; empty when it can.
    static QString validate(const QJsonObject& configuration);

    const QJsonObject& configuration() const { return m_configuration; }
    // The pool to configure; the application's settings unless replaced (tests).
    CognitoSettings settings = AppConfig::instance().cognito;

private:
    CognitoService() = default;
    QJsonObject m_configuration;
};

} // namespace halvio
