/*
 * Opens the "coming soon" card over a real window and checks its texts, its layout and the ways it
 * can and cannot be closed. The card is reached through the pointer show() returns, and the dark
 * layer around it through ModalRoute::topmost(), which is null once nothing is open. Each test
 * gets a fresh window from init(), and each closes its card through the button before it ends.
 */
#include "app/core/app_theme.h"
#include "app/core/coming_soon_overlay.h"
#include "platform/ui/modal_route.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace halvio;
using namespace Qt::StringLiterals;

class ComingSoonOverlayTest : public QObject {
    Q_OBJECT
    QMainWindow* m_window = nullptr;

private Q_SLOTS:
    void init() {
        m_window = new QMainWindow;
        m_window->setCentralWidget(new QLabel(u"content"_s));
        m_window->resize(500, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The window has no parent, so nothing else would delete it between tests.
    void cleanup() { delete m_window; }

    // The card shows what it was given and the fixed texts; a tap on the dark layer keeps it,
    // its button closes it.
    void showsItsTextsAndClosesOnlyThroughItsButton() {
        auto* card = ComingSoonOverlay::show(m_window->centralWidget(), u"live_tv"_s, u"رسالة"_s,
                                             u"عنوان"_s);
        auto* route = ModalRoute::topmost(m_window);
        QVERIFY(route);
        QCOMPARE(card->findChild<QLabel*>(u"comingSoonTitle"_s)->text(), u"عنوان"_s);
        QCOMPARE(card->findChild<QLabel*>(u"comingSoonMessage"_s)->text(), u"رسالة"_s);
        QCOMPARE(card->findChild<QLabel*>(u"comingSoonBadge"_s)->text(), u"قريباً"_s);
        QCOMPARE(card->findChild<QLabel*>(u"comingSoonNote"_s)->text(),
                 u"نعمل على تطوير هذه الميزة لتقديم أفضل تجربة ممكنة"_s);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
        // Gives a wrongly started close time to show; comparing at once could pass while the route
        // was still on its way out.
        QTest::qWait(50);
        QCOMPARE(ModalRoute::topmost(m_window), route);
        test::click(card->findChild<QPushButton*>(u"comingSoonOk"_s));
        // The route may outlive the click for a moment, so its end is polled for up to two
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!ModalRoute::topmost(m_window), 2000);
    }

    // A long message grows the card downwards with the button still at its foot, and the dark
    // theme leaves the card's light look alone.
    void longMessageKeepsTheButtonBelowInBothThemes() {
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            const QString longText = QString(u"نص طويل جداً يشرح الميزة القادمة. "_s).repeated(8);
            auto* card = ComingSoonOverlay::show(m_window->centralWidget(), u"videocam"_s, longText,
                                                 u"عنوان"_s);
            QTRY_VERIFY(card->isVisible());
            // Lets the layout settle before heights and positions are read.
            QTest::qWait(20);
            auto* message = card->findChild<QLabel*>(u"comingSoonMessage"_s);
            auto* ok = card->findChild<QPushButton*>(u"comingSoonOk"_s);
            // More than three line heights proves that the text wrapped and that the label grew
            // with it.
            QVERIFY(message->height() > message->fontMetrics().height() * 3);
            QVERIFY(ok->geometry().top() > message->geometry().bottom());
            QVERIFY(card->rect().contains(ok->geometry()));
            const QLabel* title = card->findChild<QLabel*>(u"comingSoonTitle"_s);
            QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0x21, 0x21, 0x21));
            // Half-way down the left edge the sample misses the corners and the texts, so it shows
            // the card's own background.
            QCOMPARE(card->grab().toImage().pixelColor(4, card->height() / 2), QColor(Qt::white));
            test::click(ok);
            // The card must be gone before the next round, or the second theme would open its card
            // over the first.
            QTRY_VERIFY_WITH_TIMEOUT(!ModalRoute::topmost(m_window), 2000);
        }
        // The theme belongs to the whole application, so the light one is put back for the test
        // classes that run after this.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }
};

HALVIO_CORE_TEST(ComingSoonOverlayTest)
#include "coming_soon_overlay_test.moc"
