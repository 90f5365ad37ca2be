/*
 * Checks the theming layer from its plain data up to a running window: the tables AppTheme builds,
 * the colours its getters give after AppTheme::apply, the pixels and fonts that result, and the
 * restyling that follows a change to a notifier. Table-driven tests take their rows through
 * QFETCH; the window tests build a MyApp, set notifiers and read ThemeData, palettes and fonts
 * back. The application theme and the notifiers are shared by the whole process, so a test first
 * sets the mode or scale it depends on, and those that change the scale notifiers return them to
 * medium when they pass.
 */
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/default_avatar.h"
#include "app/core/look_change_batch.h"
#include "app/home/my_app.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/text_scale_follower.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace halvio;

// QtTest runs the private slots in the order they are declared and calls a slot's _data partner
// first to fill its rows. There is no init or cleanup slot, so the look one test leaves is the
// look the next one starts with. A failed check returns from its slot at once, which skips any
// resetting lines further down.
class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void radii_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<qreal>("r");
        QTest::addColumn<qreal>("textButton");
        QTest::addColumn<qreal>("listTile");
        QTest::addColumn<qreal>("dialog");
        QTest::newRow("default") << u"default"_s << 12.0 << 8.0 << 8.0 << 16.0;
        // An unknown style name must fall back to the default corners, so this row expects the
        // same four numbers as the one above.
        QTest::newRow("unexpected text") << u"square"_s << 12.0 << 8.0 << 8.0 << 16.0;
        QTest::newRow("rounded") << u"rounded"_s << 24.0 << 20.0 << 12.0 << 24.0;
        // Minimal changes the first radius alone: 4 instead of 12, with the other three equal to
        // the default style's.
        QTest::newRow("minimal") << u"minimal"_s << 4.0 << 8.0 << 8.0 << 16.0;
    }
    void radii() {
        QFETCH(QString, style);
        QFETCH(qreal, r);
        // Corners depend on the style and not on the brightness, so the light and dark themes are
        // held to the same row.
        const QList<ThemeData> themes{AppTheme::getLightTheme(style),
                                      AppTheme::getDarkTheme(style)};
        for (const ThemeData& t : themes) {
            // The first radius serves cards, filled buttons, snack bars, inputs and menus.
            QCOMPARE(t.radii.card, r);
            QCOMPARE(t.radii.button, r);
            QCOMPARE(t.radii.snackBar, r);
            QCOMPARE(t.radii.input, r);
            QCOMPARE(t.radii.menu, r);
            // QTEST looks the expected value up in the current row by column name, which is why
            // these three columns have no QFETCH above.
            QTEST(t.radii.textButton, "textButton");
            QTEST(t.radii.listTile, "listTile");
            QTEST(t.radii.dialog, "dialog");
        }
    }

    void paletteTables() {
        const ThemeData light = AppTheme::getLightTheme(u"default"_s);
        const ThemeData dark = AppTheme::getDarkTheme(u"default"_s);
        QVERIFY(!light.isDark());
        QVERIFY(dark.isDark());
        const QList<ThemeData> both{light, dark};
        // What the two themes must share: the brand and error colours, the font family and the
        // title weights. The colours that differ are checked after the loop.
        for (const ThemeData& t : both) {
            QCOMPARE(t.colors.primary, QColor(0xB7, 0x1C, 0x1C));
            QCOMPARE(t.colors.secondary, QColor(0xD3, 0x2F, 0x2F));
            QCOMPARE(t.colors.error, QColor(0xE7, 0x4C, 0x3C));
            QCOMPARE(t.fontFamily, u"Arial"_s);
            QCOMPARE(t.text.titleLarge.weight, 700);
            QCOMPARE(t.text.titleMedium.weight, 600);
            QCOMPARE(t.text.titleSmall.weight, 500);
            // Compared with the theme's own colour instead of a number, because the light and dark
            // secondary colours differ and this loop serves both.
            QCOMPARE(t.text.bodySmall.color, t.colors.textSecondary);
            QCOMPARE(t.text.labelMedium.color, t.colors.textSecondary);
            QCOMPARE(t.text.bodyMedium.color, t.colors.textPrimary);
        }
        QCOMPARE(light.colors.background, QColor(0xFA, 0xFA, 0xFA));
        QCOMPARE(light.colors.textPrimary, QColor(0x1C, 0x1E, 0x21));
        QCOMPARE(light.colors.snackBarBackground, QColor(0x0B, 0x0B, 0x0B));
        // The stored alpha need not be exactly one half, so it is rounded to whole percent: 128 of
        // 255 is 0.502 and still counts as 50.
        QCOMPARE(qRound(light.colors.extra(u"switchTrackOn"_s).alphaF() * 100), 50);
        QCOMPARE(light.colors.extra(u"schemeBackground"_s), QColor(Qt::white));
        QCOMPARE(dark.colors.background, QColor(Qt::black));
        QCOMPARE(dark.colors.surface, QColor(0x0B, 0x0B, 0x0B));
        QCOMPARE(dark.colors.inputFill, QColor(0x24, 0x25, 0x26));
        QCOMPARE(dark.colors.snackBarBackground, QColor(0x3A, 0x3B, 0x3C));
        QCOMPARE(dark.colors.textSecondary, QColor(0xB0, 0xB3, 0xB8));
        QCOMPARE(dark.colors.extra(u"schemeBackground"_s), QColor(0x12, 0x12, 0x12));
        QCOMPARE(qRound(dark.colors.extra(u"buttonShadow"_s).alphaF() * 100), 40);
        QCOMPARE(AppTheme::cardElevation(light), 2);
        QCOMPARE(AppTheme::cardElevation(dark), 4);
    }

    // One parentless label is asked before and after the second apply, so a getter that held on to
    // the light theme would fail in the dark half.
    void getters() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QLabel probe;
        AppTheme::apply(*app, AppTheme::getLightTheme(u"default"_s));
        QCOMPARE(AppTheme::getTextPrimaryColor(&probe), QColor(0x1C, 0x1E, 0x21));
        QCOMPARE(AppTheme::getBackgroundColor(&probe), QColor(0xFA, 0xFA, 0xFA));
        QCOMPARE(AppTheme::getIconColor(&probe), QColor(0x65, 0x67, 0x6B));
        // The optional colour is honoured in the light theme only: green comes back as green here,
        // while the same call under the dark theme further down gives white.
        QCOMPARE(AppTheme::getIconColor(&probe, Qt::green), QColor(Qt::green));
        // The getter's light error differs from the colour scheme's error; both are used.
        QCOMPARE(AppTheme::getErrorColor(&probe), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(AppTheme::getChatBubbleMyColor(&probe), QColor(0xB7, 0x1C, 0x1C));
        QCOMPARE(AppTheme::getCardShadow(&probe).first().blurRadius, 6.0);

        AppTheme::apply(*app, AppTheme::getDarkTheme(u"default"_s));
        QCOMPARE(AppTheme::getTextPrimaryColor(&probe), QColor(Qt::white));
        QCOMPARE(AppTheme::getIconColor(&probe, Qt::green), QColor(Qt::white));
        QCOMPARE(AppTheme::getErrorColor(&probe), QColor(0xE7, 0x4C, 0x3C));
        QCOMPARE(AppTheme::getSuccessColor(&probe), QColor(0x42, 0xB8, 0x83));
        QCOMPARE(AppTheme::getChatBubbleMyColor(&probe), QColor(0x00, 0x84, 0xFF));
        const BoxShadow s = AppTheme::getCardShadow(&probe).first();
        QCOMPARE(s.blurRadius, 8.0);
        QCOMPARE(s.offset, QPointF(0, 2));
        QCOMPARE(qRound(s.color.alphaF() * 100), 40);
    }

    // What the style sheet draws: button text on primary, corners that fit the control, and an
    // application font that code can scale through pointSizeF().
    void controlsDrawAsThemed_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("dark");
        // Three styles in two modes make six rows, named for example "rounded dark".
        for (const QString& style : {u"default"_s, u"rounded"_s, u"minimal"_s}) {
            QTest::newRow(qPrintable(style + u" light"_s)) << style << false;
            QTest::newRow(qPrintable(style + u" dark"_s)) << style << true;
        }
    }
    void controlsDrawAsThemed() {
        QFETCH(QString, style);
        QFETCH(bool, dark);
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        ThemeData theme = dark ? AppTheme::getDarkTheme(style) : AppTheme::getLightTheme(style);
        // Set before apply so that the font check at the end of the test runs on an enlarged text
        // size; at a scale of 1.0 it could not tell whether the scale was used.
        theme.textScale = 1.15;
        AppTheme::apply(*app, theme);
        QWidget host;
        host.resize(320, 120);
        auto* button = new QPushButton(u"زر"_s, &host);
        button->setGeometry(10, 10, 200, 44);
        auto* field = new QLineEdit(&host);
        field->setGeometry(10, 64, 200, 40);
        host.show();
        // The palette and the pixels are read only after the window is on screen, when its widgets
        // have been polished with the style sheet.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::white));
        // Pixels of the window: a child's own grab fills its corners with its background.
        const QImage shot = host.grab().toImage();
        // The button covers x 10 to 209 and y 10 to 53, so this is its middle; the field starts at
        // y 64 and is 40 high, which puts its middle at y 84. The positions are image pixels and
        // match widget coordinates at a device pixel ratio of 1.
        QCOMPARE(QColor(shot.pixel(110, 32)), QColor(0xB7, 0x1C, 0x1C));
        // This holds even for a radius of 4: the nearest point of the corner pixel is 3 × √2,
        // about 4.24, from the centre of the arc, so the curve does not touch the pixel.
        QCOMPARE(QColor(shot.pixel(10, 10)), theme.colors.background); // the corner is cut
        QCOMPARE(QColor(shot.pixel(110, 84)), theme.colors.inputFill);
        QCOMPARE(QColor(shot.pixel(10, 64)), theme.colors.background);

        const QFont font = QApplication::font();
        // QFont reports -1 here when its size was set in pixels, so a positive value shows that
        // the application font is sized in points.
        QVERIFY(font.pointSizeF() > 0);
        // Going from points to whole pixels can round differently from the theme's own pixel size,
        // hence the tolerance of one pixel.
        QVERIFY(qAbs(QFontInfo(font).pixelSize() - theme.font(theme.text.bodyMedium).pixelSize()) <=
                1);
    }

    // Shipped with the library and clipped round, at the screen's pixel ratio.
    void defaultAvatarIsARoundPicture() {
        // A side of 40 at a ratio of 2.0 must give 80 real pixels; QPixmap::size() counts device
        // pixels.
        const QPixmap avatar = defaultAvatarPixmap(40, 2.0);
        QVERIFY(!avatar.isNull());
        QCOMPARE(avatar.size(), QSize(80, 80));
        const QImage image = avatar.toImage();
        // The circle has a radius of 40 around the middle of the image. Pixel (1, 1) lies about 54
        // from that middle and must be clear, while the middle itself stays opaque.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(40, 40).alpha(), 255);
    }

    void textScale_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<double>("custom");
        QTest::addColumn<double>("factor");
        QTest::newRow("small") << u"small"_s << 1.0 << 0.85;
        QTest::newRow("large") << u"large"_s << 1.0 << 1.15;
        // The custom number counts only when the scale is "custom", so 1.4 has no effect here.
        QTest::newRow("medium ignores custom") << u"medium"_s << 1.4 << 1.0;
        // Custom values are held between 0.6 and 1.6: this row is cut from 2.0 to 1.6, the next is
        // raised from 0.3 to 0.6, and 1.25 passes unchanged.
        QTest::newRow("custom 2.0") << u"custom"_s << 2.0 << 1.6;
        QTest::newRow("custom 0.3") << u"custom"_s << 0.3 << 0.6;
        QTest::newRow("custom 1.25") << u"custom"_s << 1.25 << 1.25;
        // An unknown name gives 1.0 and, like "medium", leaves the custom number unused.
        QTest::newRow("other text") << u"huge"_s << 1.5 << 1.0;
    }
    void textScale() {
        QFETCH(QString, scale);
        QFETCH(double, custom);
        QFETCH(double, factor);
        QCOMPARE(AppTheme::textScaleFactor(scale, custom), factor);
    }

    // Changing a notifier re-styles the running window at once.
    // A heart in a label of the application's font is drawn red, not as a black outline.
    void emojiDrawInColour() {
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        // U+FE0F after the heart asks for its emoji form; without it the heart may be drawn as a
        // plain text glyph.
        QLabel label(u"\u2764\uFE0F \U0001F600"_s);
        // Starting from the label's themed font and changing only the size keeps the font families
        // under test.
        QFont big = label.font();
        big.setPixelSize(48);
        label.setFont(big);
        label.resize(label.sizeHint());
        const QImage shot = label.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Hue does not matter, only strong colour. The theme's text colour 1C1E21 has a
                // saturation of about 39 and a value of 33, and a grey or white background has a
                // saturation of 0, so neither is counted.
                if (c.saturation() > 150 && c.value() > 100)
                    ++coloured;
            }
        QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
    }

    // Digits and spaces come from a text face: the emoji face's are about twice as wide.
    void digitsAndSpacesFromATextFace() {
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QLabel label;
        const QFont themed = label.font();
        // QFontInfo names the family that is really used, which can differ from the one asked for
        // when that is not installed.
        const QString family = QFontInfo(QFont(themed.family())).family();
        QVERIFY2(family != u"Noto Color Emoji"_s, qPrintable(family));
        QFont plain(family);
        plain.setPixelSize(themed.pixelSize());
        const QString text = u"17/12 42 9"_s;
        const int themedWidth = QFontMetrics(themed).horizontalAdvance(text);
        const int plainWidth = QFontMetrics(plain).horizontalAdvance(text);
        // The themed text may be at most a tenth wider: against 80 px plain the limit is 88,
        // whereas digits twice as wide would come to about 160 and fail.
        QVERIFY2(themedWidth <= plainWidth * 11 / 10,
                 qPrintable(u"%1 px against %2 px"_s.arg(themedWidth).arg(plainWidth)));
    }

    void liveSwitch() {
        // Set before MyApp is built, so the window starts from a known look whatever earlier tests
        // left behind.
        themeModeNotifier().set(ThemeMode::Light);
        uiStyleNotifier().set(u"default"_s);
        fontScaleNotifier().set(u"medium"_s);
        MyApp root;
        root.resize(400, 300);
        root.show();
        QVERIFY(!ThemeData::of(&root).isDark());
        auto* view = root.findChild<RouterView*>(u"routerView"_s);
        QVERIFY(view);
        const QString location = root.router().current().location;
        // A QPointer turns null when its widget is deleted. A page replaced on the theme change
        // could be deleted a little later from the event loop, so the check below keeps watching
        // for 200 ms.
        QPointer<QWidget> page = view->currentPage();
        QVERIFY(page);
        themeModeNotifier().set(ThemeMode::Dark);
        QVERIFY(ThemeData::of(&root).isDark());
        // The routed page restyles in place: the same page, at the same place.
        QVERIFY(halvio::test::staysTrue([&] { return !page.isNull(); },
                                        std::chrono::milliseconds(200)));
        QCOMPARE(view->currentPage(), page.data());
        QCOMPARE(root.router().current().location, location);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
        uiStyleNotifier().set(u"minimal"_s);
        QCOMPARE(ThemeData::of(&root).radii.card, 4.0);
        fontScaleNotifier().set(u"large"_s);
        QCOMPARE(ThemeData::of(&root).textScale, 1.15);
        QCOMPARE(root.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        themeModeNotifier().set(ThemeMode::Light);
        uiStyleNotifier().set(u"default"_s);
        fontScaleNotifier().set(u"medium"_s);
        QVERIFY(!ThemeData::of(&root).isDark());

        // The window at the login route in both modes and two corner styles.
        root.resize(1280, 720);
        // Saves four pictures, with names such as app_login_dark_rounded. The short wait in the
        // loop lets pending events run before each one is taken.
        for (const QString& style : {u"default"_s, u"rounded"_s}) {
            uiStyleNotifier().set(style);
            for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
                themeModeNotifier().set(mode);
                QTest::qWait(50);
                const QString name =
                    u"app_login_"_s + (mode == ThemeMode::Dark ? u"dark_"_s : u"light_"_s) + style;
                QVERIFY(!halvio::test::saveScreenshot(&root, name).isEmpty());
            }
        }
        // The loop ends on the dark rounded look, so the default has to be put back for the tests
        // that follow.
        themeModeNotifier().set(ThemeMode::Light);
        uiStyleNotifier().set(u"default"_s);
    }
    // Once saved, the text size reaches texts that name their own pixel size, in code or in a
    // style sheet, on screens open at the change and on screens built after it; a font copied
    // from the parent's stays the parent's size, and the settings preview keeps its own.
    void textScaleReachesOwnSizes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("pixels"); // the text's size at that scale
        for (const double scale : {1.0, 1.6}) {
            // 14 px stays 14 at 1.0 and becomes 22 at 1.6, since 22.4 is rounded to the nearest
            // whole pixel.
            const int scaled = int(std::lround(14 * scale));
            QTest::addRow("set in code, open, %g", scale) << u"code"_s << scale << scaled;
            QTest::addRow("set in code, built after, %g", scale)
                << u"code later"_s << scale << scaled;
            QTest::addRow("style sheet, %g", scale) << u"sheet"_s << scale << scaled;
            QTest::addRow("copy of the parent's, %g", scale) << u"copy"_s << scale << scaled;
            // A widget with its own scale expects 14 in both rounds, whatever the saved text size
            // is.
            QTest::addRow("own scale, %g", scale) << u"own"_s << scale << 14;
        }
    }

    void textScaleReachesOwnSizes() {
        QFETCH(QString, kind);
        QFETCH(double, scale);
        QFETCH(int, pixels);
        fontScaleNotifier().set(u"medium"_s);
        customFontScaleNotifier().set(1.0);
        MyApp root;
        // Builds a host with one label whose 14 px come from the place the row names: the label's
        // font, its style sheet, or the host's font. It is a lambda so that the same widgets can
        // be made before or after the change of scale.
        const auto build = [&root, &kind] {
            auto* host = new QWidget(&root);
            auto* label = new QLabel(u"نص"_s, host);
            if (kind == u"sheet"_s) {
                label->setStyleSheet(u"font-size: 14px;"_s);
            } else {
                QFont f = host->font();
                f.setPixelSize(14);
                (kind == u"copy"_s ? host : label)->setFont(f);
                if (kind == u"copy"_s) {
                    // The label now holds an explicit font that merely repeats the host's size.
                    // Were it scaled again on top of the host, 22 px would grow to about 35
                    // instead of staying at 22.
                    QFont copy = label->font();
                    copy.setBold(true);
                    label->setFont(copy);
                }
            }
            // The mark goes on the host while the label is the one measured, so it must hold for
            // the widgets below the marked one too.
            if (kind == u"own"_s)
                host->setProperty(TextScaleFollower::ownScaleProperty, true);
            // A child added to a window that is already visible stays hidden until it is shown,
            // which is the case for a label built after the change.
            host->show();
            return label;
        };
        QLabel* label = kind == u"code later"_s ? nullptr : build();
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        {
            const LookChangeBatch oneRestyle;
            fontScaleNotifier().set(u"custom"_s);
            customFontScaleNotifier().set(scale);
        }
        if (!label)
            label = build();
        // Polishing resolves the style sheet's font; before that a label built just now could
        // still report the font it was created with.
        label->ensurePolished();
        QCOMPARE(QFontInfo(label->font()).pixelSize(), pixels);
        // And back.
        fontScaleNotifier().set(u"medium"_s);
        customFontScaleNotifier().set(1.0);
        // The first size must return exactly, so the enlarged 22 px must not have become the
        // label's new base size.
        QCOMPARE(QFontInfo(label->font()).pixelSize(), 14);
    }

    // A change restyles the window once, and the new colours reach a widget deep in it (the
    // sheet is taken off and put back on rather than re-polished in place).
    void restylesOncePerChange() {
        themeModeNotifier().set(ThemeMode::Light);
        fontScaleNotifier().set(u"medium"_s);
        customFontScaleNotifier().set(1.0);
        MyApp root;
        root.resize(400, 300);
        QWidget* parent = &root;
        // Nests twelve plain widgets, so the new colour has to pass through every level to reach
        // the label.
        for (int depth = 0; depth < 12; ++depth)
            parent = new QWidget(parent);
        auto* label = new QLabel(u"نص ثانوي"_s, parent);
        ThemeData::setRole(label, "secondaryText");
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(label->isVisible());
        const QColor lightSecondary = AppTheme::getLightTheme(u"default"_s).colors.textSecondary;
        const QColor darkSecondary = AppTheme::getDarkTheme(u"default"_s).colors.textSecondary;
        // If both themes had the same secondary colour, the palette checks below would pass
        // without any restyle.
        QVERIFY(lightSecondary != darkSecondary);
        QCOMPARE(label->palette().color(QPalette::WindowText), lightSecondary);

        int restyles = 0;
        QObject probe;
        // Counts each time a theme is announced. Listening starts after the window is up, so the
        // first styling is not included.
        ThemeData::current().listen(&probe, [&restyles] { ++restyles; });
        themeModeNotifier().set(ThemeMode::Dark);
        // Read straight after set() with no event loop in between: the restyle has to happen
        // inside the call.
        QCOMPARE(restyles, 1);
        QCOMPARE(label->palette().color(QPalette::WindowText), darkSecondary);
        {
            // A text size is two notifiers.
            const LookChangeBatch oneRestyle;
            fontScaleNotifier().set(u"custom"_s);
            customFontScaleNotifier().set(1.3);
            QCOMPARE(restyles, 1);
        }
        // The batch ended with the block above, and its two notifier changes came out as one
        // restyle: 1 became 2, not 3.
        QCOMPARE(restyles, 2);
        QCOMPARE(ThemeData::of(&root).textScale, 1.3);
        QCOMPARE(label->font().pointSizeF(), QApplication::font().pointSizeF());
        QCOMPARE(
            QFontInfo(label->font()).pixelSize(),
            QFontInfo(ThemeData::of(&root).font(ThemeData::of(&root).text.bodyMedium)).pixelSize());
        // A new text size must keep the mode, so the window and the label are still dark.
        QVERIFY(ThemeData::of(&root).isDark());
        QCOMPARE(label->palette().color(QPalette::WindowText), darkSecondary);
        themeModeNotifier().set(ThemeMode::Light);
        QCOMPARE(restyles, 3);
        QCOMPARE(label->palette().color(QPalette::WindowText), lightSecondary);
        fontScaleNotifier().set(u"medium"_s);
        customFontScaleNotifier().set(1.0);
    }

    // A role given before the widget's first polish shows once it is shown, the last one given
    // winning, though a line edit and a button ask the sheet about themselves while they are
    // made; a role changed on a shown widget shows at once.
    void roleShowsWhenGivenBeforeOrAfterPolish_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("changedWhenShown");
        for (const QString& kind : {u"label"_s, u"line edit"_s, u"button"_s}) {
            QTest::addRow("%s, before polish", qPrintable(kind)) << kind << false;
            // Three kinds of widget in two orders give six rows.
            QTest::addRow("%s, changed when shown", qPrintable(kind)) << kind << true;
        }
    }
    void roleShowsWhenGivenBeforeOrAfterPolish() {
        QFETCH(QString, kind);
        QFETCH(bool, changedWhenShown);
        themeModeNotifier().set(ThemeMode::Light);
        MyApp root;
        root.resize(400, 300);
        auto* holder = new QWidget(&root);
        QWidget* widget = kind == u"label"_s ? static_cast<QWidget*>(new QLabel(u"نص"_s))
                          : kind == u"line edit"_s
                              ? static_cast<QWidget*>(new QLineEdit)
                              : static_cast<QWidget*>(new QPushButton(u"زر"_s));
        // The widget is made without a parent and joins the window only here, so its constructor
        // runs outside the themed tree.
        widget->setParent(holder);
        ThemeData::setRole(widget, "successText");
        // In the "before polish" rows this second role replaces the first before the window is
        // shown, and only the error colour may appear.
        if (!changedWhenShown)
            ThemeData::setRole(widget, "errorText");
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Confirms that the style has already been applied, so the role set below really is a
        // change on a polished widget.
        QVERIFY(widget->testAttribute(Qt::WA_WState_Polished));
        const ThemeData::Colors& colors = AppTheme::getLightTheme(u"default"_s).colors;
        // With equal colours the test could not tell which of the two roles won.
        QVERIFY(colors.errorText != colors.success);
        if (changedWhenShown) {
            // foregroundRole() names the palette entry each kind of widget draws its text with, so
            // one check serves the label, the line edit and the button.
            QCOMPARE(widget->palette().color(widget->foregroundRole()), colors.success);
            ThemeData::setRole(widget, "errorText");
        }
        QCOMPARE(widget->palette().color(widget->foregroundRole()), colors.errorText);
    }
};

HALVIO_CORE_TEST(ThemeTest)
#include "theme_test.moc"
