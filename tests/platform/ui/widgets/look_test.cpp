/*
 * Checks what the interface draws: icons from a font, the font files a fontconfig configuration
 * lists, a shimmer animation, a right-to-left page with a sheet, and arrows kept in the pixmap
 * cache. Pictures are judged by counting and locating their drawn pixels, the page by a saved
 * screenshot. Layout direction, palette, font, style and cache limit belong to the whole
 * application, so tests that change them put them back afterwards.
 */
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/font_configuration.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/theme_data.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>

using namespace halvio;

namespace {

// Share of pixels that are drawn (not transparent), and the centre of their bounding box.
std::pair<double, QPoint> ink(const QImage& image) {
    // Faint edge pixels, with an alpha of 64 or less, count as empty. The box starts as a null
    // rectangle, which a union ignores, so it grows from the first drawn pixel. The image needs at
    // least one pixel, as the share is divided by its area.
    int drawn = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 64) {
                ++drawn;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return {double(drawn) / (image.width() * image.height()), box.center()};
}

// The files `config` lists for `family`.
QStringList filesOfFamily(FcConfig* config, const char* family) {
    // Only the family is set, so every installed style and file of it matches; the object set asks
    // for just the file path of each.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    QStringList files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        // The string belongs to the font set's pattern, so it is copied into a QString before the
        // set is destroyed and is not freed here.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char*>(file));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Widgets without a direction of their own take the application's, so this one call turns
    // every page below right to left.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanupTestCase() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void iconsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::newRow("home") << QStringLiteral("home") << true;
        QTest::newRow("favorite_border") << QStringLiteral("favorite_border") << true;
        QTest::newRow("arrow_back") << QStringLiteral("arrow_back") << true;
        QTest::newRow("unknown word") << QStringLiteral("no_such_icon_here") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // The program's font configuration leaves out the icon face's copies in web-font files, so
    // the installed face is drawn as it is, without being added again; where the system's own
    // configuration lists the copies, the face is added.
    void iconFaceStandsAloneInTheProgramsConfiguration_data() {
        QTest::addColumn<bool>("withRules");
        QTest::newRow("the program's rules") << true;
        QTest::newRow("the system's configuration") << false;
    }
    void iconFaceStandsAloneInTheProgramsConfiguration() {
        QFETCH(bool, withRules);
        const QString face = QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (!QFile::exists(face))
            QSKIP("the icon font is not installed here");
        FcConfig* system = FontConfiguration::make(nullptr);
        // Both cases must end with two references to release. Without rules the same configuration
        // gets a second reference, so the two destroy calls at the end stay balanced whether there
        // are two configurations or one.
        FcConfig* config = withRules ? FontConfiguration::make(Icons::fontConfigurationRules())
                                     : FcConfigReference(system);
        QVERIFY(system && config);
        const QStringList installed = filesOfFamily(system, "Material Icons");
        const QStringList listed = filesOfFamily(config, "Material Icons");
        QVERIFY2(listed.contains(face), qPrintable(listed.join(u' ')));
        const bool copiesListed = listed.size() > 1;
        // Copies show up only without the rules, and only where the system has more than one file
        // of the family. With a single installed file, both cases expect none.
        QCOMPARE(copiesListed, !withRules && installed.size() > 1);
        // The family name comes back only if the given face is its sole listed file; with copies
        // beside it the answer is empty.
        QCOMPARE(Icons::familyListedAlone(face, config),
                 copiesListed ? QString() : QStringLiteral("Material Icons"));
        // Only the icon face's copies are left out.
        QCOMPARE(filesOfFamily(config, "DejaVu Sans"), filesOfFamily(system, "DejaVu Sans"));
        FcConfigDestroy(config);
        FcConfigDestroy(system);
    }

    void iconsByName() {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QVERIFY(!Icons::fontFamily().isEmpty());
        QCOMPARE(Icons::has(name), known);
        const QPixmap pm = Icons::pixmap(name, Qt::red, 48);
        // An unknown or empty name must give a null picture and a null icon, not a blank or
        // placeholder one.
        QCOMPARE(pm.isNull(), !known);
        QCOMPARE(Icons::icon(name, Qt::red).isNull(), !known);
        if (!known)
            return;
        // One glyph, drawn in the colour, roughly centred, neither a blank nor a filled box.
        const QImage image = pm.toImage();
        const auto [share, centre] = ink(image);
        // A blank picture would have a share of 0 and a filled box 1, so both fall outside these
        // bounds.
        QVERIFY2(share > 0.05 && share < 0.75, qPrintable(QString::number(share)));
        // The distance adds both axes: a centre at 28,20 is 4 + 4 = 8 away and passes, 29,20 is 9
        // away and fails.
        QVERIFY2((centre - QPoint(24, 24)).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        bool red = false;
        for (int y = 0; y < 48 && !red; ++y) {
            for (int x = 0; x < 48 && !red; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels on the glyph's edge are partly transparent, so the search wants one fully
                // opaque pixel in the pure colour and stops at the first.
                red = c.alpha() == 255 && c.red() == 255 && c.green() == 0;
            }
        }
        QVERIFY(red);
    }

    void shimmerRunsOnlyWhileShown() {
        QWidget parent;
        auto* shimmer = new Shimmer(&parent);
        // A child of a parent not yet shown is not visible itself, so nothing may run yet.
        QVERIFY(!shimmer->isAnimating());
        parent.show();
        QVERIFY(shimmer->isAnimating());
        parent.hide();
        QVERIFY(!shimmer->isAnimating());
        parent.show();
        // Here the parent stays visible and only the shimmer is hidden, which must stop it as
        // well.
        shimmer->hide();
        QVERIFY(!shimmer->isAnimating());
    }

    // A right-to-left page with Arabic text, icons by name, a list and an open bottom sheet.
    void rtlPageWithSheet() {
        QMainWindow window;
        window.resize(420, 720);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* header = new QHBoxLayout;
        header->addWidget(new IconLabel(QStringLiteral("home"), 32));
        auto* title = new QLabel(QStringLiteral("مرحبًا بك في هالفيو"));
        title->setFont(QFont(QStringLiteral("Noto Sans Arabic"), 18, QFont::Bold));
        header->addWidget(title, 1);
        header->addWidget(new IconLabel(QStringLiteral("notifications"), 28));
        layout->addLayout(header);
        auto* list = new LazyList;
        list->setDelegate(
            [] { return 200; },
            [](int index) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->addWidget(new IconLabel(QStringLiteral("person"), 24));
                h->addWidget(
                    new QLabel(QStringLiteral("منشور رقم %1 — صباح الخير يا أصدقاء").arg(index)),
                    1);
                return row;
            });
        layout->addWidget(list, 1);
        window.setCentralWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No widget here sets a direction, so this shows that the application's setting reached
        // the title.
        QCOMPARE(title->layoutDirection(), Qt::RightToLeft);

        auto* sheet = new QWidget;
        auto* sheetLayout = new QVBoxLayout(sheet);
        auto* heading = new QLabel(QStringLiteral("مشاركة التطبيق"));
        heading->setFont(QFont(QStringLiteral("Noto Naskh Arabic"), 16, QFont::Bold));
        sheetLayout->addWidget(heading);
        for (const auto& [icon, text] :
             {std::pair{QStringLiteral("content_copy"), QStringLiteral("نسخ الرابط")},
              std::pair{QStringLiteral("share"), QStringLiteral("مشاركة عبر طرق أخرى")}}) {
            auto* b = new QPushButton(Icons::icon(icon, QColor(0x1C, 0x1E, 0x21)), text);
            b->setIconSize({24, 24});
            b->setFlat(true);
            sheetLayout->addWidget(b);
        }
        // With an animation time of 0 the sheet has no opening movement that the screenshot could
        // catch half-way. It is opened from the list, deep inside the page, yet must be found from
        // the window.
        showBottomSheet(list, sheet, {.animationMs = 0});
        QVERIFY(ModalRoute::topmost(&window));
        // Lets pending layout and paint work finish, so the picture shows the sheet in place.
        QCoreApplication::processEvents();
        const QString path = test::saveScreenshot(&window, QStringLiteral("ui_widgets_rtl_sheet"));
        QVERIFY(QFile::exists(path));
    }

    // Widgets built one after another each come with a palette of their own; an arrow drawn in
    // the same colour must not add a picture to the pixmap cache for each of them, or the
    // pictures of closed pages push everything else out of it.
    void arrowPicturesOutliveTheirWidgets() {
        // Taking on the theme changes the whole application, so its present look is noted first.
        // The style is remembered by name, because setStyle deletes the style object it replaces;
        // a new one is made from the name at the end.
        const QPalette appPalette = QApplication::palette();
        const QFont appFont = QApplication::font();
        const QString styleName = QApplication::style()->name();
        const int limit = QPixmapCache::cacheLimit();
        ThemeData().apply(*qApp);
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(256); // KiB: about twenty of the arrows below
        QPixmap older(8, 8);
        older.fill(Qt::red);
        // This small entry is the witness: it goes in before any arrow, so it is among the first
        // to be pushed out if the cache overflows.
        QVERIFY(QPixmapCache::insert(QStringLiteral("look-test-older"), older));

        QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
        // Forty buttons are about twice what the cache can hold, so one picture for each would
        // push the older entry out, while a shared one leaves it there.
        for (int i = 0; i < 40; ++i) {
            QToolButton button;
            button.setArrowType(Qt::DownArrow);
            button.setFixedSize(canvas.size());
            QPalette own = QApplication::palette();
            // The role is given the colour it already has: the palette becomes the button's own,
            // but the arrow looks the same.
            own.setColor(QPalette::Base, own.color(QPalette::Base));
            button.setPalette(own);
            canvas.fill(Qt::transparent);
            button.render(&canvas);
        }
        QPixmap found;
        const bool kept = QPixmapCache::find(QStringLiteral("look-test-older"), &found);
        QVERIFY(ink(canvas).first > 0); // the arrow was drawn

        // A failing QVERIFY returns from the test at once, so the result in kept is only checked
        // after the application's settings are restored.
        QPixmapCache::setCacheLimit(limit);
        qApp->setStyleSheet(QString());
        QApplication::setPalette(appPalette);
        QApplication::setFont(appFont);
        QApplication::setStyle(QStyleFactory::create(styleName));
        QVERIFY(kept);
    }
};

// The arguments go on to Qt Test, which accepts the names of single tests there; the result is 0
// when no test failed.
int runLookTest(int argc, char** argv) {
    LookTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "look_test.moc"
