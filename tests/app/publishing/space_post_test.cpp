// The space post record: what a row or a written map gives, what fails it, and the feed post
// it turns into.
#include "app/publishing/space_post.h"
#include "app/publishing/space_posts_service.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::PostType;
using halvio::ReactionType;
using halvio::SpacePost;
using halvio::SpacePostsService;

// Checks the conversions around SpacePost: JSON into a record with fromJson, the record back into
// JSON with toJson, a partial edit with copyWith, and the step to a feed post in
// SpacePostsService. The slots share no state, so each one builds its own records and can run
// alone. A slot whose name ends in _data fills a table, and QtTest then runs the slot of the same
// name once for each row, which takes its values with QFETCH.
class SpacePostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRowsLeniently() {
        // A missing created_at is expected to become the time of reading. The bound lies one
        // second back, so the check also holds if that time is cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const SpacePost bare = SpacePost::fromJson({{u"id"_s, u"p1"_s}});
        QVERIFY(bare.spaceId.isEmpty() && bare.authorId.isEmpty() && bare.mediaUrls.isEmpty());
        QCOMPARE(bare.likesCount, 0);
        QVERIFY(!bare.currentUserReaction);
        QVERIFY(bare.createdAt >= before);

        // A posts row: the author in user_id with the profile embed, one medium in media_url.
        const SpacePost row = SpacePost::fromJson(
            {{u"id"_s, u"p2"_s},
             {u"user_id"_s, u"u1"_s},
             {u"profiles"_s, QJsonObject{{u"name"_s, u"سارة"_s}}},
             {u"media_url"_s, u"https://x/a.jpg"_s},
             {u"link_meta"_s, QJsonObject{{u"label"_s, u"A"_s}, {u"title"_s, u"B"_s}}},
             {u"location_latitude"_s, u"24.5"_s},
             {u"location_longitude"_s, 24},
             {u"is_slider"_s, false},
             {u"isSlider"_s, true},
             {u"is_anonymous"_s, u"true"_s},
             {u"space_is_gold_verified"_s, true},
             {u"current_user_reaction"_s, u"nothing-like-it"_s},
             {u"created_at"_s, u"2026-01-02T03:04:05Z"_s}});
        QCOMPARE(row.authorId, u"u1"_s);
        QCOMPARE(row.authorName, u"سارة"_s);
        QCOMPARE(row.mediaUrls, QStringList{u"https://x/a.jpg"_s});
        // link_meta holds both a label, A, and a title, B; the label wins.
        QCOMPARE(row.linkTitle.value_or(QString()), u"A"_s);
        // The latitude came as the text "24.5" and the longitude as the whole number 24; both must
        // end up as doubles. The fallback 0 makes an absent value fail here.
        QCOMPARE(row.locationLatitude.value_or(0), 24.5);
        QCOMPARE(row.locationLongitude.value_or(0), 24.0);
        // The row has is_slider false and isSlider true, so a false under one spelling must not
        // hide a true under the other.
        QVERIFY(row.isSlider);
        // The text "true" is not a boolean: it reads as false and does not fail the row.
        QVERIFY(!row.isAnonymous);
        QVERIFY(row.isSpaceGoldVerified);
        QVERIFY(!row.currentUserReaction);
        QCOMPARE(row.createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        // A link_title of its own goes before the label in link_meta, so C beats A. The map has no
        // id either, which is accepted.
        QCOMPARE(SpacePost::fromJson({{u"link_title"_s, u"C"_s},
                                      {u"link_meta"_s, QJsonObject{{u"label"_s, u"A"_s}}}})
                     .linkTitle.value_or(QString()),
                 u"C"_s);
    }

    void unknownReactionNamesCountForNone() {
        QJsonObject counts;
        counts.insert(u"love"_s, 3);
        counts.insert(u"like"_s, 2);
        counts.insert(u"zzz-unknown"_s, 5);
        const SpacePost p = SpacePost::fromJson(
            {{u"reaction_counts"_s, counts}, {u"current_user_reaction"_s, u"wow"_s}});
        QCOMPARE(p.reactionCounts.value(ReactionType::Love), 3);
        QCOMPARE(p.reactionCounts.value(ReactionType::Like), 2);
        // Three names went in and two came out: the 5 of the unknown name is dropped, not stored
        // under None.
        QCOMPARE(p.reactionCounts.size(), 2);
        QVERIFY(p.currentUserReaction.value_or(ReactionType::None) == ReactionType::Wow);
    }

    // Each map holds one wrong field and nothing else. Missing fields are accepted, so the
    // exception can only come from the field the row names.
    void wrongKindsFail_data() {
        QTest::addColumn<QJsonObject>("map");
        QTest::newRow("numeric id") << QJsonObject{{u"id"_s, 5}};
        QTest::newRow("media not a list") << QJsonObject{{u"media_urls"_s, u"x"_s}};
        QTest::newRow("media with a number") << QJsonObject{{u"media_urls"_s, QJsonArray{1}}};
        // Counters are stricter than coordinates: "3" fails here, while the latitude "24.5" is
        // read as a number in readsRowsLeniently.
        QTest::newRow("counter as text") << QJsonObject{{u"likes_count"_s, u"3"_s}};
        QTest::newRow("coordinate not a number")
            << QJsonObject{{u"location_latitude"_s, u"north"_s}};
        QTest::newRow("time not ISO") << QJsonObject{{u"created_at"_s, u"yesterday"_s}};
        // Even an empty array fails, because the kind of the value decides and not its content.
        QTest::newRow("counts not a map") << QJsonObject{{u"reaction_counts"_s, QJsonArray{}}};
    }
    void wrongKindsFail() {
        QFETCH(QJsonObject, map);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SpacePost::fromJson(map));
    }

    void writesWhatItReads() {
        SpacePost p;
        p.id = u"p"_s;
        p.spaceId = u"s"_s;
        p.spaceName = u"مساحة"_s;
        p.authorId = u"a"_s;
        p.authorName = u"ك"_s;
        p.content = u"نص"_s;
        p.mediaUrls = {u"https://x/1.png"_s, u"https://x/2.png"_s};
        p.isAnonymous = true;
        p.anonymousName = u"مجهول"_s;
        p.locationId = u"l1"_s;
        p.locationName = u"جدة"_s;
        p.locationLatitude = 21.5;
        p.locationLongitude = 39.2;
        p.reactionCounts = {{ReactionType::Sad, 4}};
        p.currentUserReaction = ReactionType::Sad;
        // A time in UTC without milliseconds, so the round trip does not depend on how finely the
        // text form keeps time.
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(1, 0), Qt::UTC);
        p.updatedAt = p.createdAt;
        const QJsonObject map = p.toJson();
        // The count includes keys written as null. Adding a key to toJson or dropping one means
        // changing this number.
        QCOMPARE(map.size(), 37);
        // QJsonObject gives an undefined value for a missing key, and isNull is false for that. So
        // this proves that both keys are written, with null in them.
        QVERIFY(map.value(u"link_url"_s).isNull() && map.value(u"link_title"_s).isNull());
        QVERIFY(!map.contains(u"link_meta"_s));
        QCOMPARE(SpacePost::fromJson(map), p);
        // Only what is given changes.
        SpacePost::Changes c;
        c.likesCount = 4;
        const SpacePost q = p.copyWith(c);
        QCOMPARE(q.likesCount, 4);
        // A flag, an optional text and an optional coordinate left unset in the changes must keep
        // their values and not fall back to defaults.
        QVERIFY(q.isAnonymous);
        QCOMPARE(q.anonymousName, p.anonymousName);
        QCOMPARE(q.locationLongitude, p.locationLongitude);
    }

    void feedPostOfASpacePost_data() {
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        // The extension is in capitals, so it has to be matched without regard to case.
        QTest::newRow("one picture")
            << QStringList{u"https://x/A.JPG"_s} << QString() << int(PostType::Image) << u"image"_s;
        QTest::newRow("sound") << QStringList{u"https://x/a.mp3"_s} << QString()
                               << int(PostType::Audio) << u"voice"_s;
        // The two mappings are separate: the feed post is an image while the stored type is text,
        // and the link beside it changes neither.
        QTest::newRow("webp") << QStringList{u"https://x/a.webp"_s} << u"https://l"_s
                              << int(PostType::Image) << u"text"_s;
        QTest::newRow("link only")
            << QStringList{} << u"https://l"_s << int(PostType::Link) << u"link"_s;
        QTest::newRow("nothing") << QStringList{} << QString() << int(PostType::Text) << u"text"_s;
    }
    void feedPostOfASpacePost() {
        QFETCH(QStringList, media);
        QFETCH(QString, link);
        QFETCH(int, type);
        QFETCH(QString, stored);
        SpacePost s;
        s.id = u"p"_s;
        s.authorId = u"a"_s;
        s.spaceName = u"مساحتي"_s;
        s.mediaUrls = media;
        // An empty column means no link at all, so linkUrl stays unset instead of holding an empty
        // string.
        if (!link.isEmpty())
            s.linkUrl = link;
        const halvio::Post p = SpacePostsService::convertToFeedPost(s);
        QCOMPARE(int(p.type), type);
        // The space's name stands as the user name; authorName was left empty above.
        QCOMPARE(p.userName, u"مساحتي"_s);
        QVERIFY(p.isSpacePost);
        QCOMPARE(p.postSourceType.value_or(QString()), u"space_post"_s);
        QCOMPARE(p.mediaUrl.has_value(), !media.isEmpty());
        QVERIFY(!p.mediaUrls);
        // A link without title, description or picture carries no details.
        QVERIFY(!p.linkMeta);
        const std::optional<QString> linkUrl =
            link.isEmpty() ? std::nullopt : std::optional<QString>(link);
        QCOMPARE(SpacePostsService::storedType(media, linkUrl), stored);
    }
};

HALVIO_REGISTER_TEST(SpacePostTest)
#include "space_post_test.moc"
