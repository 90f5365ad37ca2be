#include "app/post_card/body/text_encoding_utils.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::TextEncodingUtils;

namespace {

// What a reader that takes one byte per character makes of a UTF-8 text.
QString readAsLatin1(const QString& text) {
    return QString::fromLatin1(text.toUtf8());
}

// The same through Windows-1252, whose 0x80..0x9F bytes are printable characters.
QString readAsWindows1252(const QString& text) {
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    for (const char b : text.toUtf8()) {
        const auto byte = uchar(b);
        out += (byte >= 0x80 && byte < 0xA0) ? QChar(high[byte - 0x80]) : QChar(char16_t(byte));
    }
    return out;
}

} // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repair_data();
    void repair();
    void repairIsStable_data() { repair_data(); }
    void repairIsStable();
};

void TextEncodingTest::repair_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("looksBroken");

    const QString peace = u"سلام"_s;
    const QString sentence = u"مرحبا بكم في هالفيو، منشور جديد #سفر"_s;
    const QString mixed = u"شاهد الفيديو على YouTube الآن 2026"_s;
    const QString emoji = u"صباح الخير ☀️😀 يا أصدقاء"_s;

    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("valid arabic word") << peace << peace << false;
    QTest::newRow("valid arabic sentence") << sentence << sentence << false;
    QTest::newRow("valid arabic with latin") << mixed << mixed << false;
    QTest::newRow("valid arabic with emoji") << emoji << emoji << false;
    QTest::newRow("arabic quoting a latin-1 word")
        << u"كلمة Ørsted و Ãbc هنا"_s << u"كلمة Ørsted و Ãbc هنا"_s << false;
    QTest::newRow("plain latin") << u"Hello world"_s << u"Hello world"_s << false;
    QTest::newRow("one marker only") << u"Ø"_s + QChar(0xB3) << u"Ø"_s + QChar(0xB3) << false;

    QTest::newRow("word read as latin-1") << readAsLatin1(peace) << peace << true;
    QTest::newRow("sentence read as latin-1") << readAsLatin1(sentence) << sentence << true;
    QTest::newRow("arabic and latin read as latin-1") << readAsLatin1(mixed) << mixed << true;
    QTest::newRow("arabic and emoji read as latin-1") << readAsLatin1(emoji) << emoji << true;
    QTest::newRow("french read as latin-1") << readAsLatin1(u"été"_s) << u"été"_s << true;

    // Characters above U+00FF cannot be taken back to single bytes.
    const QString cp1252 = readAsWindows1252(peace);
    QTest::newRow("word read as windows-1252") << cp1252 << cp1252 << true;
    // Two markers and no letters, but D8 D8 is no UTF-8.
    QTest::newRow("two bare markers") << u"ØØ"_s << u"ØØ"_s << true;
    QTest::newRow("danish words") << u"Øresund Ørsted"_s << u"Øresund Ørsted"_s << true;
    // Markers not above the Arabic letters: not taken for mis-decoded text.
    QTest::newRow("markers among arabic") << u"ÃÃ سلام"_s << u"ÃÃ سلام"_s << false;
}

void TextEncodingTest::repair() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(bool, looksBroken);
    QCOMPARE(TextEncodingUtils::looksLikeUtf8Mojibake(input), looksBroken);
    QCOMPARE(TextEncodingUtils::fixUtf8Mojibake(input), expected);
}

// Repairing twice gives what repairing once gave: a repaired text is valid and stays.
void TextEncodingTest::repairIsStable() {
    QFETCH(QString, input);
    const QString once = TextEncodingUtils::fixUtf8Mojibake(input);
    QCOMPARE(TextEncodingUtils::fixUtf8Mojibake(once), once);
}

int runTextEncodingTests(int argc, char** argv) {
    TextEncodingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "text_encoding_test.moc"
