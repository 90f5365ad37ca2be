#include "platform/keychain_system/qt_keychain_system.h"

#include <qt6keychain/keychain.h>

namespace halvio {

namespace {
namespace qt_keychain_system {

KeychainSystem::Error errorOf(QKeychain::Error error) {
    using E = KeychainSystem::Error;
    switch (error) {
    case QKeychain::NoError:
        return E::None;
    case QKeychain::EntryNotFound:
        return E::EntryNotFound;
    case QKeychain::CouldNotDeleteEntry:
        return E::CouldNotDeleteEntry;
    case QKeychain::AccessDeniedByUser:
        return E::AccessDeniedByUser;
    case QKeychain::AccessDenied:
        return E::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return E::NoBackend;
    case QKeychain::OtherError:
        return E::Other;
    }
    // A code of a newer library: taken as a refusal, which leaves the store as it is.
    return E::AccessDenied;
}

// Starts `job`, which deletes itself once it has ended, however late that is; the completion
// then finds out by itself whether its caller still waits.
void run(QKeychain::Job* job, const QString& key, const KeychainSystem::Completion& done) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job* finished) {
        KeychainSystem::Outcome outcome{errorOf(finished->error()), finished->errorString(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            outcome.value = read->textData();
        done.finish(outcome);
    });
    job->start();
}

} // namespace qt_keychain_system
} // namespace

void QtKeychainSystem::startRead(const QString& service, const QString& key, Completion done) {
    qt_keychain_system::run(new QKeychain::ReadPasswordJob(service), key, done);
}

void QtKeychainSystem::startWrite(const QString& service, const QString& key, const QString& value,
                                  Completion done) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setTextData(value);
    qt_keychain_system::run(job, key, done);
}

void QtKeychainSystem::startRemove(const QString& service, const QString& key, Completion done) {
    qt_keychain_system::run(new QKeychain::DeletePasswordJob(service), key, done);
}

} // namespace halvio

extern "C" Q_DECL_EXPORT halvio::KeychainSystem* halvio_keychain_system() {
    return new halvio::QtKeychainSystem;
}
