// Reaction kinds: the exact stored-text match and the irregular rows of the looks table.
#include "app/reactions/reaction_type.h"
#include "app/reactions/reaction_visuals.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ReactionType;
using halvio::ReactionVisuals;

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
        QTest::newRow("chat reaction") << u"laugh"_s << ReactionType::None;
        QTest::newRow("alias") << u"haha"_s << ReactionType::None;
        QTest::newRow("empty") << QString() << ReactionType::None;
        QTest::newRow("numeric") << u"0"_s << ReactionType::None;
        QTest::newRow("none") << u"none"_s << ReactionType::None;
        QTest::newRow("last kind") << u"goodluck"_s << ReactionType::Goodluck;
    }
    void storedTextMatchesExactly() {
        QFETCH(QString, text);
        QFETCH(ReactionType, kind);
        QCOMPARE(halvio::toString(halvio::reactionTypeFromString(text)), halvio::toString(kind));
    }

    void everyKindRoundTripsInTableOrder() {
        const QList<ReactionType>& all = halvio::allReactionTypes();
        QCOMPARE(all.size(), 30);
        QCOMPARE(halvio::toString(all.first()), u"like"_s);
        QCOMPARE(halvio::toString(all.last()), u"none"_s);
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(static_cast<int>(all.at(i)), i);
            QVERIFY(halvio::reactionTypeFromString(halvio::toString(all.at(i))) == all.at(i));
        }
    }

    void looks_data() {
        QTest::addColumn<ReactionType>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<uint>("argb");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("animation");
        QTest::newRow("like, hamza below")
            << ReactionType::Like << u"إعجبني"_s << 0xFF448AFFu << u"assets/reactions/Like.svg"_s
            << u"assets/animation icon lottiefiles/Like.json"_s;
        QTest::newRow("celebrate borrows like")
            << ReactionType::Celebrate << u"تهانينا"_s << 0xFFFFC107u
            << u"assets/reactions/Like.svg"_s << u"assets/animation icon lottiefiles/Like.json"_s;
        QTest::newRow("insightful borrows like")
            << ReactionType::Insightful << u"مفيد"_s << 0xFFFBC02Du
            << u"assets/reactions/Like.svg"_s << u"assets/animation icon lottiefiles/Like.json"_s;
        QTest::newRow("love") << ReactionType::Love << u"أحببتُه"_s << 0xFFFF5252u
                              << u"assets/reactions/Love.svg"_s
                              << u"assets/animation icon lottiefiles/Love.json"_s;
        QTest::newRow("idisagree shares love's colour")
            << ReactionType::Idisagree << u"لا أتفق"_s << 0xFFFF5252u
            << u"assets/reactions/Idisagree.svg"_s
            << u"assets/animation icon lottiefiles/Idisagree.json"_s;
        QTest::newRow("funny in lower case")
            << ReactionType::Funny << u"مضحك جدا"_s << 0xFFFFAB40u
            << u"assets/reactions/funny.svg"_s << u"assets/animation icon lottiefiles/funny.json"_s;
        QTest::newRow("sad, last own colour")
            << ReactionType::Sad << u"حزين"_s << 0xFF607D8Bu << u"assets/reactions/Sad.svg"_s
            << u"assets/animation icon lottiefiles/Sad.json"_s;
        QTest::newRow("godbless grey") << ReactionType::Godbless << u"بارك اللَّه فيك"_s
                                       << 0xFF9E9E9Eu << u"assets/reactions/Godbless.svg"_s
                                       << u"assets/animation icon lottiefiles/Godbless.json"_s;
        QTest::newRow("goodluck grey") << ReactionType::Goodluck << u"بالتوفيق"_s << 0xFF9E9E9Eu
                                       << u"assets/reactions/Goodluck.svg"_s
                                       << u"assets/animation icon lottiefiles/Goodluck.json"_s;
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
        QCOMPARE(ReactionVisuals::color(kind).rgba(), argb);
        QCOMPARE(ReactionVisuals::assetPath(kind), icon);
        QCOMPARE(ReactionVisuals::lottiePath(kind), animation);
        QCOMPARE(ReactionVisuals::hasLottie(kind), kind != ReactionType::None);
    }

    // The post card's neutral "أعجبني" (hamza above) must never pass for a kind's label.
    void neutralLabelIsNoKindsLabel() {
        for (ReactionType kind : halvio::allReactionTypes())
            QVERIFY(ReactionVisuals::displayName(kind) != u"أعجبني"_s);
    }
};

HALVIO_REGISTER_TEST(ReactionVisualsTest)
#include "reaction_visuals_test.moc"
