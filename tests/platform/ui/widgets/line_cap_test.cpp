#include "platform/ui/line_cap.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace halvio;
using namespace Qt::StringLiterals;

class LineCapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A wrapped label stays whole in its two lines at every text size: the text goes on in an
    // ellipsis instead of a third line cut in half.
    void staysWholeAtEveryTextSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels"); // the font's size once the label is shown
        QTest::addColumn<bool>("cut");
        const QString shortText = u"أول منشور"_s;
        const QString longText =
            u"انشر منشورك الأول وشارك أفكارك مع أصدقائك ومتابعيك في كل مكان، واحصل على "
            u"ميداليتك الأولى حين يصل عدد متابعيك إلى خمسين متابعاً"_s;
        QTest::newRow("short, normal size") << shortText << 12 << false;
        QTest::newRow("short, largest size") << shortText << 20 << false;
        QTest::newRow("long, normal size") << longText << 12 << true;
        QTest::newRow("long, largest size") << longText << 20 << true;
    }

    void staysWholeAtEveryTextSize() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(bool, cut);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* label = new QLabel(text, &window);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
        label->setGeometry(0, 0, 220, 200);
        LineCap::apply(label, 2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The size changes after the label was built, as a saved text size does.
        font.setPixelSize(pixels);
        label->setFont(font);
        label->resize(220, label->maximumHeight());
        QCOMPARE(label->maximumHeight(), label->fontMetrics().lineSpacing() * 2 + 2);
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(label->text()));
        QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(label->text(), text);
    }
};

int runLineCapTest(int argc, char** argv) {
    LineCapTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "line_cap_test.moc"
