#include "app/home/app_main.h"

#include "app/core/app_notifiers.h"
#include "app/core/core_logging.h"

#include "app/accounts/auth_brand_header.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/cognito_service.h"
#include "app/core/error_utils.h"
#include "app/core/interface_preferences.h"
#include "app/core/push_service.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/home/my_app.h"
#include "app/offline/connectivity_banner.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/simple_offline_service.h"
#include "app/social_graph/social_graph_slots.h"
#include "platform/async/side_thread.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/first_paint_watcher.h"
#include "platform/ui/font_configuration.h"
#include "platform/ui/font_match_cache.h"
#include "platform/ui/font_question_cache.h"
#include "platform/ui/icons.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Start-up phases on stderr (HALVIO_STARTUP_STAMPS=1, read by the start-up benchmark).
void startupStamp(const QElapsedTimer& clock, const char* phase) {
    static const bool on = qEnvironmentVariableIntValue("HALVIO_STARTUP_STAMPS") == 1;
    if (on)
        std::fprintf(stderr, "halvio-startup-stamp %s %lld\n", phase,
                     static_cast<long long>(clock.nsecsElapsed() / 1000));
}

double processorMs(const rusage& usage) {
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Quits once the first page is painted and prints the time it took
// (HALVIO_EXIT_AFTER_FIRST_FRAME=1, used by the start-up benchmark). The page is the routed
// login page ("login_page") or, with a saved session, the home shell ("home_page"): an empty
// window or the root alone does not count.
class FirstFrameProbe : public QObject {
public:
    FirstFrameProbe(QElapsedTimer clock, QObject* parent)
        : QObject(parent)
        , _clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || _done || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        // A page covered by opaque children gets no paint of its own: a paint inside it counts.
        QString page;
        for (auto* w = static_cast<QWidget*>(watched); w && page.isEmpty(); w = w->parentWidget())
            if (w->objectName() == u"login_page"_s || w->objectName() == u"home_page"_s)
                page = w->objectName();
        if (!page.isEmpty()) {
            _done = true;
            _page = page;
            startupStamp(_clock, "first-paint");
            // After this paint has finished.
            QTimer::singleShot(0, this, [this] {
                const long long ms = _clock.elapsed();
                // The processor time of every thread until now, before the line that stops the
                // benchmark's clock: what the start-up took, without the quitting after it.
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("halvio-first-page-cpu %.3f\n", processorMs(usage));
                std::printf("first-frame-ms %lld\nhalvio-first-page %s %lld\n", ms,
                            qPrintable(_page), ms);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer _clock;
    QString _page;
    bool _done = false;
};

void installArabicTranslations(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Arabic));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : {u"qtbase"_s, u"qtmultimedia"_s}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Arabic), name, u"_"_s, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

// What the first page will need anyway, done while the stored session is read: the font
// database and the Arabic and icon faces of the first text. Measured in the theme's own font:
// Qt's default face is one the pages never draw with.
void warmUpFirstPage() {
    FontConfiguration::waitLoaded();
    // The icon face first: adding a face drops every face and size loaded so far.
    Icons::fontFamily();
    const QFont appFont = AppTheme::applicationFont(MyApp::currentTheme());
    QFontMetrics(appFont).horizontalAdvance(u"هالفيو تسجيل الدخول"_s);
}

// Where the font questions of the first page are kept for the next start.
std::string fontQuestionsFile() {
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/font-questions"_s;
    return file.toStdString();
}

// The services the first page does not wait for, started once it is on screen.
QCoro::Task<> startBackgroundServices(QPointer<QMainWindow> window, QElapsedTimer clock,
                                      supabase::SupabaseClient* client) {
    FontQuestionCache::save(fontQuestionsFile());
    ConnectivityBanner::releaseWatch();
    try {
        co_await SimpleOfflineService::instance().initialize();
    } catch (const std::exception& e) {
        qCDebug(lcStartup) << "offline service start-up failed:" << ErrorUtils::errorText(e);
    }
    startupStamp(clock, "offline");
    // The icon is an SVG: its engine is a plugin, and the desktop gets it drawn at each size it
    // keeps. Nothing on the page shows it, so it comes once the page has had its paint.
    const QIcon icon(u":/assets/images/halvio_icon.svg"_s);
    QApplication::setWindowIcon(icon);
    if (window)
        window->setWindowIcon(icon);
    // Later users expect the box "cache" open; opened once the first page has had its paint.
    Box::open(u"cache"_s);
    startupStamp(clock, "box-open");
    // What was written without a connection goes out now, at each sign-in and at each return
    // of the connection, whatever page is up.
    OfflineQueueService::instance().watch(*client);

    try {
        co_await PushService::init();
    } catch (...) {
    }
    startupStamp(clock, "push");

    try {
        co_await CognitoService::instance().configureAmplify();
    } catch (const std::exception& e) {
        qCDebug(lcStartup) << "Cognito configuration failed:" << ErrorUtils::errorText(e);
    }
    startupStamp(clock, "cognito");
}

// The window's place in logical pixels: its outer frame, title bar included, at the origin;
// Qt scales both for the screen.
const QPoint kWindowOrigin(10, 10);
const QSize kWindowOuterSize(1280, 720);

void showPlaced(QMainWindow& window) {
    window.show();
    // The frame is known once the window manager has drawn it: the client area gives up
    // what the frame takes, so the outer size stays as asked.
    QPointer<QMainWindow> guard(&window);
    QTimer::singleShot(0, &window, [guard] {
        if (!guard)
            return;
        const QSize frame = guard->frameGeometry().size() - guard->size();
        guard->resize(kWindowOuterSize - frame);
        guard->move(kWindowOrigin);
    });
}

QCoro::Task<> startUp(QPointer<QMainWindow> window, QElapsedTimer clock) {
    startupStamp(clock, "start-up-task");
    // A desktop without a keychain keeps the session in the application's encrypted file.
    SecureStore::keepInFileWithoutKeychain(EncryptedFileStore::standard());
    // The stored session decides the first page; reading it mostly waits on the credential
    // store, so it starts first and the local work below runs in that wait.
    QCoro::Task<> client = SupabaseService::initializeClient(AppConfig::instance().backend);
    startupStamp(clock, "client-started");

    // The box "cache" holds a theme only from an older start: it is opened here only when the
    // preferences have none, the box's file exists and no start has read it yet, else once the
    // first page is on screen.
    PreferenceStore& preferences = PreferenceStore::instance();
    std::function<QJsonValue()> boxTheme;
    if (QFileInfo::exists(Box::filePathFor(u"cache"_s)))
        boxTheme = [] { return Box::open(u"cache"_s).get(u"theme_mode"_s); };
    InterfacePreferences::apply(InterfacePreferences::read(preferences, boxTheme));
    startupStamp(clock, "interface-preferences");
    // While the stored session is still being read (a keychain's answer), the first page's
    // fonts are made in that wait. Read already, the page is built at once: its first font waits
    // for the font configuration itself, and what it builds before that is done in the read.
    if (!client.isReady())
        warmUpFirstPage();
    startupStamp(clock, "fonts");

    try {
        co_await std::move(client);
        startupStamp(clock, "client");
    } catch (...) {
        // A client exists in any case; a stored session that failed leaves the user signed out.
    }
    startupStamp(clock, "accounts");

    if (!window)
        co_return;
    // The first page's banner starts the connectivity watch once the page has been painted.
    ConnectivityBanner::holdWatch();
    // Built inside the window: moved in afterwards, every widget would be styled again.
    auto* root = new MyApp(window.data());
    startupStamp(clock, "root-built");
    // Started before the first frame, the services' work (the connectivity check lays out and
    // shapes its banner) would stand in its way. A window that is never painted gets them
    // after a second. Watched before the benchmark's probe is put in: the last filter put in
    // sees the paint first, so the probe's report of the frame comes before the services.
    FirstPaintWatcher firstPaint(window.data());
    if (qEnvironmentVariableIntValue("HALVIO_EXIT_AFTER_FIRST_FRAME") == 1)
        qApp->installEventFilter(new FirstFrameProbe(clock, root));
    window->setCentralWidget(root);
    // Shown only now, with its first page in it: never an empty window.
    showPlaced(*window);
    startupStamp(clock, "root-shown");
    const std::chrono::milliseconds paintWait(1000);
    co_await qCoro(&firstPaint, &FirstPaintWatcher::painted, paintWait);
    if (!window)
        co_return;
    // The queue goes out through the client of the root the window shows.
    const std::shared_ptr<AppServices> services = root->services();
    supabase::SupabaseClient* queueClient = &services->client();
    co_await startBackgroundServices(window, clock, queueClient);
}

} // namespace

int appMain(QApplication& app, const QStringList& args) {
    Q_UNUSED(args); // the command line reaches the entry; nothing uses it yet
    QElapsedTimer clock;
    clock.start();
    // Painting stays on this thread: Qt's hand-off of large fills to its pool cost more than
    // the fills.
    InterfaceThreadPainting::enable();
    // Qt asks fontconfig the same question again for each new font size; the answers are kept.
    FontMatchCache::enable();
    // The last start's font questions are answered on a thread of their own; this start's are
    // kept once its first page is on screen, and also when the program ends before that.
    FontQuestionCache::enable();
    FontQuestionCache::fillInBackground(fontQuestionsFile());
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [] { FontQuestionCache::save(fontQuestionsFile()); });
    // The sign-in header's picture is read beside the start (a signed-in start never shows it,
    // so not where it would take turns with the start).
    if (SideThread::runsBeside())
        AuthBrandHeader::prepareIcon();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Qt's own dialogs and controls (file dialog, calendar, standard buttons) in Arabic.
    installArabicTranslations(app);
    startupStamp(clock, "translations");

    QMainWindow window;
    window.setObjectName(u"halvio_main_window"_s);
    window.setWindowTitle(u"Halvio"_s);
    window.setGeometry(kWindowOrigin.x(), kWindowOrigin.y(), kWindowOuterSize.width(),
                       kWindowOuterSize.height());
    startupStamp(clock, "window-made");

    spawn(startUp(&window, clock), u"start-up"_s);
    const int code = app.exec();
    // Ended before the answering thread: it may still wait for the font configuration, whose
    // reader ends with the program's statics.
    FontQuestionCache::waitFilled();
    Box::closeAll();
    return code;
}

} // namespace halvio
