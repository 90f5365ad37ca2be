/*
 * Drives form fields that are looked up by a name: a test adds inputs, message labels or a counter
 * label to a page, puts text in with setText, then reads back messages, trimmed or raw text and
 * the count. Rules run only when validate is called, while the counter follows the text by itself.
 */
#include "platform/ui/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

using namespace halvio;
using namespace Qt::StringLiterals;

namespace {

// A rule answers with the message to show, or an empty string for a pass. Spaces alone fail, since
// the text is trimmed first.
QString required(const QString& text) {
    return text.trimmed().isEmpty() ? u"مطلوب"_s : QString();
}

} // namespace

class FormFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every failing field shows its message at once, a passing one hides a message it showed.
    void validateShowsEveryFieldsMessage() {
        QWidget page;
        FormFields fields;
        fields.add(u"name"_s, new QLineEdit(&page));
        fields.add(u"about"_s, new QPlainTextEdit(&page));
        fields.addMessage(u"name"_s, new QLabel(&page));
        fields.addMessage(u"about"_s, new QLabel(&page));
        const QList<std::pair<QString, FormFields::Rule>> rules{{u"name"_s, required},
                                                                {u"about"_s, required}};

        QVERIFY(!fields.validate(rules));
        QCOMPARE(fields.messageOf(u"name"_s), u"مطلوب"_s);
        QCOMPARE(fields.messageOf(u"about"_s), u"مطلوب"_s);

        // The spaces stay in the field so that trimmed has something to strip; the other field is
        // still empty, so the whole form still fails.
        fields.setText(u"name"_s, u"  سارة "_s);
        QVERIFY(!fields.validate(rules));
        QCOMPARE(fields.messageOf(u"name"_s), QString());
        QVERIFY(fields.message(u"name"_s)->isHidden());
        QCOMPARE(fields.trimmed(u"name"_s), u"سارة"_s);

        fields.setText(u"about"_s, u"نص"_s);
        QVERIFY(fields.validate(rules));
        QVERIFY(fields.message(u"about"_s)->isHidden());
    }

    void counterKeepsTheLimit_data() {
        QTest::addColumn<bool>("textBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("count");
        QTest::newRow("text box within") << true << u"مرحبا"_s << u"مرحبا"_s << u"5/8"_s;
        QTest::newRow("text box at the limit")
            << true << u"12345678"_s << u"12345678"_s << u"8/8"_s;
        // Twelve characters against a limit of 8 keep the first eight, so the count stops at 8/8.
        QTest::newRow("text box over") << true << u"123456789012"_s << u"12345678"_s << u"8/8"_s;
        QTest::newRow("line over") << false << u"123456789012"_s << u"12345678"_s << u"8/8"_s;
        QTest::newRow("line emptied") << false << QString() << QString() << u"0/8"_s;
    }
    void counterKeepsTheLimit() {
        QFETCH(bool, textBox);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, count);
        QWidget page;
        FormFields fields;
        if (textBox)
            fields.add(u"body"_s, new QPlainTextEdit(&page));
        else
            fields.add(u"body"_s, new QLineEdit(u"abc"_s, &page));
        auto* counter = fields.addCounter(u"body"_s, new QLabel(&page), 8);
        // The line edit already holds "abc" when the counter is added, so it must read 3/8 before
        // anything is typed.
        QCOMPARE(counter->text(), textBox ? u"0/8"_s : u"3/8"_s);

        fields.setText(u"body"_s, typed);
        QCOMPARE(fields.raw(u"body"_s), kept);
        QCOMPARE(counter->text(), count);
    }
};

int runFormFieldsTest(int argc, char** argv) {
    FormFieldsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form_fields_test.moc"
