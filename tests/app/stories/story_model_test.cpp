// The story record, its style texts and the grouping of the bar, without a backend.
#include "app/stories/add_story_sheet.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_bar.h"
#include "app/stories/story.h"
#include "app/stories/story_card.h"
#include "app/stories/story_style.h"
#include "app/stories/story_video_player.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Builds a row with the four fields that the tests here rely on, so that a case only has to state
// what differs from a row that reads.
QJsonObject row(const QString& id, const QString& user, const QJsonObject& extra = {}) {
    QJsonObject r{{u"id"_s, id},
                  {u"user_id"_s, user},
                  {u"created_at"_s, u"2026-01-01T10:00:00.000Z"_s},
                  {u"expires_at"_s, u"2026-01-02T10:00:00.000Z"_s}};
    // Inserting into a QJsonObject replaces the value of a key that is already there, so extra
    // wins over the defaults above. That is how a case can null the expiry or set its own dates.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Goes through Story::fromMap like a delivered row and dereferences the result unchecked, so the
// arguments must form a row that reads. The far-off default expiry keeps a story current unless a
// test passes its own.
Story story(const QString& id, const QString& user, const QString& created,
            const QString& expires = u"2999-01-01T00:00:00Z"_s) {
    return *Story::fromMap(row(id, user, {{u"created_at"_s, created}, {u"expires_at"_s, expires}}));
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot once per row of the matching _data
// slot. The slots share no members, so they do not depend on their order.
class StoryModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each extra is laid over the defaults of row(). A fontSize of -1.0 stands for no size
    // expected, and where reads is false the last three columns are only fillers that rowsRead
    // never fetches.
    void rowsRead_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("no type is text")
            << QJsonObject{} << true << u"text"_s << u"مستخدم"_s << -1.0;
        QTest::newRow("another type is text")
            << QJsonObject{{u"type"_s, u"poll"_s}} << true << u"text"_s << u"مستخدم"_s << -1.0;
        QTest::newRow("video, named author")
            << QJsonObject{{u"type"_s, u"video"_s},
                           {u"profiles"_s, QJsonObject{{u"name"_s, u"سارة"_s}}}}
            << true << u"video"_s << u"سارة"_s << -1.0;
        // A size sent as text is converted, here "18" to 18.0, while text that does not convert
        // rejects the whole row rather than just dropping the size.
        QTest::newRow("size as text")
            << QJsonObject{{u"font_size"_s, u"18"_s}} << true << u"text"_s << u"مستخدم"_s << 18.0;
        QTest::newRow("size that is no number")
            << QJsonObject{{u"font_size"_s, u"abc"_s}} << false << QString() << QString() << -1.0;
        QTest::newRow("text that is a number")
            << QJsonObject{{u"text"_s, 5}} << false << QString() << QString() << -1.0;
        // QJsonValue() is a JSON null, so the key stays in the row and only its value is empty.
        QTest::newRow("no expiry") << QJsonObject{{u"expires_at"_s, QJsonValue()}} << false
                                   << QString() << QString() << -1.0;
    }
    void rowsRead() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, reads);
        const std::optional<Story> s = Story::fromMap(row(u"s1"_s, u"u1"_s, extra));
        // A failed QCOMPARE leaves the slot, so past the return below s is known to hold a story.
        QCOMPARE(s.has_value(), reads);
        if (!reads)
            return;
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(double, fontSize);
        QCOMPARE(Story::toString(s->type), type);
        QCOMPARE(s->name, name);
        QCOMPARE(s->avatarUrl, QString());
        if (fontSize < 0)
            QVERIFY(!s->fontSize);
        else
            QCOMPARE(*s->fontSize, fontSize);
        // A round trip keeps it.
        QCOMPARE(Story::fromMap(s->toMap())->toMap(), s->toMap());
    }

    // One bad row is left out; the others stay in order.
    void badRowSkipped() {
        const QJsonArray rows{row(u"a"_s, u"u"_s),
                              row(u"b"_s, u"u"_s, {{u"font_size"_s, u"abc"_s}}),
                              row(u"c"_s, u"u"_s)};
        int skipped = 0;
        // The count of rejected rows comes back through the pointer; a and c remain, so c moves up
        // to index 1.
        const QList<Story> list = Story::listFromRows(rows, &skipped);
        QCOMPARE(skipped, 1);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).id, u"c"_s);
    }

    void colours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("background");
        // Six digits get full alpha, and text that does not read as a colour falls back to the
        // opaque 0xFF4267B2.
        QTest::newRow("six digits") << u"#1976D2"_s << QRgb(0xFF1976D2);
        QTest::newRow("no hash") << u"1976D2"_s << QRgb(0xFF4267B2);
        QTest::newRow("eight digits keep alpha") << u"#801976D2"_s << QRgb(0x801976D2);
        QTest::newRow("not hexadecimal") << u"#GGGGGG"_s << QRgb(0xFF4267B2);
    }
    // The story has neither a gradient nor a pattern, so background and accent must both come from
    // bgColor alone.
    void colours() {
        QFETCH(QString, text);
        QFETCH(QRgb, background);
        Story s = story(u"s"_s, u"u"_s, u"2026-01-01T00:00:00Z"_s);
        s.bgColor = text;
        QCOMPARE(StoryStyle::background(s).rgba(), background);
        QCOMPARE(StoryStyle::accent(s).rgba(), background);
    }

    // The steps build on one story: bgColor stays black throughout, so each later result shows
    // which field takes precedence over it.
    void gradientsAndPatterns() {
        Story s = story(u"s"_s, u"u"_s, u"2026-01-01T00:00:00Z"_s);
        s.bgColor = u"#000000"_s;
        s.gradientColors = u"#388E3C, #1976D2"_s;
        QCOMPARE(StoryStyle::gradient(s.gradientColors).size(), 2);
        QCOMPARE(StoryStyle::accent(s).rgba(), QRgb(0xFF388E3C));
        // One entry that does not read empties the whole gradient, even though the first is valid,
        // and the accent drops back to bgColor.
        s.gradientColors = u"#388E3C, blue"_s;
        QVERIFY(StoryStyle::gradient(s.gradientColors).isEmpty());
        QCOMPARE(StoryStyle::accent(s).rgba(), QRgb(0xFF000000));
        // The bar's ring turns what does not read green.
        const QList<QColor> ring = StoryStyle::ringColours(s.gradientColors);
        // Unlike gradient(), ringColours() judges entry by entry: the list keeps its length and
        // only "blue" is replaced.
        QCOMPARE(ring.size(), 2);
        QCOMPARE(ring.at(1).rgb(), QRgb(0xFF4CAF50));
        // A known pattern decides the background ahead of the black bgColor. An unknown one gives
        // the default blue, not bgColor.
        s.pattern = u"بحر"_s;
        QCOMPARE(StoryStyle::background(s).rgba(), QRgb(0xFF1976D2));
        s.pattern = u"مجهول"_s;
        QCOMPARE(StoryStyle::background(s).rgba(), QRgb(0xFF4267B2));
    }

    // The cutoff for black text lies between the yellow and the two light colours marked as just
    // under, so a change to the brightness formula or its limit is likely to show in these rows.
    void textColourAndWeights_data() {
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<bool>("black");
        QTest::newRow("white") << QRgb(0xFFFFFFFF) << true;
        QTest::newRow("yellow") << QRgb(0xFFFFEB3B) << true;
        QTest::newRow("amber just under") << QRgb(0xFFFFC107) << false;
        QTest::newRow("lilac just under") << QRgb(0xFFE1BEE7) << false;
        QTest::newRow("default blue") << QRgb(0xFF4267B2) << false;
        QTest::newRow("black") << QRgb(0xFF000000) << false;
    }
    void textColourAndWeights() {
        QFETCH(QRgb, background);
        QFETCH(bool, black);
        QCOMPARE(StoryStyle::autoTextColour(QColor::fromRgba(background)) == QColor(Qt::black),
                 black);
        // These checks do not use the row's data and simply repeat for each one. Without a stored
        // weight, story text falls back to 600 but a caption to 700.
        QCOMPARE(StoryStyle::textWeight(u"FontWeight.w700"_s), 700);
        QCOMPARE(StoryStyle::textWeight(std::nullopt), 600);
        QCOMPARE(StoryStyle::captionWeight(std::nullopt), 700);
        QCOMPARE(StoryStyle::captionWeight(u"FontWeight.w400"_s), 400);
        QCOMPARE(StoryStyle::colourText(QColor::fromRgba(0xFF4267B2)), u"#4267B2"_s);
    }

    // The values 0.33 and 0.66 pin the borders: each already belongs to the lower zone, center and
    // bottom.
    void overlayPlaces_data() {
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("place");
        QTest::newRow("0.2") << 0.2 << u"top"_s;
        QTest::newRow("0.33") << 0.33 << u"center"_s;
        QTest::newRow("0.66") << 0.66 << u"bottom"_s;
        QTest::newRow("0.95") << 0.95 << u"bottom"_s;
    }
    void overlayPlaces() {
        QFETCH(double, y);
        QFETCH(QString, place);
        QCOMPARE(StoryStyle::overlayPosition(y), place);
    }

    void barKeepsTheNewestPerAuthor() {
        // The time is passed in rather than read from the clock, so the outcome stays the same
        // whenever the test runs. The expiry of c1 lies 13 hours before it.
        const QDateTime now = QDateTime::fromString(u"2026-06-01T00:00:00Z"_s, Qt::ISODate);
        const QList<Story> delivered{
            story(u"b2"_s, u"B"_s, u"2026-05-31T12:00:00Z"_s),
            story(u"a1"_s, u"A"_s, u"2026-05-31T11:00:00Z"_s),
            story(u"b1"_s, u"B"_s, u"2026-05-31T10:00:00Z"_s),
            story(u"a2"_s, u"A"_s, u"2026-05-31T11:00:00Z"_s),
            story(u"c1"_s, u"C"_s, u"2026-05-30T11:00:00Z"_s, u"2026-05-31T11:00:00Z"_s),
        };
        const QList<Story> shown = StoriesBar::groupByAuthor(delivered, now);
        QCOMPARE(shown.size(), 2); // C's story expired
        QCOMPARE(shown.at(0).id, u"b2"_s);
        QCOMPARE(shown.at(1).id, u"a1"_s); // equal times keep the first seen
    }

    // The left column lists the keys that must remain for a second try; an empty list means that
    // no retry is expected.
    void retriesOnlyForMissingColumns_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("left");
        // Naming overlay_x costs more than that one key: overlay_text and effect must go too. An
        // error that names effect removes effect alone.
        QTest::newRow("schema cache names overlay_x")
            << u"Could not find the 'overlay_x' column of 'stories' in the schema cache"_s
            << QStringList{u"user_id"_s, u"type"_s, u"text"_s, u"media_url"_s};
        QTest::newRow("only effect")
            << u"column \"effect\" of relation \"stories\" does not exist"_s
            << QStringList{u"user_id"_s,   u"type"_s,      u"text"_s,
                           u"media_url"_s, u"overlay_x"_s, u"overlay_text"_s};
        QTest::newRow("network failure") << u"connection refused"_s << QStringList{};
    }
    void retriesOnlyForMissingColumns() {
        QFETCH(QString, error);
        QFETCH(QStringList, left);
        // No text is set here, yet the expected keys include text, so the row has to carry that
        // key regardless.
        StoriesApi::NewStory s;
        s.type = StoryType::image;
        s.overlayText = u"x"_s;
        s.overlayX = 0.5;
        s.effect = u"sepia"_s;
        const QJsonObject full = StoriesApi::storyRow(s, u"u"_s, u"https://h/x.jpg"_s);
        QVERIFY(!full.contains(u"created_at"_s)); // the server sets the times
        const std::optional<QJsonObject> reduced = StoriesApi::withoutMissingColumns(full, error);
        if (left.isEmpty()) {
            QVERIFY(!reduced);
            return;
        }
        QVERIFY(reduced);
        // Both lists are sorted because left is written in reading order, and only the set of keys
        // matters.
        QStringList keys = reduced->keys();
        keys.sort();
        left.sort();
        QCOMPARE(keys, left);
    }

    void videoTimes() {
        // The input is in milliseconds: 3,725,000 is 1 hour, 2 minutes and 5 seconds. The whole
        // hour is dropped, which leaves 02:05.
        QCOMPARE(StoryVideoPlayer::_formatTime((3600 + 125) * 1000), u"02:05"_s);
        QCOMPARE(StoryVideoPlayer::_formatTime(0), u"00:00"_s);
        Story s = story(u"s"_s, u"u"_s, u"2026-01-01T00:00:00Z"_s);
        // The overlay does not take the stored size as it is: 40 comes out as 28, and 8 is raised
        // to 12.
        s.fontSize = 40;
        QCOMPARE(StoryCard::overlaySize(s), 28.0);
        s.fontSize = 8;
        QCOMPARE(StoryCard::overlaySize(s), 12.0);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after its
// definition; without it the meta-object that Qt Test uses to find the slots would be undefined.
HALVIO_REGISTER_TEST(StoryModelTest)
#include "story_model_test.moc"
