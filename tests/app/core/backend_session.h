#pragma once

#include "tests/support/backend_harness.h"

#include <QJsonObject>
#include <QString>

// The core suites' session: the process's backend client on the fixture's backend, and what
// the shared harness has no form of (users with a user name, links sent by e-mail, sign-ins
// made elsewhere).
namespace halvio::test {

// Whether main() built the process's backend client on the fixture's backend.
bool sessionBackendReady();
// Builds the client on the fixture's backend, when one runs (called once by main()).
void setUpSessionBackend();
const BackendHarness& sessionHarness();

// A confirmed user with a display name and, when given, a user name; invalid when that failed.
BackendHarness::User createNamedUser(const QString& tag, const QString& name,
                                     const QString& username = {});
// The code of the latest e-mail link sent to the address, got by opening the link the way a
// browser would (the backend answers with the code of the flow that sent it).
QString codeFromLatestLink(const QString& email);
// Tokens of a password sign-in made outside this installation (another device).
QJsonObject tokensFromElsewhere(const BackendHarness::User& user);

void signOutLocally();

} // namespace halvio::test
