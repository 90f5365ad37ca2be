/*
 * Checks the composer's pure rules with fixed inputs and no sheet or backend: colour texts and
 * readable text colours, palette contents, storage names with their content types, and when a
 * draft may be published or closed without asking. The tables in the _data functions give input
 * and expected result side by side, and the matching test passes a row through several rules at
 * once, so one row shows how they agree or differ on the same input.
 */
#include "app/composer/composer_rules.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ComposerRules;

class ComposerRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected text colours have their alpha first: #dd000000 is black at alpha 0xdd,
    // #8a000000 a fainter black, #ffffffff opaque white. The background's hex text has no alpha.
    void colourTextsDropTheAlpha_data() {
        QTest::addColumn<QRgb>("argb");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("textColor");
        QTest::newRow("first solid") << QRgb(0xFF4267B2) << u"#4267B2"_s << u"#ffffffff"_s;
        QTest::newRow("yellow: dark text") << QRgb(0xFFFFEB3B) << u"#FFEB3B"_s << u"#dd000000"_s;
        QTest::newRow("green: dimmed text") << QRgb(0xFF4CAF50) << u"#4CAF50"_s << u"#8a000000"_s;
        QTest::newRow("blue: white text") << QRgb(0xFF2196F3) << u"#2196F3"_s << u"#ffffffff"_s;
        // 0x80000A0B loses its alpha 0x80 and becomes #000A0B; without padding to six digits the
        // leading zeros would be lost.
        QTest::newRow("leading zeros, alpha dropped")
            << QRgb(0x80000A0B) << u"#000A0B"_s << u"#ffffffff"_s;
    }
    void colourTextsDropTheAlpha() {
        QFETCH(QRgb, argb);
        QFETCH(QString, hex);
        QFETCH(QString, textColor);
        QCOMPARE(ComposerRules::colorHex(QColor::fromRgba(argb)), hex);
        QCOMPARE(ComposerRules::chooseTextColor(QColor::fromRgba(argb)).name(QColor::HexArgb),
                 textColor);
    }

    // Sizes and a few entries are pinned, so inserting or reordering entries shows up here. The
    // gradient at index 11 is also the one the publishing test picks by number.
    void palettesHoldTheirFixedEntries() {
        QCOMPARE(ComposerRules::solidColors().size(), 40);
        QCOMPARE(ComposerRules::gradients().size(), 30);
        QCOMPARE(ComposerRules::gradientText(ComposerRules::gradients().at(0)),
                 u"#FF9A9E,#FAD0C4"_s);
        QCOMPARE(ComposerRules::gradientText(ComposerRules::gradients().at(11)),
                 u"#4B6CB7,#182848"_s);
        QCOMPARE(ComposerRules::fontFamilies().size(), 6);
        QCOMPARE(ComposerRules::fontWeights().size(), 5);
        // A family that is not installed falls back to the Noto Arabic family.
        QCOMPARE(ComposerRules::installedFamily(u"Armali"_s), u"Noto Sans Arabic"_s);
        QCOMPARE(ComposerRules::installedFamily(QString()), QString());
    }

    void fileNamesTakeTheExtensionFromTheBaseName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("contentType");
        // The two kinds of name treat case differently: the media name keeps JPG as written, the
        // slider name lowers it to jpg. Type detection ignores the case.
        QTest::newRow("upper-case picture")
            << u"/tmp/a/Photo.JPG"_s << u"image"_s << u"post_7_2.JPG"_s << u"posts/slider_7_2.jpg"_s
            << u"image/jpeg"_s;
        // The dot in my.photos must not count. With no extension the media name still ends in its
        // dot, the slider name has none, and the content type falls back to image/jpeg.
        QTest::newRow("dot in a folder, none in the name")
            << u"/home/u/my.photos/scan"_s << u"file"_s << u"post_7_2."_s << u"posts/slider_7_2"_s
            << u"image/jpeg"_s;
        // Only the part after the last slash decides, so the result is mov and not something taken
        // from x.png.
        QTest::newRow("folder that looks like a path step")
            << u"/tmp/x.png/../clip.mov"_s << u"video"_s << u"post_7_2.mov"_s
            << u"posts/slider_7_2.mov"_s << u"image/jpeg"_s;
        // With several dots the last one counts: a.b.webp gives webp.
        QTest::newRow("webp") << u"/tmp/a.b.webp"_s << u"image"_s << u"post_7_2.webp"_s
                              << u"posts/slider_7_2.webp"_s << u"image/webp"_s;
        QTest::newRow("voice") << u"/tmp/v.m4a"_s << u"audio"_s << u"post_7_2.m4a"_s
                               << u"posts/slider_7_2.m4a"_s << u"image/jpeg"_s;
    }
    void fileNamesTakeTheExtensionFromTheBaseName() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, media);
        QFETCH(QString, slider);
        QFETCH(QString, contentType);
        QCOMPARE(ComposerRules::getFileType(path), kind);
        QCOMPARE(ComposerRules::mediaStoragePath(7, 2, path), media);
        QCOMPARE(ComposerRules::sliderStoragePath(7, 2, path), slider);
        QCOMPARE(ComposerRules::sliderContentType(path), contentType);
        // Storage names never climb out of their folder.
        QVERIFY(!media.contains(u'/'));
    }

    // Refusal and close question are separate answers: a draft can be unfit to publish and still
    // hold something the user would lose on closing.
    void emptyPostsAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("media");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("asksOnClose");
        // Whitespace counts as no text. With nothing else attached the message is the one for an
        // empty post, and closing needs no question.
        QTest::newRow("nothing") << u"  \n"_s << false << false << false
                                 << u"لا يمكن نشر منشور فارغ"_s << false;
        // A link or a background does not make a post by itself, but it changes the message and
        // makes closing ask.
        QTest::newRow("link only")
            << u" "_s << false << true << false << u"يرجى كتابة محتوى أو إضافة صورة"_s << true;
        QTest::newRow("background only")
            << QString() << false << false << true << u"يرجى كتابة محتوى أو إضافة صورة"_s << true;
        // A picture is enough without text, so there is no refusal.
        QTest::newRow("picture only") << QString() << true << false << false << QString() << true;
        QTest::newRow("text") << u"مرحبا"_s << false << false << false << QString() << true;
    }
    void emptyPostsAreRefused() {
        QFETCH(QString, text);
        QFETCH(bool, media);
        QFETCH(bool, link);
        QFETCH(bool, background);
        QFETCH(QString, refusal);
        QFETCH(bool, asksOnClose);
        // validate gives no value when the draft is accepted, which the rows write as an empty
        // refusal.
        QCOMPARE(ComposerRules::validate(text, media, link, background).value_or(QString()),
                 refusal);
        QCOMPARE(ComposerRules::needsCloseDialog(text, media, link, background), asksOnClose);
    }
};

HALVIO_REGISTER_TEST(ComposerRulesTest)
#include "composer_rules_test.moc"
