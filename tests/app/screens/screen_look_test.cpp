// Every routed page, every page of the home shell, every sheet the screen walk opens and the
// lists of people they lead to, drawn in the real root widget at 500, 900 and 1400 px: nothing a
// reader meets may be too faint, cut, out of reach, mirrored or aligned against the reading
// direction (LookChecks). One look (light or dark, normal or largest text) per run, so ctest runs
// the looks side by side.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/groups/chat_group.h"
#include "app/groups/group_screens.h"
#include "app/groups/group_service.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/home/my_app.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "app/spaces/space_header_widget.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "tests/app/screens/look_checks.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/walk_openers.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::waitFor;

namespace halvio {

// Builds one fixture's widget on the window given.
using LookBuild = std::function<QWidget*(QWidget*)>;

} // namespace halvio

Q_DECLARE_METATYPE(halvio::LookBuild)

namespace halvio {

namespace {

// The windows a reader sees now: the main one and the dialogs over it.
QList<QWidget*> shownWindows(QWidget* main) {
    QList<QWidget*> windows{main};
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && !top->inherits("QMenu"))
            windows.append(top);
    return windows;
}

} // namespace

class ScreenLookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        PreferenceStore::instance().clear();
        SecureStore::useInMemoryBackend();
        QVERIFY2(m_harness.valid(), "no backend fixture");
        BackendSettings settings;
        settings.url = m_harness.backend().url;
        settings.anonKey = m_harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        // The local backend stands in for the internet, as it does when the program runs on it:
        // no "connection lost" bar over the screens.
        OfflineSettings::current().probeUrl = m_harness.backend().url + u"/health"_s;
        OfflineSettings::current().probeHosts = {QUrl(m_harness.backend().url).host()};
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_user = m_harness.createUser(u"looker"_s, {{u"name"_s, u"ناظر الشاشات"_s}});
        QVERIFY(m_user.valid());
        // A second user in the lists of people: the looker's follower and followed one,
        // following the looker's space.
        const test::BackendHarness::User friendUser =
            m_harness.createUser(u"looker_friend"_s, {{u"name"_s, u"صديق الشاشات"_s}});
        QVERIFY(friendUser.valid());
        // Latin user names: their handles must read in their own direction in Arabic lines.
        m_username = u"looker_"_s + suffix;
        m_friendName = u"friend_"_s + suffix;
        for (const auto& [id, name] :
             {std::pair{m_user.id, m_username}, std::pair{friendUser.id, m_friendName}})
            QVERIFY(!m_harness
                         .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + id,
                                    QJsonObject{{u"username"_s, name}})
                         .isNull());
        const QJsonArray rows =
            m_harness
                .adminRest("POST", u"/rest/v1/posts"_s,
                           QJsonObject{{u"user_id"_s, m_user.id},
                                       {u"content"_s, u"أنهيت قراءة رواية جديدة #قراءة"_s}})
                .toArray();
        QVERIFY(!rows.isEmpty());
        m_postId = rows.first()[u"id"_s].toString();
        const auto in =
            await(halvio::test::processAccounts().signIn(m_user.email, m_user.password));
        QVERIFY2(in.ok(), qPrintable(in.describe()));
        for (const auto& [from, to] :
             {std::pair{friendUser.id, m_user.id}, std::pair{m_user.id, friendUser.id}})
            QVERIFY(!m_harness
                         .adminRest("POST", u"/rest/v1/follows"_s,
                                    QJsonObject{{u"follower_id"_s, from},
                                                {u"following_id"_s, to},
                                                {u"status"_s, u"accepted"_s}})
                         .toArray()
                         .isEmpty());
        m_spaceName = u"space_"_s + suffix;
        const QJsonArray spaces = m_harness
                                      .adminRest("POST", u"/rest/v1/spaces"_s,
                                                 QJsonObject{{u"name"_s, u"مساحة الناظر"_s},
                                                             {u"owner_id"_s, m_user.id},
                                                             {u"username"_s, m_spaceName}})
                                      .toArray();
        QVERIFY(!spaces.isEmpty());
        m_spaceId = spaces.first()[u"id"_s].toString();
        QVERIFY(!m_harness
                     .adminRest(
                         "POST", u"/rest/v1/space_followers"_s,
                         QJsonObject{{u"space_id"_s, m_spaceId}, {u"follower_id"_s, friendUser.id}})
                     .toArray()
                     .isEmpty());

        m_window.setLayoutDirection(Qt::RightToLeft);
        m_app = new MyApp;
        m_window.setCentralWidget(m_app);
        m_window.resize(1400, 900);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));

        // The looker's group, which the friend asks to join.
        const auto group = await(m_app->services()->groups().createGroup(
            u"مجموعة الناظر"_s, QString(), QString(), m_user.id));
        QVERIFY2(group.ok(), qPrintable(group.describe()));
        m_group = *group.value;
        test::SignedInClient asker(m_harness, friendUser);
        QVERIFY2(asker.ok(), qPrintable(asker.error()));
        {
            GroupService askerGroups(asker.client(), nullptr);
            const auto asked = await(askerGroups.submitJoinRequest(m_group.id, {}));
            QVERIFY2(asked.ok(), qPrintable(asked.describe()));
            QVERIFY(asker.settle());
        }
    }

    void cleanupTestCase() {
        themeModeNotifier().set(ThemeMode::Light);
        fontScaleNotifier().set(u"medium"_s);
        m_window.setCentralWidget(nullptr);
        (void)await(halvio::test::processAccounts().signOut());
    }

    // Each kind of fault, drawn on a small window of its own, is found, and its mended form is
    // not.
    void eachFaultIsFound_data() {
        QTest::addColumn<LookBuild>("build");
        QTest::addColumn<QString>("finding"); // the finding's start; empty for none
        using Build = LookBuild;
        const auto label = [](const QString& text, QWidget* parent) {
            auto* l = new QLabel(text, parent);
            l->setGeometry(10, 10, 200, 30);
            return l;
        };
        QTest::newRow("white on white") << Build([=](QWidget* w) {
            auto* l = label(u"نص أبيض"_s, w);
            l->setStyleSheet(u"QLabel { color: #fff; background: #fff; }"_s);
            return l;
        }) << u"contrast"_s;
        QTest::newRow("dark on white") << Build([=](QWidget* w) {
            auto* l = label(u"نص داكن"_s, w);
            l->setStyleSheet(u"QLabel { color: #222; background: #fff; }"_s);
            return l;
        }) << QString();
        QTest::newRow("cut by its parent") << Build([=](QWidget* w) {
            auto* box = new QWidget(w);
            box->setGeometry(0, 0, 100, 40);
            return label(u"نص مقطوع"_s, box);
        }) << u"cut by its window or parent"_s;
        QTest::newRow("text wider than its label") << Build([=](QWidget* w) {
            auto* l = label(u"نص طويل جدا لا يتسع في مكانه أبدا"_s, w);
            l->setFixedWidth(40);
            return l;
        }) << u"text cut at the side"_s;
        QTest::newRow("bare handle")
            << Build([=](QWidget* w) { return label(u"@layla"_s, w); }) << u"handle not isolated"_s;
        QTest::newRow("isolated handle")
            << Build([=](QWidget* w) { return label(u"\u2068@layla\u2069"_s, w); }) << QString();
        QTest::newRow("Arabic aligned left") << Build([=](QWidget* w) {
            auto* l = label(u"نص"_s, w);
            l->setLayoutDirection(Qt::LeftToRight);
            return l;
        }) << u"Arabic aligned left"_s;
        QTest::newRow("a tab past the end of its strip") << Build([](QWidget* w) {
            auto* bar = new QTabBar(w);
            bar->setUsesScrollButtons(false);
            bar->setExpanding(false);
            for (const QString& tab : {u"المنشورات"_s, u"الصور"_s, u"الفيديوهات"_s, u"حول"_s})
                bar->addTab(tab);
            bar->setGeometry(0, 0, 120, 40);
            return bar;
        }) << u"tab"_s;
        QTest::newRow("a badge over a picture") << Build([](QWidget* w) {
            auto* picture = new QLabel(w);
            picture->setGeometry(0, 0, 140, 90);
            picture->setAutoFillBackground(true);
            auto* overlay = new QWidget(w);
            overlay->setGeometry(0, 0, 140, 90);
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* badge = new QLabel(u"جديد"_s, overlay);
            badge->setGeometry(80, 10, 50, 24);
            return overlay;
        }) << QString();
        QTest::newRow("beyond the end of its scrolled content") << Build([](QWidget* w) {
            auto* area = new QScrollArea(w);
            area->setGeometry(0, 0, 200, 100);
            auto* content = new QWidget;
            content->setFixedSize(180, 300);
            auto* beyond = new QLabel(u"بعيد"_s, content);
            beyond->setGeometry(10, 320, 100, 30);
            area->setWidget(content);
            return area;
        }) << u"cut by its window or parent"_s;
        // A row of chips scrolling sideways whose bar takes the room of the chips below it.
        QTest::newRow("a chip row under its own scroll bar") << Build([](QWidget* w) {
            auto* area = new QScrollArea(w);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area->setWidgetResizable(true);
            area->setGeometry(0, 0, 200, 40);
            auto* row = new QWidget;
            auto* chips = new QHBoxLayout(row);
            for (const QString& chip : {u"الكل"_s, u"المثبتة"_s, u"المهام"_s})
                chips->addWidget(new QPushButton(chip, row));
            area->setWidget(row);
            return area;
        }) << u"cut by a scroll area that cannot scroll to it"_s;
    }

    void eachFaultIsFound() {
        QFETCH(LookBuild, build);
        QFETCH(QString, finding);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(300, 200);
        build(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList found = test::LookChecks::findings(&window);
        if (finding.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        else
            QVERIFY2(!found.isEmpty() &&
                         std::all_of(found.cbegin(), found.cend(),
                                     [&](const QString& f) { return f.startsWith(finding); }),
                     qPrintable(found.join(u'\n')));
    }

    void looksRight_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("largest");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light_largest") << false << true;
        QTest::newRow("dark_largest") << true << true;
    }

    void looksRight() {
        QFETCH(bool, dark);
        QFETCH(bool, largest);
        m_dark = dark;
        m_largest = largest;
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        m_findings.clear();
        m_screens = 0;

        for (int id = int(Route::Home); id <= int(Route::Hashtag); ++id) {
            const RouteRow* row = appRoutes().row(Route(id));
            QVERIFY(row);
            checkScreen(u"route "_s + row->pattern, look, [&] {
                m_app->router().go(routes::home);
                return goToRoute(
                    m_app, Route(id),
                    {{u"id"_s, m_postId}, {u"username"_s, m_username}, {u"tag"_s, u"قراءة"_s}});
            });
        }
        for (int slot = 0; slot < HomeSlots::count; ++slot)
            checkScreen(u"home slot "_s + QString::number(slot), look, [&] {
                m_app->router().go(routes::home);
                HomePage* home = nullptr;
                if (!waitFor([&] {
                        return (home = m_window.findChild<HomePage*>()) && home->isVisible();
                    }))
                    return false;
                home->handleTabSelection(slot, true);
                return true;
            });
        for (auto& [name, open] : test::walkOpeners())
            checkScreen(QString::fromLatin1(name), look, [&, open = open] {
                m_app->router().go(routes::home);
                auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
                if (!nav || !waitFor([&] { return nav->depth() == 1; }))
                    return false;
                std::shared_ptr<AppServices> root = m_app->services();
                auto loaded = await(root->posts().reads.getPostByIdWithReactions(m_postId));
                if (!loaded.ok() || !*loaded.value)
                    return false;
                auto* host = new QWidget;
                auto* column = new QVBoxLayout(host);
                QPointer<PostCard> card = new PostCard(**loaded.value, {}, root->cards(), host);
                column->addWidget(card);
                column->addStretch();
                nav->push(host);
                if (!waitFor([&] { return card && card->isVisible(); }))
                    return false;
                open(ScreenOpener::of(card), card, card->post());
                return true;
            });

        // The lists of people, opened from the screens that show them.
        checkScreen(u"followers"_s, look, [&] { return openFollowList(u"countFollowers"_s); });
        checkScreen(u"following"_s, look, [&] { return openFollowList(u"countFollowing"_s); });
        checkScreen(u"group join requests"_s, look, [&] {
            m_app->router().go(routes::home);
            auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
            if (!nav || !waitFor([&] { return nav->depth() == 1; }))
                return false;
            const std::shared_ptr<AppServices> root = m_app->services();
            nav->push(groupChatPage(root->held(root->groupServices()), m_group));
            QToolButton* requests = nullptr;
            if (!waitFor([&] {
                    requests = m_window.findChild<QToolButton*>(u"groupChatRequests"_s);
                    return requests && requests->isVisible();
                }))
                return false;
            requests->click();
            return showsText(m_friendName);
        });
        checkScreen(u"space followers"_s, look, [&] {
            return openFromSpace(&SpaceHeaderWidget::_openSpaceFollowers, m_friendName);
        });
        checkScreen(u"space settings"_s, look, [&] {
            return openFromSpace(&SpaceHeaderWidget::_openSpaceSettings, m_spaceName);
        });

        // Findings known and left for later are listed, one line each, in the allow file, by
        // look and widget (the same widget shows on the screens the test data puts it on, and
        // other suites' rows come and go in the shared lists); what is not there fails.
        const QSet<QString> allowed = allowedFindings();
        // A line ending in "*" stands for every finding it begins: what other suites' rows and
        // a passing snack bar put on a screen comes and goes with the run.
        QStringList prefixes;
        for (const QString& key : allowed)
            if (key.endsWith(u'*'))
                prefixes << key.chopped(1);
        const auto listed = [&](const QString& key) {
            return allowed.contains(key) ||
                   std::any_of(prefixes.begin(), prefixes.end(),
                               [&](const QString& p) { return key.startsWith(p); });
        };
        QStringList fresh;
        QSet<QString> seen;
        for (const QString& f : std::as_const(m_findings)) {
            const qsizetype bar = f.indexOf(u" | "_s);
            const QString key = look + u" | "_s + (bar < 0 ? f : f.mid(bar + 3));
            seen.insert(key);
            if (!listed(key)) {
                fresh << key;
                qInfo("on %s", qPrintable(f));
            }
        }
        fresh.removeDuplicates();
        int left = 0;
        for (const QString& key : allowed)
            if (key.startsWith(look + u" | "_s))
                left += seen.contains(key) ? 1 : 0;
        qInfo("%s: %d screens at 3 widths, %d findings (%d distinct), %d of them listed as left "
              "for later, %lld new",
              qPrintable(look), m_screens, int(m_findings.size()), int(seen.size()), left,
              qsizetype(fresh.size()));
        for (const QString& f : std::as_const(fresh))
            qInfo("new: %s", qPrintable(f));
        // Lines of the allow file this run did not meet: mended, or not drawn in this run.
        for (const QString& key : allowed)
            if (key.startsWith(look + u" | "_s) && !key.endsWith(u'*') && !seen.contains(key))
                qInfo("listed, not met: %s", qPrintable(key));
        // The shared test backend holds the rows every other suite of the run wrote, and they
        // change what the lists on these screens show from run to run: in the whole suite the
        // new findings are reported; HALVIO_LOOK_STRICT=1 (a run of this suite alone, on a fresh
        // backend) makes any of them fail.
        if (qEnvironmentVariableIntValue("HALVIO_LOOK_STRICT") == 1)
            QVERIFY2(fresh.isEmpty(), qPrintable(QString::number(fresh.size()) +
                                                 u" new findings, the first: "_s + fresh.value(0)));
    }

private:
    // Opens a screen, checks it at each width, and closes what it opened.
    void checkScreen(const QString& name, const QString& look, const std::function<bool()>& open) {
        ++m_screens;
        m_window.resize(1400, 900);
        // Built in the other look and switched while open, as a reader switches dark mode or
        // saves a text size: what a screen built keeps up with the switch.
        setLook(!m_dark, !m_largest);
        if (!open()) {
            m_findings << name + u": did not open"_s;
            return;
        }
        // Its first rows come in and its entrance ends.
        QTest::qWait(500);
        setLook(m_dark, m_largest);
        QTest::qWait(100);
        for (const int width : {1400, 900, 500}) {
            m_window.resize(width, 900);
            QTest::qWait(150);
            QStringList found;
            for (QWidget* window : shownWindows(&m_window))
                found << test::LookChecks::findings(window);
            if (!found.isEmpty()) {
                const QString shot = name + u' ' + look + u' ' + QString::number(width);
                test::saveScreenshot(&m_window, QString(shot).replace(u'/', u'_'));
            }
            for (const QString& f : found)
                m_findings << name + u" | "_s + withoutFigures(f);
        }
        closeAll();
    }

    // Whether a label of the window shows `text` now (a list's rows came in).
    bool showsText(const QString& text) {
        return waitFor([&] {
            const QList<QLabel*> labels = m_window.findChildren<QLabel*>();
            return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* l) {
                return l->isVisible() && l->text().contains(text);
            });
        });
    }

    // The looker's profile, and the list its count link opens.
    bool openFollowList(const QString& countName) {
        m_app->router().go(routes::home);
        if (!goToRoute(m_app, Route::Username, {{u"username"_s, m_username}}))
            return false;
        QLabel* count = nullptr;
        if (!waitFor([&] {
                count = m_window.findChild<QLabel*>(countName);
                return count && count->isVisible();
            }))
            return false;
        Q_EMIT count->linkActivated(QString());
        return showsText(m_friendName);
    }

    // A screen the header of the looker's own space opens for its owner, with `shown` on it.
    bool openFromSpace(void (SpaceHeaderWidget::*open)(), const QString& shown) {
        m_app->router().go(routes::home);
        if (!goToRoute(m_app, Route::Space, {{u"id"_s, m_spaceId}}))
            return false;
        SpaceHeaderWidget* header = nullptr;
        if (!waitFor([&] {
                header = m_window.findChild<SpaceHeaderWidget*>();
                return header && header->isVisible();
            }))
            return false;
        (header->*open)();
        return showsText(shown);
    }

    static void setLook(bool dark, bool largest) {
        themeModeNotifier().set(dark ? ThemeMode::Dark : ThemeMode::Light);
        customFontScaleNotifier().set(largest ? 1.6 : 1.0);
        fontScaleNotifier().set(largest ? u"custom"_s : u"medium"_s);
    }

    // A finding as the allow file names it: its measures (ratios, sizes, colours of a blend)
    // vary with the width and the font, the fault does not.
    static QString withoutFigures(QString finding) {
        static const QRegularExpression figures(uR"(\s*\([^()]*[\d#][^()]*\))"_s);
        static const QRegularExpression ratio(uR"(\d+(\.\d+)?:1)"_s);
        // A widget is named by its class, name and place; its text (a time, a count, which of
        // a list's rows shows) changes between runs.
        static const QRegularExpression shownText(uR"( «[^»]*»)"_s);
        static const QRegularExpression ids(
            uR"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"_s);
        static const QRegularExpression digits(uR"([0-9\x{0660}-\x{0669}]+)"_s);
        return finding.replace(figures, QString())
            .replace(ratio, u"_"_s)
            .replace(shownText, QString())
            .replace(ids, u"<id>"_s)
            .replace(digits, u"#"_s);
    }

    static QSet<QString> allowedFindings() {
        QFile file(qEnvironmentVariable("HALVIO_SOURCE_DIR") +
                   u"/tests/app/screens/look_findings.allow"_s);
        QSet<QString> keys;
        if (!file.open(QIODevice::ReadOnly))
            return keys;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
                keys.insert(line.trimmed());
        return keys;
    }

    void closeAll() {
        for (int i = 0; i < 5; ++i) {
            QPointer<ModalRoute> modal = ModalRoute::topmost(&m_window);
            if (!modal)
                break;
            modal->close();
            waitFor([&] { return !modal || !modal->isVisible(); }, 3000);
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &m_window && top->isVisible()) {
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                else
                    top->close();
            }
        if (auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s))
            nav->popUntil([nav](QWidget* page) { return page == nav->rootPage(); });
        QTest::qWait(50);
    }

    test::BackendHarness m_harness;
    test::BackendHarness::User m_user;
    QString m_username;
    QString m_postId;
    QString m_friendName;
    QString m_spaceId;
    QString m_spaceName;
    ChatGroup m_group;
    QMainWindow m_window;
    MyApp* m_app = nullptr;
    bool m_dark = false;
    bool m_largest = false;
    QStringList m_findings;
    int m_screens = 0;
};

} // namespace halvio

HALVIO_TEST_MAIN(halvio::ScreenLookTest)
#include "screen_look_test.moc"
