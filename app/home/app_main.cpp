#include "app/home/app_main.h"

#include "app/core/app_notifiers.h"
#include "app/core/core_logging.h"

#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/cognito_service.h"
#include "app/core/error_utils.h"
#include "app/core/interface_preferences.h"
#include "app/core/push_service.h"
#include "app/core/supabase_service.h"
#include "app/home/my_app.h"
#include "app/offline/simple_offline_service.h"
#include "app/social_graph/social_graph_slots.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Quits after the first painted frame of the root widget and prints the time it took
// (HALVIO_EXIT_AFTER_FIRST_FRAME=1, used by the start-up benchmark).
class FirstFrameProbe : public QObject {
public:
    FirstFrameProbe(QElapsedTimer clock, QObject* parent)
        : QObject(parent)
        , _clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_done) {
            _done = true;
            // After this paint has finished.
            QTimer::singleShot(0, this, [this] {
                std::printf("first-frame-ms %lld\n", static_cast<long long>(_clock.elapsed()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer _clock;
    bool _done = false;
};

QCoro::Task<> startUp(QPointer<QMainWindow> window, QElapsedTimer clock) {
    // The box store and its box "cache"; later users expect it open.
    Box& cache = Box::open(u"cache"_s);
    PreferenceStore& preferences = PreferenceStore::instance();

    InterfacePreferences::apply(
        InterfacePreferences::read(preferences, [&cache] { return cache.get(u"theme_mode"_s); }));

    try {
        co_await SupabaseService::initializeClient(AppConfig::instance().backend);
        // The facade listens to authentication changes from here on; every sign-in saves the
        // account.
        AccountsApi::instance();
    } catch (...) {
        // A client exists in any case; a stored session that failed leaves the user signed out.
    }

    try {
        co_await SimpleOfflineService::instance().initialize();
    } catch (const std::exception& e) {
        qCDebug(lcStartup) << "offline service start-up failed:" << ErrorUtils::errorText(e);
    }

    try {
        co_await PushService::init();
    } catch (...) {
    }

    try {
        co_await CognitoService::instance().configureAmplify();
    } catch (const std::exception& e) {
        qCDebug(lcStartup) << "Cognito configuration failed:" << ErrorUtils::errorText(e);
    }

    if (!window)
        co_return;
    auto* root = new MyApp();
    if (qEnvironmentVariableIntValue("HALVIO_EXIT_AFTER_FIRST_FRAME") == 1)
        root->installEventFilter(new FirstFrameProbe(clock, root));
    window->setCentralWidget(root);
}

} // namespace

int appMain(QApplication& app, const QStringList& args) {
    Q_UNUSED(args); // the entry takes no arguments
    QElapsedTimer clock;
    clock.start();
    QApplication::setLayoutDirection(Qt::RightToLeft);

    QMainWindow window;
    window.setWindowTitle(u"هالفيو"_s);
    window.setGeometry(10, 10, 1280, 720);
    window.show();

    spawn(startUp(&window, clock), u"start-up"_s);
    const int code = app.exec();
    Box::closeAll();
    return code;
}

} // namespace halvio
