// Reaction kinds: the exact stored-text match and the irregular rows of the looks table.
#include "app/reactions/reaction_type.h"
#include "app/reactions/reaction_visuals.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ReactionType;
using halvio::ReactionVisuals;

// Qt Test runs each slot whose name ends in _data first, then calls the slot of the same name once
// per row, so a failure names the row. The tables overlap: looks covers every attribute of a few
// kinds, while labelTable covers position, stored name and label of all thirty. Adding, renaming
// or reordering a kind means changing both the rows and the two size checks.
class ReactionVisualsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedTextMatchesExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ReactionType>("kind");
        QTest::newRow("like") << u"like"_s << ReactionType::Like;
        QTest::newRow("capitalised") << u"Like"_s << ReactionType::None;
        QTest::newRow("leading space") << u" like"_s << ReactionType::None;
        QTest::newRow("upper case") << u"LIKE"_s << ReactionType::None;
        // The rows from here to "numeric" are texts that match no stored name, and each must fall
        // back to None rather than to a near match. "0" is refused although 0 is the numeric value
        // of Like, so the text is never read as a number.
        QTest::newRow("chat reaction") << u"laugh"_s << ReactionType::None;
        QTest::newRow("alias") << u"haha"_s << ReactionType::None;
        QTest::newRow("empty") << QString() << ReactionType::None;
        QTest::newRow("numeric") << u"0"_s << ReactionType::None;
        // None is both the match for "none" and the fallback for unknown text, so this row alone
        // cannot tell the two apart.
        QTest::newRow("none") << u"none"_s << ReactionType::None;
        QTest::newRow("last kind") << u"goodluck"_s << ReactionType::Goodluck;
    }
    void storedTextMatchesExactly() {
        QFETCH(QString, text);
        QFETCH(ReactionType, kind);
        // Both sides go through toString, so a failure prints two readable names instead of bare
        // enum values. Equal names do mean equal kinds here, because
        // everyKindRoundTripsInTableOrder shows that no two kinds share a name.
        QCOMPARE(halvio::toString(halvio::reactionTypeFromString(text)), halvio::toString(kind));
    }

    void everyKindRoundTripsInTableOrder() {
        const QList<ReactionType>& all = halvio::allReactionTypes();
        // Thirty entries with None last: Like has index 0, Goodluck 28 and None 29.
        QCOMPARE(all.size(), 30);
        QCOMPARE(halvio::toString(all.first()), u"like"_s);
        QCOMPARE(halvio::toString(all.last()), u"none"_s);
        for (int i = 0; i < all.size(); ++i) {
            // The enum's numeric value must equal the index in the list, so moving an enumerator
            // without moving its list entry, or the reverse, fails here.
            QCOMPARE(static_cast<int>(all.at(i)), i);
            // Reading a kind's own name must give back that same kind. If two kinds had one name,
            // the text could lead to only one of them and the other would fail.
            QVERIFY(halvio::reactionTypeFromString(halvio::toString(all.at(i))) == all.at(i));
        }
    }

    void looks_data() {
        QTest::addColumn<ReactionType>("kind");
        QTest::addColumn<QString>("label");
        // The column is uint because QColor::rgba() returns an unsigned 0xAARRGGBB value. Data
        // streamed into a row must have exactly the type its column declares.
        QTest::addColumn<uint>("argb");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("animation");
        QTest::newRow("like, hamza below")
            << ReactionType::Like << u"إعجبني"_s << 0xFF448AFFu << u"assets/reactions/Like.svg"_s
            << u"assets/animation icon lottiefiles/Like.json"_s;
        // Celebrate has its own label and colour and takes only the two files from Like. A lookup
        // that swapped in Like's whole row would fail on the label.
        QTest::newRow("celebrate borrows like")
            << ReactionType::Celebrate << u"تهانينا"_s << 0xFFFFC107u
            << u"assets/reactions/Like.svg"_s << u"assets/animation icon lottiefiles/Like.json"_s;
        QTest::newRow("insightful borrows like")
            << ReactionType::Insightful << u"مفيد"_s << 0xFFFBC02Du
            << u"assets/reactions/Like.svg"_s << u"assets/animation icon lottiefiles/Like.json"_s;
        QTest::newRow("love") << ReactionType::Love << u"أحببتُه"_s << 0xFFFF5252u
                              << u"assets/reactions/Love.svg"_s
                              << u"assets/animation icon lottiefiles/Love.json"_s;
        // Two kinds may have the same colour, here 0xFFFF5252, so a colour cannot be used to find
        // its kind.
        QTest::newRow("idisagree shares love's colour")
            << ReactionType::Idisagree << u"لا أتفق"_s << 0xFFFF5252u
            << u"assets/reactions/Idisagree.svg"_s
            << u"assets/animation icon lottiefiles/Idisagree.json"_s;
        // The file names start with a small f, unlike the other rows. On a case-sensitive file
        // system "Funny.svg" would be a different file.
        QTest::newRow("funny in lower case")
            << ReactionType::Funny << u"مضحك جدا"_s << 0xFFFFAB40u
            << u"assets/reactions/funny.svg"_s << u"assets/animation icon lottiefiles/funny.json"_s;
        QTest::newRow("sad, last own colour")
            << ReactionType::Sad << u"حزين"_s << 0xFF607D8Bu << u"assets/reactions/Sad.svg"_s
            << u"assets/animation icon lottiefiles/Sad.json"_s;
        // The marks are written as escapes to fix their order, U+0651 before U+064E. Unicode
        // normalisation would swap them, and QString compares code unit by code unit, so a
        // normalised label would look the same and still fail.
        QTest::newRow("godbless grey") << ReactionType::Godbless << u"بارك الل\u0651\u064eه فيك"_s
                                       << 0xFF9E9E9Eu << u"assets/reactions/Godbless.svg"_s
                                       << u"assets/animation icon lottiefiles/Godbless.json"_s;
        QTest::newRow("goodluck grey") << ReactionType::Goodluck << u"بالتوفيق"_s << 0xFF9E9E9Eu
                                       << u"assets/reactions/Goodluck.svg"_s
                                       << u"assets/animation icon lottiefiles/Goodluck.json"_s;
        // None has a still picture, Like's, but neither a label nor an animation path. QString's
        // == treats null and empty as equal, so this null label and the u""_s in labelTable accept
        // the same result.
        QTest::newRow("none") << ReactionType::None << QString() << 0xFF9E9E9Eu
                              << u"assets/reactions/Like.svg"_s << QString();
    }
    void looks() {
        QFETCH(ReactionType, kind);
        QFETCH(QString, label);
        QFETCH(uint, argb);
        QFETCH(QString, icon);
        QFETCH(QString, animation);
        QCOMPARE(ReactionVisuals::displayName(kind), label);
        // rgba() keeps the alpha byte, while rgb() would report it as opaque, so a translucent
        // colour with the right red, green and blue still fails.
        QCOMPARE(ReactionVisuals::color(kind).rgba(), argb);
        QCOMPARE(ReactionVisuals::assetPath(kind), icon);
        QCOMPARE(ReactionVisuals::lottiePath(kind), animation);
        // The expected value comes from the kind, not from a column: Celebrate and Insightful
        // count as having an animation although the file they name is Like's.
        QCOMPARE(ReactionVisuals::hasLottie(kind), kind != ReactionType::None);
    }

    // Every kind in its position, its stored name and its label code unit for code unit: the
    // marks of "الله" come shadda first.
    void labelTable_data() {
        // The position is the index into allReactionTypes(). The rows must run from 0 to 29
        // without a gap to cover every kind.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("like") << 0 << u"like"_s << QString(u"إعجبني"_s);
        QTest::newRow("dislike") << 1 << u"dislike"_s << QString(u"لم يعجبني"_s);
        QTest::newRow("celebrate") << 2 << u"celebrate"_s << QString(u"تهانينا"_s);
        QTest::newRow("support") << 3 << u"support"_s << QString(u"دعم"_s);
        QTest::newRow("love") << 4 << u"love"_s << QString(u"أحببتُه"_s);
        QTest::newRow("funny") << 5 << u"funny"_s << QString(u"مضحك جدا"_s);
        QTest::newRow("amazing") << 6 << u"amazing"_s << QString(u"مدهش"_s);
        QTest::newRow("wow") << 7 << u"wow"_s << QString(u"واااو"_s);
        QTest::newRow("impossible") << 8 << u"impossible"_s << QString(u"محال"_s);
        QTest::newRow("idisagree") << 9 << u"idisagree"_s << QString(u"لا أتفق"_s);
        QTest::newRow("itshot") << 10 << u"itshot"_s << QString(u"الجو حار"_s);
        QTest::newRow("itscold") << 11 << u"itscold"_s << QString(u"الجو بارد"_s);
        QTest::newRow("imsick") << 12 << u"imsick"_s << QString(u"أنا مريض"_s);
        QTest::newRow("boring") << 13 << u"boring"_s << QString(u"ممل"_s);
        QTest::newRow("congrat") << 14 << u"congrat"_s << QString(u"مبروك"_s);
        QTest::newRow("disgust") << 15 << u"disgust"_s << QString(u"مقرف"_s);
        QTest::newRow("done") << 16 << u"done"_s << QString(u"أحسنت"_s);
        QTest::newRow("crying") << 17 << u"crying"_s << QString(u"أبكيتني"_s);
        QTest::newRow("angry") << 18 << u"angry"_s << QString(u"غاضب"_s);
        QTest::newRow("sad") << 19 << u"sad"_s << QString(u"حزين"_s);
        QTest::newRow("insightful") << 20 << u"insightful"_s << QString(u"مفيد"_s);
        QTest::newRow("godbless") << 21 << u"godbless"_s << QString(u"بارك الل\u0651\u064eه فيك"_s);
        QTest::newRow("eidmubarak") << 22 << u"eidmubarak"_s << QString(u"عيد مبارك"_s);
        // The same mark order as in "godbless" applies to all three labels that contain this word:
        // godbless, godgrant and godhave.
        QTest::newRow("godgrant") << 23 << u"godgrant"_s << QString(u"الل\u0651\u064eه يشافيك"_s);
        QTest::newRow("ramadankareem") << 24 << u"ramadankareem"_s << QString(u"رمضان كريم"_s);
        QTest::newRow("blessedfriday") << 25 << u"blessedfriday"_s << QString(u"جمعة مباركة"_s);
        QTest::newRow("godhave") << 26 << u"godhave"_s << QString(u"الل\u0651\u064eه يرحمه"_s);
        QTest::newRow("wonderful") << 27 << u"wonderful"_s << QString(u"رائع"_s);
        QTest::newRow("goodluck") << 28 << u"goodluck"_s << QString(u"بالتوفيق"_s);
        QTest::newRow("none") << 29 << u"none"_s << QString(u""_s);
    }
    void labelTable() {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, label);
        // The size is checked before at() is called, because an index past the end of a QList is a
        // precondition violation and not a reported test failure.
        QCOMPARE(halvio::allReactionTypes().size(), 30);
        // The kind is found by its position and not named in the row, so one row ties together
        // order, stored name and label. If two entries changed places, both of their rows would
        // fail.
        const ReactionType kind = halvio::allReactionTypes().at(position);
        QCOMPARE(halvio::toString(kind), name);
        QCOMPARE(ReactionVisuals::displayName(kind), label);
    }

    // The post card's neutral "أعجبني" (hamza above) must never pass for a kind's label.
    void neutralLabelIsNoKindsLabel() {
        for (ReactionType kind : halvio::allReactionTypes())
            QVERIFY(ReactionVisuals::displayName(kind) != u"أعجبني"_s);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it. Without
// that include the meta-object code that Q_OBJECT promises would be missing at link time.
HALVIO_REGISTER_TEST(ReactionVisualsTest)
#include "reaction_visuals_test.moc"
