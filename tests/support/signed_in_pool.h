#pragma once

#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QString>

#include <deque>
#include <memory>

namespace halvio::test {

// Signed-in users made a batch at a time: the server hashes and checks the passwords of a
// batch side by side instead of one after the other, which is most of what a user costs. Each
// user goes to one caller only, so tests still work in users of their own.
//
//     SignedInPool users{harness, u"notify"_s};
//     auto sender = users.take();
//     QVERIFY2(sender->ok(), qPrintable(sender->error()));
class SignedInPool {
public:
    SignedInPool(const BackendHarness& harness, QString tag, int batch = 4);
    ~SignedInPool();
    SignedInPool(const SignedInPool&) = delete;
    SignedInPool& operator=(const SignedInPool&) = delete;

    // A client signed in as a user no one else was given; !ok() with the reason when the
    // user or its sign-in failed.
    std::unique_ptr<SignedInClient> take();

private:
    void refill();

    const BackendHarness& m_harness;
    QString m_tag;
    int m_batch;
    std::deque<std::unique_ptr<SignedInClient>> m_ready;
};

} // namespace halvio::test
