/*
 * Reads, writes and removes secrets through one of three back ends: the platform keychain, an
 * encrypted file or plain memory. The store starts on the keychain and moves one way to a fallback
 * when the desktop has no session bus, a job times out or the keychain reports that it is
 * unusable. Both fallbacks work on the m_memory map, and persist() copies that map to the file
 * when the file is the back end. The operations are coroutines, so the store may be destroyed
 * while one waits, and each checks for that before touching members again.
 */
#include "platform/store/secure_store.h"

#include "platform/async/one_shot.h"
#include "platform/store/secure_store_error.h"
#include "platform/store/store_logging.h"

#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
namespace secure_store {

using Outcome = KeychainSystem::Outcome;
using StartJob = std::function<KeychainSystem::Job(KeychainSystem::Done)>;

// Runs a keychain job to its end (its outcome), or gives up after `timeout` (nullopt).
QCoro::Task<std::optional<Outcome>> runJob(StartJob start, std::chrono::milliseconds timeout) {
    // Both callbacks capture a copy of this one-shot and resolve the same wait, so either the
    // job's outcome or the timeout wakes the coroutine.
    const OneShot<std::optional<Outcome>> ended;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [ended] { ended.resolve(std::nullopt); });
    KeychainSystem::Job job = start([ended](const Outcome& outcome) { ended.resolve(outcome); });
    // The timer is armed after the job has been started, so the time spent inside start() does not
    // count towards the timeout.
    timer.start(timeout);
    std::optional<Outcome> outcome = co_await ended;
    // Given up: the store has moved on, so what the job says later must not be heard.
    if (!outcome)
        job.abandon();
    co_return outcome;
}

// Gives logs and errors something to show when the keychain supplies no text: an error whose
// number is 3 becomes "keychain error 3".
QString describe(KeychainSystem::Error error, const QString& errorText) {
    return errorText.isEmpty() ? u"keychain error %1"_s.arg(int(error)) : errorText;
}

} // namespace secure_store
} // namespace

SecureStore& SecureStore::instance() {
    // Allocated once and not deleted, so the store outlives static destruction at exit, when other
    // objects may still refer to it.
    static SecureStore* store = new SecureStore(Options{});
    return *store;
}

QString SecureStore::serviceName() {
    return u"halvio"_s;
}

SecureStore::SecureStore(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options) {}

KeychainSystem& SecureStore::keychain() const {
    return m_options.keychain ? *m_options.keychain : KeychainSystem::instance();
}

// Takes the environment as arguments, so it can be tried with chosen values. A non-blank address
// or a possible autolaunch is accepted without a connection attempt. Otherwise, with the runtime
// folder /run/user/1000, the path /run/user/1000/bus must exist.
bool SecureStore::sessionBusReachable(const QString& busAddress, const QString& runtimeDir,
                                      bool canAutolaunch) {
    if (!busAddress.trimmed().isEmpty() || canAutolaunch)
        return true;
    if (runtimeDir.isEmpty())
        return false;
    struct stat info {};
    const QByteArray socket = QFile::encodeName(runtimeDir + u"/bus"_s);
    // Existence alone is not enough: an ordinary file or folder named "bus" does not count as a
    // bus.
    return ::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void SecureStore::checkDesktop() {
    // Skipped when a back end was already chosen or a keychain was passed in, because such a
    // keychain does not depend on the desktop. The flag limits the environment lookup and the
    // search for dbus-launch to the first operation.
    if (m_desktopChecked || m_backend != Backend::Keychain || m_options.keychain)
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
    store.m_simulatedError = KeychainSystem::Error::None;
}

void SecureStore::simulateKeychainError(KeychainSystem::Error error) {
    instance().m_simulatedError = error;
}

void SecureStore::keepInFileWithoutKeychain(const EncryptedFileStore& file) {
    instance().m_file = file;
}

void SecureStore::useFileBackend(const EncryptedFileStore& file) {
    SecureStore& store = instance();
    store.m_file = file;
    store.m_backend = Backend::File;
    // The whole file is loaded into the map, and later reads are answered from there. Only changes
    // go back to disk.
    store.m_memory = file.load();
    store.m_simulatedError = KeychainSystem::Error::None;
}

void SecureStore::switchToFallback(const QString& reason) {
    // The first reason wins: later calls find another back end and do nothing. Nothing here
    // returns to the keychain, and entries it holds are not copied over, so a fallback knows just
    // what its file held or what is written from now on.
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

// True means there is nothing left to store: the memory back end has no file to update. For the
// file back end the complete map is saved after each change, not the single entry.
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

// Sorts failures into two groups. NoBackend and Other mean the keychain is of no use, so the store
// moves to its fallback. The rest, such as a refused unlock, concern this job alone and leave the
// keychain in charge.
bool SecureStore::noteKeychainError(KeychainSystem::Error error, const QString& errorText) {
    switch (error) {
    case KeychainSystem::Error::NoBackend:
    case KeychainSystem::Error::Other:
        switchToFallback(secure_store::describe(error, errorText));
        return true;
    default:
        return false;
    }
}

std::optional<SecureRead> SecureStore::readOutcome(const QString& key, KeychainSystem::Error error,
                                                   const QString& errorText, const QString& value) {
    switch (error) {
    case KeychainSystem::Error::None:
        return SecureRead::found(value);
    case KeychainSystem::Error::EntryNotFound:
        return SecureRead::absent();
    case KeychainSystem::Error::NoBackend:
        // No keychain at all: the memory store is the store.
        switchToFallback(secure_store::describe(error, errorText));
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
    return SecureRead::failed(secure_store::describe(error, errorText));
}

// Tries the keychain first and drops through to the map lookup at the end when a fallback is to
// answer. The key is taken by value, because a coroutine can outlive its caller's arguments.
QCoro::Task<SecureRead> SecureStore::readEntry(QString key) {
    checkDesktop();
    if (m_backend == Backend::Keychain) {
        QPointer<SecureStore> self(this);
        KeychainSystem& system = keychain();
        secure_store::StartJob start = [&system, key](KeychainSystem::Done done) {
            return system.read(serviceName(), key, std::move(done));
        };
        const std::optional<secure_store::Outcome> job =
            co_await secure_store::runJob(std::move(start), m_options.timeout);
        if (!self)
            co_return SecureRead::failed(u"the store is gone"_s);
        if (!job) {
            switchToFallback(u"no answer from the keychain"_s);
            // Memory knows nothing of what the keychain may hold; the file does.
            if (m_backend != Backend::File)
                co_return SecureRead::failed(u"no answer from the keychain"_s);
        } else if (auto outcome = readOutcome(key, job->error, job->errorText, job->value)) {
            co_return *outcome;
        }
    } else if (m_simulatedError != KeychainSystem::Error::None) {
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
        QPointer<SecureStore> self(this);
        KeychainSystem& system = keychain();
        secure_store::StartJob start = [&system, key, value](KeychainSystem::Done done) {
            return system.write(serviceName(), key, value, std::move(done));
        };
        const std::optional<secure_store::Outcome> job =
            co_await secure_store::runJob(std::move(start), m_options.timeout);
        if (!self)
            co_return false;
        // A timeout or an unusable keychain does not fail the write: the store has switched by
        // now, and the code below keeps the value in the fallback. A locked or refusing keychain
        // returns false instead, so the secret does not end up in a second place.
        if (!job) {
            switchToFallback(u"no answer from the keychain"_s);
        } else {
            if (job->error == KeychainSystem::Error::None)
                co_return true;
            if (!noteKeychainError(job->error, job->errorText)) {
                logFailure("write", key, job->errorText);
                co_return false;
            }
        }
    }
    if (m_simulatedError != KeychainSystem::Error::None)
        co_return false;
    // The old value is kept for undoing the change. If the file cannot be saved, the map must not
    // answer with a secret that would be gone after a restart.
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
        QPointer<SecureStore> self(this);
        KeychainSystem& system = keychain();
        secure_store::StartJob start = [&system, key](KeychainSystem::Done done) {
            return system.remove(serviceName(), key, std::move(done));
        };
        const std::optional<secure_store::Outcome> job =
            co_await secure_store::runJob(std::move(start), m_options.timeout);
        if (!self)
            co_return false;
        if (!job) {
            switchToFallback(u"no answer from the keychain"_s);
        } else {
            // The goal is that the key is gone, so a keychain that never had it counts as success.
            if (job->error == KeychainSystem::Error::None ||
                job->error == KeychainSystem::Error::EntryNotFound)
                co_return true;
            if (!noteKeychainError(job->error, job->errorText)) {
                logFailure("delete", key, job->errorText);
                co_return false;
            }
        }
    }
    // A simulated EntryNotFound is let through for the same reason: removal then goes on with the
    // map.
    if (m_simulatedError != KeychainSystem::Error::None &&
        m_simulatedError != KeychainSystem::Error::EntryNotFound)
        co_return false;
    const auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        co_return true;
    // Copied before the removal, which invalidates the iterator. The copy is put back when the
    // file cannot be saved, so map and file still agree.
    const QString before = *it;
    m_memory.remove(key);
    if (persist())
        co_return true;
    m_memory.insert(key, before);
    co_return false;
}

} // namespace halvio
