#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>

// The fixture's backend for the session tests: bounded awaiting of tasks, calls with the
// service key (tests only) and confirmed users made through the admin interface.
namespace halvio::test {

inline const QString demoPassword = QStringLiteral("halvio-demo-2026");

// Whether main() built the process's backend client on the fixture's backend.
bool sessionBackendReady();
// Builds the client on the fixture's backend, when one runs (called once by main()).
void setUpSessionBackend();

// Runs the task on the event loop for at most `timeoutMs`; the failure text, if any, in
// `error`. True when it finished without failing.
bool awaitTask(QCoro::Task<> task, QString* error = nullptr, int timeoutMs = 20000);

QJsonValue adminCall(const QByteArray& method, const QString& path, const QJsonValue& body = {});
QString uniqueEmail(const QString& tag);
// A confirmed user with the demo password and a user name of its own; returns its id.
QString createConfirmedUser(const QString& email, const QString& name, const QString& username);
// The code of the latest e-mail link sent to the address, got by opening the link the way a
// browser would (the backend answers with the code of the flow that sent it).
QString codeFromLatestLink(const QString& email);
// Tokens of a password sign-in made outside this installation (another device).
QJsonObject tokensFromElsewhere(const QString& email);

bool signInAs(const QString& email);
void signOutLocally();

} // namespace halvio::test
