/*
 * Types one key into a chosen box of a six-box code row and checks where the focus goes and
 * whether the row reports its last box as filled. Each data row gives the box, its text
 * beforehand, the key, and the expected focus and signal count.
 */
#include "app/core/code_boxes.h"
#include "tests/app/core/core_tests.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace halvio;
using namespace Qt::StringLiterals;

class CodeBoxesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void focusFollowsTheTyping_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        // -1: no box keeps the focus.
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("filled");
        QTest::newRow("a digit moves on") << 0 << QString() << int(Qt::Key_4) << 1 << 0;
        QTest::newRow("a middle digit moves on") << 3 << QString() << int(Qt::Key_9) << 4 << 0;
        QTest::newRow("the last digit leaves the row")
            << 5 << QString() << int(Qt::Key_2) << -1 << 1;
        QTest::newRow("emptying goes back") << 3 << u"7"_s << int(Qt::Key_Backspace) << 2 << 0;
        QTest::newRow("emptying the second goes to the first")
            << 1 << u"7"_s << int(Qt::Key_Backspace) << 0 << 0;
        QTest::newRow("emptying the first stays")
            << 0 << u"7"_s << int(Qt::Key_Backspace) << 0 << 0;
    }
    void focusFollowsTheTyping() {
        QFETCH(int, box);
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(int, focused);
        QFETCH(int, filled);
        CodeBoxes row(u"code"_s);
        QCOMPARE(row.boxes().size(), 6);
        QCOMPARE(row.boxes().at(5)->objectName(), u"code_5"_s);
        row.show();
        // A widget has keyboard focus only while its window is active, so waiting for mere
        // exposure would not be enough.
        QVERIFY(QTest::qWaitForWindowActive(&row));
        QSignalSpy lastFilled(&row, &CodeBoxes::lastFilled);
        QLineEdit* edit = row.boxes().at(box);
        edit->setText(before);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        QTest::keyClick(edit, Qt::Key(key));

        // Checking all six boxes also covers -1: no index equals it, so each box must be without
        // focus.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(row.boxes().at(i)->hasFocus(), i == focused);
        QCOMPARE(lastFilled.size(), filled);
    }
};

// Registration happens in a static object's constructor, before main() walks the list.
HALVIO_CORE_TEST(CodeBoxesTest)

#include "code_boxes_test.moc"
