/*
 * Checks the state the app starts with: interface preferences restored from a stored file with a
 * fallback box, backend settings parsed from JSON, and the Cognito configuration. Restoration runs
 * in two stages, where InterfacePreferences::read turns a store and a box callback into a
 * RestoredPreferences, and apply pushes that into the notifiers. Each table-driven test takes its
 * rows from the matching _data slot, with the expected values as columns. The notifiers and the
 * CognitoService instance outlive a single test, so restoration resets the notifiers it checks
 * before applying, and the Cognito test depends on starting unconfigured.
 */
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/cognito_service.h"
#include "app/core/interface_preferences.h"
#include "platform/store/preference_store.h"
#include "tests/app/core/core_tests.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;

// Lets ThemeMode serve as a column type in the test tables. The macro specialises a Qt template,
// so it has to stay at global scope and name the type in full.
Q_DECLARE_METATYPE(halvio::ThemeMode)

namespace {

// What the box "cache" gives for key "theme_mode" in a case.
enum class Box { Missing, Dark, Light, Empty, NotText, Throws };

} // namespace
// The unnamed namespace is closed first because this macro, too, must expand at global scope,
// after the enum is defined.
Q_DECLARE_METATYPE(Box)

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs the contents of the preferences file with a box state and lists the five
    // values the notifiers should hold afterwards. A row that concerns one setting still states
    // the defaults for the rest, so a side effect on another setting fails as well.
    void restoration_data() {
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<Box>("box");
        QTest::addColumn<ThemeMode>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fontScale");
        QTest::addColumn<double>("customScale");
        QTest::addColumn<QString>("uiStyle");

        const QJsonObject none;
        QTest::newRow("nothing stored: defaults") << none << Box::Missing << ThemeMode::Light
                                                  << u"ar"_s << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("preference light beats box dark")
            << QJsonObject{{u"theme_mode"_s, u"light"_s}} << Box::Dark << ThemeMode::Light
            << u"ar"_s << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("no preference, box dark") << none << Box::Dark << ThemeMode::Dark << u"ar"_s
                                                 << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("box empty text") << none << Box::Empty << ThemeMode::Light << u"ar"_s
                                        << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("box not a text") << none << Box::NotText << ThemeMode::Light << u"ar"_s
                                        << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("box unreadable") << none << Box::Throws << ThemeMode::Light << u"ar"_s
                                        << u"medium"_s << 1.0 << u"default"_s;
        // A stored "system" counts as a present preference: it resolves to Light, and the dark box
        // is not consulted.
        QTest::newRow("preference system")
            << QJsonObject{{u"theme_mode"_s, u"system"_s}} << Box::Dark << ThemeMode::Light
            << u"ar"_s << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("preference dark")
            << QJsonObject{{u"theme_mode"_s, u"dark"_s}} << Box::Missing << ThemeMode::Dark
            << u"ar"_s << u"medium"_s << 1.0 << u"default"_s;
        // The boolean under theme_mode is not readable as a string, so it is handled like a
        // missing preference and the box decides.
        QTest::newRow("preference not a text falls to box")
            << QJsonObject{{u"theme_mode"_s, true}} << Box::Dark << ThemeMode::Dark << u"ar"_s
            << u"medium"_s << 1.0 << u"default"_s;
        // An empty locale string has the same result as no locale at all.
        QTest::newRow("empty locale stays ar")
            << QJsonObject{{u"locale"_s, u""_s}} << Box::Missing << ThemeMode::Light << u"ar"_s
            << u"medium"_s << 1.0 << u"default"_s;
        QTest::newRow("locale fr")
            << QJsonObject{{u"locale"_s, u"fr"_s}} << Box::Missing << ThemeMode::Light << u"fr"_s
            << u"medium"_s << 1.0 << u"default"_s;
        // With a number but no font_scale name, the name becomes "custom" and 1.3 is the scale.
        QTest::newRow("only the custom value")
            << QJsonObject{{u"font_scale_value"_s, 1.3}} << Box::Missing << ThemeMode::Light
            << u"ar"_s << u"custom"_s << 1.3 << u"default"_s;
        // A stored name takes precedence over "custom", yet the number is still restored: the
        // notifiers end with "large" and 1.3.
        QTest::newRow("both scales: the name stays")
            << QJsonObject{{u"font_scale"_s, u"large"_s}, {u"font_scale_value"_s, 1.3}}
            << Box::Missing << ThemeMode::Light << u"ar"_s << u"large"_s << 1.3 << u"default"_s;
        // The presence of the number selects "custom", not its difference from the default: a
        // stored 1 gives the same scale as no entry, but the name changes from "medium" to
        // "custom".
        QTest::newRow("custom value stored as integer")
            << QJsonObject{{u"font_scale_value"_s, 1}} << Box::Missing << ThemeMode::Light
            << u"ar"_s << u"custom"_s << 1.0 << u"default"_s;
        QTest::newRow("rounded style")
            << QJsonObject{{u"ui_style"_s, u"rounded"_s}} << Box::Missing << ThemeMode::Light
            << u"ar"_s << u"medium"_s << 1.0 << u"rounded"_s;
    }
    // Runs read twice on the same file, as two successive starts would, then applies the first
    // result and compares the notifiers with the row.
    void restoration() {
        QFETCH(QJsonObject, prefs);
        QFETCH(Box, box);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"preferences.json"_s);
        {
            // The enclosing block destroys the QFile, which flushes and closes it, before the
            // store opens the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(prefs).toJson());
        }
        PreferenceStore store(path);
        bool boxRead = false;
        // Stands in for the box and records that it was asked. The flag is set before the switch,
        // so a call that ends in the exception counts too.
        auto boxTheme = [&]() -> QJsonValue {
            boxRead = true;
            switch (box) {
            case Box::Missing:
                // Undefined is what QJsonObject gives for an absent key; a default-constructed
                // QJsonValue would be null instead.
                return QJsonValue(QJsonValue::Undefined);
            case Box::Dark:
                return u"dark"_s;
            case Box::Light:
                return u"light"_s;
            case Box::Empty:
                return u""_s;
            case Box::NotText:
                return 1;
            case Box::Throws:
                throw std::runtime_error("box not open");
            }
            return {};
        };
        // Has to be taken before read, which can itself store a theme and so make a missing
        // preference present.
        const bool preferenceMissing = !store.getString(u"theme_mode"_s).has_value();
        const RestoredPreferences r = InterfacePreferences::read(store, boxTheme);
        // The box is consulted only when the preference is missing.
        QCOMPARE(boxRead, preferenceMissing);

        // The next start finds the same theme without opening the box again, unless the box
        // could not be read.
        boxRead = false;
        // The first store is still alive here, so what it saved must be reachable through the path
        // without waiting for its destructor.
        PreferenceStore nextStart(path);
        const RestoredPreferences again = InterfacePreferences::read(nextStart, boxTheme);
        // With no preference and a dark box, the flag is true on the first start and false on the
        // second. With a box that throws, it is true both times, so a temporary failure does not
        // fix the default theme for good. With a stored preference it is false both times.
        QCOMPARE(boxRead, preferenceMissing && box == Box::Throws);
        QCOMPARE(again.themeMode, r.themeMode);

        // Apply onto fresh defaults and check what the first frame would use.
        themeModeNotifier().set(ThemeMode::Light);
        // The notifiers keep their values from row to row; without these resets, the "fr" row
        // could leak into a later row that stores no locale.
        localeNotifier().set(QLocale(u"ar"_s));
        fontScaleNotifier().set(u"medium"_s);
        customFontScaleNotifier().set(1.0);
        uiStyleNotifier().set(u"default"_s);
        InterfacePreferences::apply(r);

        QTEST(themeModeNotifier().value(), "theme");
        // Compares the language code alone, since a QLocale built from "ar" also carries a
        // territory.
        QTEST(QLocale::languageToCode(localeNotifier().value().language()), "language");
        QTEST(fontScaleNotifier().value(), "fontScale");
        QTEST(customFontScaleNotifier().value(), "customScale");
        QTEST(uiStyleNotifier().value(), "uiStyle");
    }

    void notifierDefaults() {
        // Untouched by the restoration above.
        QCOMPARE(autoPlayVideosNotifier().value(), true);
        QCOMPARE(watchLaterRefreshNotifier().value(), 0);
    }

    void settingsFile_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("local");
        // With local set to true, url and anon_key are used although a hosted_url is present, and
        // the trailing slash of the url is dropped.
        QTest::newRow("local, written by the run script")
            << QJsonObject{{u"url"_s, u"http://127.0.0.1:54321/"_s},
                           {u"anon_key"_s, u"k1"_s},
                           {u"local"_s, true},
                           {u"hosted_url"_s, u"https://hosted.example"_s}}
            << u"http://127.0.0.1:54321"_s << u"k1"_s << true;
        // No local flag is given here; the hosted entries alone lead to local being false.
        QTest::newRow("hosted") << QJsonObject{{u"hosted_url"_s, u"https://hosted.example"_s},
                                               {u"hosted_anon_key"_s, u"k2"_s}}
                                << u"https://hosted.example"_s << u"k2"_s << false;
        // An empty object is accepted and yields the local address with an empty key.
        QTest::newRow("nothing: local default")
            << QJsonObject{} << u"http://127.0.0.1:54321"_s << QString() << true;
    }
    void settingsFile() {
        QFETCH(QJsonObject, json);
        const AppConfig c = AppConfig::fromJson(json);
        QTEST(c.backend.url, "url");
        QTEST(c.backend.anonKey, "key");
        QTEST(c.backend.local, "local");
    }

    void cognitoConfiguration_data() {
        QTest::addColumn<QString>("pool");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("usable");
        QTest::newRow("valid") << u"us-east-1_Ab12Cd34"_s << u"4k2j6h7g8f9d0s1a2q3w4e5r6t"_s
                               << true;
        QTest::newRow("missing pool") << QString() << u"4k2j6h7g8f9d0s1a2q3w4e5r6t"_s << false;
        // Differs from the valid row only in the region prefix of the pool, so the region alone
        // makes the configuration unusable.
        QTest::newRow("other region")
            << u"eu-west-1_Ab12Cd34"_s << u"4k2j6h7g8f9d0s1a2q3w4e5r6t"_s << false;
        QTest::newRow("bad client") << u"us-east-1_Ab12Cd34"_s << u"no spaces!"_s << false;
    }
    void cognitoConfiguration() {
        QFETCH(QString, pool);
        QFETCH(QString, client);
        QFETCH(bool, usable);
        CognitoSettings s;
        s.userPoolId = pool;
        s.appClientId = client;
        const QJsonObject config = CognitoService::buildConfiguration(s);
        // validate returns a problem text, and an empty string means the configuration can be
        // used.
        QCOMPARE(CognitoService::validate(config).isEmpty(), usable);
        // Checked for the unusable rows as well: buildConfiguration fills in the flow type
        // whatever the ids are, and leaves judging them to validate.
        QCOMPARE(config.value(u"auth"_s)
                     .toObject()
                     .value(u"plugins"_s)
                     .toObject()
                     .value(u"awsCognitoAuthPlugin"_s)
                     .toObject()
                     .value(u"Auth"_s)
                     .toObject()
                     .value(u"Default"_s)
                     .toObject()
                     .value(u"authenticationFlowType"_s)
                     .toString(),
                 u"CUSTOM_AUTH"_s);
    }

    // The order of the three calls matters. The failing one must come first, because configured
    // stays true once a call has succeeded and nothing here resets it.
    void cognitoConfiguresOnceAndSwallowsFailures() {
        CognitoService& svc = CognitoService::instance();
        svc.settings = CognitoSettings{};
        QCoro::waitFor(svc.configureAmplify()); // unusable: swallowed, stays unconfigured
        QVERIFY(!svc.configured);
        svc.settings.userPoolId = u"us-east-1_Ab12Cd34"_s;
        svc.settings.appClientId = u"4k2j6h7g8f9d0s1a2q3w4e5r6t"_s;
        QCoro::waitFor(svc.configureAmplify());
        QVERIFY(svc.configured);
        svc.settings = CognitoSettings{};
        QCoro::waitFor(svc.configureAmplify()); // already configured: kept
        QVERIFY(svc.configured);
        // The settings are empty again at this point and would not validate, so configuration()
        // must still hold what the successful call built.
        QCOMPARE(CognitoService::validate(svc.configuration()), QString());
    }
};

HALVIO_CORE_TEST(StartupTest)
#include "startup_test.moc"
