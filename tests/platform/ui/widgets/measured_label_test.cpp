/*
 * Holds MeasuredLabel to the heights a plain QLabel gives for the same content, width and
 * settings. Both labels are asked, changed in the same way and asked again, so an answer kept from
 * before the change shows up as a difference. The expected numbers come from the live QLabel,
 * which keeps the cases independent of the fonts and style in use.
 */
#include "platform/ui/measured_label.h"

#include <QApplication>
#include <QTest>

#include <functional>

using namespace halvio;
using namespace Qt::StringLiterals;

namespace {

using Change = std::function<void(QLabel&)>;

// Long enough to wrap onto several lines at the widths below, Arabic and Latin mixed.
const QString kText = u"مرحبا بك في هالفيو، سجّل الدخول لتتابع أصدقاءك and the people you follow"_s;

} // namespace

// addColumn and QFETCH look the column's type up by its metatype, and the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(Change)

class MeasuredLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measuresAsALabelAfterEachChange_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << Change([](QLabel&) {});
        QTest::newRow("text") << Change([](QLabel& l) { l.setText(kText + kText); });
        QTest::newRow("font") << Change([](QLabel& l) {
            QFont f = l.font();
            // pixelSize() is -1 for a font sized in points; doubling that gives no valid size, so
            // 30 is used instead.
            f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() * 2 : 30);
            l.setFont(f);
        });
        QTest::newRow("style sheet") << Change(
            [](QLabel& l) { l.setStyleSheet(u"QLabel { font-size: 28px; padding: 9px; }"_s); });
        QTest::newRow("contents margins")
            << Change([](QLabel& l) { l.setContentsMargins(40, 10, 40, 10); });
        QTest::newRow("indent") << Change([](QLabel& l) { l.setIndent(60); });
        QTest::newRow("margin") << Change([](QLabel& l) { l.setMargin(25); });
        QTest::newRow("no wrapping") << Change([](QLabel& l) { l.setWordWrap(false); });
        QTest::newRow("rich text") << Change([](QLabel& l) {
            l.setTextFormat(Qt::RichText);
            l.setText(u"<p style='font-size:30px'>"_s + kText.toHtmlEscaped() + u"</p>"_s);
        });
    }

    // Measured before the change and again after it, at the same widths: the answers are what
    // a plain label given the same change answers.
    void measuresAsALabelAfterEachChange() {
        QFETCH(Change, change);
        MeasuredLabel measured(kText);
        QLabel plain(kText);
        for (QLabel* l : {static_cast<QLabel*>(&measured), &plain})
            l->setWordWrap(true);
        // 160 and 80 come round again after other widths, so a height remembered for one width
        // cannot pass for another's.
        const QList<int> widths = {80, 160, 320, 160, 80};
        for (int w : widths)
            QCOMPARE(measured.heightForWidth(w), plain.heightForWidth(w));
        change(measured);
        change(plain);
        for (int w : widths)
            QCOMPARE(measured.heightForWidth(w), plain.heightForWidth(w));
        // Equal answers would also come from text that never wraps, so the narrow width must be
        // the taller one; only the row that turns wrapping off is let past.
        QVERIFY(measured.heightForWidth(80) > measured.heightForWidth(320) || !measured.wordWrap());
    }

    // A picture has no text to lay out: it is measured as QLabel measures it.
    void aPictureIsMeasuredAsALabelMeasuresIt() {
        MeasuredLabel measured(kText);
        QLabel plain(kText);
        measured.setWordWrap(true);
        plain.setWordWrap(true);
        // Asked at 120 while there is still text, so that a text height kept for this width would
        // be caught once the picture is set.
        QCOMPARE(measured.heightForWidth(120), plain.heightForWidth(120));
        QPixmap picture(64, 48);
        picture.fill(Qt::red);
        measured.setPixmap(picture);
        plain.setPixmap(picture);
        QCOMPARE(measured.heightForWidth(120), plain.heightForWidth(120));
    }
};

int runMeasuredLabelTest(int argc, char** argv) {
    MeasuredLabelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "measured_label_test.moc"
