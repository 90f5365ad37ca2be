#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace halvio {

// The platform's protected credential store as SecureStore speaks to it: a password read,
// written or deleted for a service and a key, each job ending with a callback. The part that
// speaks to the keychain library is a module of its own, loaded with the first job, so the
// program starts without that library; without the module every job ends at once with
// NoBackend.
class KeychainSystem {
public:
    // How a job ended.
    enum class Error {
        None,
        // Nothing is saved under the key.
        EntryNotFound,
        // No keychain here at all: none answers, or none is made for this platform.
        NoBackend,
        // The keychain failed in a way of its own (an unlock prompt cancelled among others).
        Other,
        // The keyring is locked, or refused access for another reason.
        AccessDenied,
        // The user refused the unlock.
        AccessDeniedByUser,
        // The entry is there and stays: it could not be deleted.
        CouldNotDeleteEntry,
    };

    struct Outcome {
        Error error = Error::None;
        // The keychain's own words on the error, when it has any (never a secret).
        QString errorText;
        // What a read found.
        QString value;
    };

    using Done = std::function<void(const Outcome&)>;

    // A started job as its caller holds it. Once abandoned or destroyed, its callback never
    // runs, however late the job ends: a caller that gave up may be gone by then.
    class Job {
    public:
        Job() = default;
        explicit Job(std::shared_ptr<Done> done)
            : m_done(std::move(done)) {}
        void abandon() { m_done.reset(); }

    private:
        std::shared_ptr<Done> m_done;
    };

    // What an implementation keeps of a job to end it: it may be copied and outlive the caller.
    class Completion {
    public:
        explicit Completion(const std::shared_ptr<Done>& done)
            : m_done(done) {}
        // Runs the callback once, unless the caller let go of the job.
        void finish(const Outcome& outcome) const {
            const std::shared_ptr<Done> done = m_done.lock();
            if (!done || !*done)
                return;
            // Taken out first: the callback may destroy the job, and with it what holds it.
            const Done call = std::exchange(*done, nullptr);
            call(outcome);
        }

    private:
        std::weak_ptr<Done> m_done;
    };

    virtual ~KeychainSystem() = default;

    // The callback may run before these return (a job that ends at once).
    [[nodiscard]] Job read(const QString& service, const QString& key, Done done) {
        auto shared = std::make_shared<Done>(std::move(done));
        startRead(service, key, Completion(shared));
        return Job(std::move(shared));
    }
    [[nodiscard]] Job write(const QString& service, const QString& key, const QString& value,
                            Done done) {
        auto shared = std::make_shared<Done>(std::move(done));
        startWrite(service, key, value, Completion(shared));
        return Job(std::move(shared));
    }
    [[nodiscard]] Job remove(const QString& service, const QString& key, Done done) {
        auto shared = std::make_shared<Done>(std::move(done));
        startRemove(service, key, Completion(shared));
        return Job(std::move(shared));
    }

    static KeychainSystem& instance();
    // The name of the module's entry, a C function returning a new KeychainSystem*.
    static constexpr const char* kModuleEntry = "halvio_keychain_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();

protected:
    virtual void startRead(const QString& service, const QString& key, Completion done) = 0;
    virtual void startWrite(const QString& service, const QString& key, const QString& value,
                            Completion done) = 0;
    virtual void startRemove(const QString& service, const QString& key, Completion done) = 0;
};

} // namespace halvio
