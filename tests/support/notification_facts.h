#pragma once

#include <QString>

namespace halvio::test {

class BackendHarness;

// Makes, with the service key, what a notification of `type` from `sender` to `receiver` tells
// of (a like of the receiver's post, a chat of both, a new product of a sender the receiver
// follows, ...) and returns the reference such a row names; empty when it could not be made.
// The backend stores a user's row only when its fact is there.
QString makeNotificationFact(const BackendHarness& harness, const QString& type,
                             const QString& sender, const QString& receiver);

} // namespace halvio::test
