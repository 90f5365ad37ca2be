#include "platform/store/secure_store.h"

#include "platform/store/secure_store_error.h"
#include "platform/store/store_logging.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Runs a keychain job to its end, or gives up after `timeout`. The job is started only once the
// wait is in place, so an immediate finish is not missed.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout) {
    QPointer<QKeychain::Job> guard(job);
    auto finished = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await std::move(finished);
    if (!result.has_value() && guard) {
        // Timed out: let the job clean itself up whenever it ends.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    co_return result.has_value();
}

} // namespace

SecureStore& SecureStore::instance() {
    static SecureStore* store = new SecureStore();
    return *store;
}

QString SecureStore::serviceName() {
    return u"halvio"_s;
}

SecureStore::SecureStore(QObject* parent)
    : QObject(parent) {}

bool SecureStore::sessionBusReachable(const QString& busAddress, const QString& runtimeDir,
                                      bool canAutolaunch) {
    if (!busAddress.trimmed().isEmpty() || canAutolaunch)
        return true;
    if (runtimeDir.isEmpty())
        return false;
    struct stat info {};
    const QByteArray socket = QFile::encodeName(runtimeDir + u"/bus"_s);
    return ::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void SecureStore::checkDesktop() {
    if (m_desktopChecked || m_backend != Backend::Keychain)
        return;
    m_desktopChecked = true;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The bus library starts a session bus of an X display with dbus-launch when it can.
    const bool autolaunch = !qEnvironmentVariable("DISPLAY").isEmpty() &&
                            !QStandardPaths::findExecutable(u"dbus-launch"_s).isEmpty();
    if (!sessionBusReachable(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                             qEnvironmentVariable("XDG_RUNTIME_DIR"), autolaunch))
        switchToFallback(u"no session bus"_s);
#endif
}

void SecureStore::useInMemoryBackend() {
    SecureStore& store = instance();
    store.m_backend = Backend::Memory;
    store.m_memory.clear();
    store.m_file.reset();
    store.m_simulatedError = QKeychain::NoError;
}

void SecureStore::simulateKeychainError(int error) {
    instance().m_simulatedError = error;
}

void SecureStore::keepInFileWithoutKeychain(const EncryptedFileStore& file) {
    instance().m_file = file;
}

void SecureStore::useFileBackend(const EncryptedFileStore& file) {
    SecureStore& store = instance();
    store.m_file = file;
    store.m_backend = Backend::File;
    store.m_memory = file.load();
    store.m_simulatedError = QKeychain::NoError;
}

void SecureStore::switchToFallback(const QString& reason) {
    if (m_backend != Backend::Keychain)
        return;
    if (m_file) {
        m_backend = Backend::File;
        m_memory = m_file->load();
        qCDebug(lcStore).noquote()
            << u"no credential store available (%1); secrets are kept in the encrypted file "
               u"of the application"_s.arg(reason);
        return;
    }
    m_backend = Backend::Memory;
    qCDebug(lcStore).noquote() << u"no credential store available (%1); secrets are kept in "
                                  u"memory for this process only"_s.arg(reason);
}

bool SecureStore::persist() {
    if (m_backend != Backend::File || !m_file)
        return true;
    if (m_file->save(m_memory))
        return true;
    qCDebug(lcStore) << "the encrypted secrets file could not be written";
    return false;
}

// Kept out of the coroutines: a logging statement in a coroutine frame trips a linkage
// warning in unity builds.
void SecureStore::logFailure(const char* action, const QString& key, const QString& errorText) {
    qCDebug(lcStore) << "secure" << action << "failed:" << key << errorText;
}

bool SecureStore::noteKeychainError(int error, const QString& errorText) {
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        switchToFallback(errorText.isEmpty() ? u"keychain error %1"_s.arg(error) : errorText);
        return true;
    default:
        return false;
    }
}

std::optional<SecureRead> SecureStore::readOutcome(const QString& key, int error,
                                                   const QString& errorText, const QString& value) {
    switch (error) {
    case QKeychain::NoError:
        return SecureRead::found(value);
    case QKeychain::EntryNotFound:
        return SecureRead::absent();
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        // No keychain at all: the memory store is the store.
        switchToFallback(errorText.isEmpty() ? u"keychain error %1"_s.arg(error) : errorText);
        return std::nullopt;
    default:
        break;
    }
    // A keychain that failed for good hands over to the encrypted file, which then answers
    // this read too (a saved session must not read as unreadable on every start).
    const bool wasKeychain = m_backend == Backend::Keychain;
    if (noteKeychainError(error, errorText) && wasKeychain && m_backend == Backend::File)
        return std::nullopt;
    // Locked, refused or cancelled: this says nothing about what the keychain holds.
    logFailure("read", key, errorText);
    return SecureRead::failed(errorText.isEmpty() ? u"keychain error %1"_s.arg(error) : errorText);
}

QCoro::Task<SecureRead> SecureStore::readEntry(QString key) {
    checkDesktop();
    if (m_backend == Backend::Keychain) {
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(key);
        const bool done = co_await runJob(job, m_timeout);
        if (!done) {
            switchToFallback(u"no answer from the keychain"_s);
            // Memory knows nothing of what the keychain may hold; the file does.
            if (m_backend != Backend::File)
                co_return SecureRead::failed(u"no answer from the keychain"_s);
        } else {
            const auto error = job->error();
            const QString text = job->errorString();
            const QString value = job->textData();
            job->deleteLater();
            if (auto outcome = readOutcome(key, error, text, value))
                co_return *outcome;
        }
    } else if (m_simulatedError != QKeychain::NoError) {
        if (auto outcome = readOutcome(key, m_simulatedError, u"simulated"_s, {}))
            co_return *outcome;
    }
    const auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        co_return SecureRead::absent();
    co_return SecureRead::found(*it);
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
    const SecureRead entry = co_await readEntry(key);
    if (entry.isError())
        throw SecureStoreError(entry.error);
    if (entry.isAbsent())
        co_return std::nullopt;
    co_return entry.value;
}

QCoro::Task<bool> SecureStore::write(QString key, QString value) {
    checkDesktop();
    if (m_backend == Backend::Keychain) {
        auto* job = new QKeychain::WritePasswordJob(serviceName());
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        const bool done = co_await runJob(job, m_timeout);
        if (!done) {
            switchToFallback(u"no answer from the keychain"_s);
        } else {
            const auto error = job->error();
            const QString text = job->errorString();
            job->deleteLater();
            if (error == QKeychain::NoError)
                co_return true;
            if (!noteKeychainError(error, text)) {
                logFailure("write", key, text);
                co_return false;
            }
        }
    }
    if (m_simulatedError != QKeychain::NoError)
        co_return false;
    const std::optional<QString> before =
        m_memory.contains(key) ? std::optional<QString>(m_memory.value(key)) : std::nullopt;
    m_memory.insert(key, value);
    if (persist())
        co_return true;
    // Not kept: what the store holds stays as it was.
    if (before)
        m_memory.insert(key, *before);
    else
        m_memory.remove(key);
    co_return false;
}

QCoro::Task<bool> SecureStore::remove(QString key) {
    checkDesktop();
    if (m_backend == Backend::Keychain) {
        auto* job = new QKeychain::DeletePasswordJob(serviceName());
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(key);
        const bool done = co_await runJob(job, m_timeout);
        if (!done) {
            switchToFallback(u"no answer from the keychain"_s);
        } else {
            const auto error = job->error();
            const QString text = job->errorString();
            job->deleteLater();
            if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
                co_return true;
            if (!noteKeychainError(error, text)) {
                logFailure("delete", key, text);
                co_return false;
            }
        }
    }
    if (m_simulatedError != QKeychain::NoError && m_simulatedError != QKeychain::EntryNotFound)
        co_return false;
    const auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        co_return true;
    const QString before = *it;
    m_memory.remove(key);
    if (persist())
        co_return true;
    m_memory.insert(key, before);
    co_return false;
}

} // namespace halvio
