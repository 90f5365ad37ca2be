#include "platform/ui/spawn.h"

#include "platform/async/cancelled_error.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSpawn, "halvio.spawn")

namespace {

QCoro::Task<> runGuarded(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const CancelledError&) {
        // The task's owner went first: nothing failed.
    } catch (const std::exception& e) {
        qCDebug(lcSpawn).noquote() << "task" << (what.isEmpty() ? u"(unnamed)"_s : what)
                                   << "failed:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcSpawn).noquote() << "task" << (what.isEmpty() ? u"(unnamed)"_s : what)
                                   << "failed with an unknown exception";
    }
}

} // namespace

void spawn(QCoro::Task<> task, QString what) {
    // The wrapper runs eagerly; dropping its handle lets it finish on its own.
    [[maybe_unused]] auto running = runGuarded(std::move(task), std::move(what));
}

} // namespace halvio
