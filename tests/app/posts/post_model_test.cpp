/*
 * Turns small JSON maps into Post records and checks what comes out, field by field, as refusals,
 * or as a whole record written and read again. Most tables hold JSON as text, which parseMap turns
 * into an object just before Post::fromMap sees it; the feed table holds objects and goes through
 * PostReadsApi::postFromFeedRow. Qt Test runs a slot once for each row that its _data partner
 * adds. The tests need no backend and share nothing but the constant text base, so they can run in
 * any order.
 */
#include "tests/app/posts/post_model_test.h"

#include "app/posts/post.h"
#include "app/posts/post_reads_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::PostType;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. The table tests therefore check for emptiness before they trust a result.
QJsonObject parseMap(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// A field as a JSON value, named as in the record; the map form for most, the rest by hand.
QJsonValue fieldOf(const Post& p, const QString& field) {
    // The fields named here are read from the record itself, so their rows test fromMap alone. A
    // field that reaches the end of the function passes through toMap as well.
    if (field == u"userName")
        return p.userName;
    if (field == u"userAvatar")
        return p.userAvatar;
    if (field == u"createdAt")
        return p.createdAt.toString(Qt::ISODateWithMs);
    if (field == u"isSpacePost")
        return p.isSpacePost;
    if (field == u"isCommunityPost")
        return p.isCommunityPost;
    if (field == u"isPinned")
        return p.isPinned;
    // An optional without a value becomes JSON null, which readsFields accepts as absent. A number
    // that is present stays a number, so the expected text 12 and the text "12" in quotes are
    // different results.
    if (field == u"reactionId")
        return p.reactionId ? QJsonValue(*p.reactionId) : QJsonValue();
    if (field == u"storyDuration")
        return p.storyDuration ? QJsonValue(*p.storyDuration) : QJsonValue();
    if (field == u"locationLatitude")
        return p.locationLatitude ? QJsonValue(*p.locationLatitude) : QJsonValue();
    if (field == u"locationId")
        return p.locationId ? QJsonValue(*p.locationId) : QJsonValue();
    if (field == u"hiddenAt")
        return p.hiddenAt ? QJsonValue(p.hiddenAt->toString(Qt::ISODateWithMs)) : QJsonValue();
    if (field == u"isSensitive")
        return p.isSensitive;
    if (field == u"authorIsVerified")
        return p.authorIsVerified ? QJsonValue(*p.authorIsVerified) : QJsonValue();
    // A key that toMap does not write comes back undefined, and readsFields counts that as absent,
    // just like null. A row that expects nothing must therefore spell its field exactly as toMap
    // does, or it passes without testing anything.
    const QJsonValue v = p.toMap().value(field);
    return v.isNull() ? QJsonValue() : v;
}

// Kept without braces so that a row can append more keys. The id must stay first and ten
// characters long with its comma, because refusesWrongKinds_data cuts it off by length. The +02:00
// offset gives the UTC row something to convert.
const QString base =
    u"\"id\":\"p1\",\"user_id\":\"u1\",\"created_at\":\"2026-03-01T10:00:00+02:00\""_s;

} // namespace

void PostModelTest::readsFields_data() {
    QTest::addColumn<QString>("map");      // JSON of the map handed to fromMap
    QTest::addColumn<QString>("field");    // the record's field
    QTest::addColumn<QString>("expected"); // JSON of the field's value; "" for absent

    // Builds the map as base plus the extra keys. The comma is added only when there are extra
    // keys, since a trailing comma would make the JSON invalid and the parsed map empty.
    auto row = [](const char* name, const QString& extra, const char* field,
                  const QString& expected) {
        QTest::newRow(name) << u"{"_s + base + (extra.isEmpty() ? QString() : u","_s + extra) +
                                   u"}"_s
                            << QString::fromLatin1(field) << expected;
    };
    // 10:00 at +02:00 is 08:00 in UTC, and the record's time is printed with milliseconds.
    row("time converted to UTC", {}, "createdAt", u"\"2026-03-01T08:00:00.000Z\""_s);
    // base already holds created_at, so both spellings are in the map and the March time must lose
    // to the January one.
    row("camelCase time wins", u"\"createdAt\":\"2026-01-01T00:00:00Z\""_s, "createdAt",
        u"\"2026-01-01T00:00:00.000Z\""_s);
    // A space instead of T, a single fraction digit and an offset without minutes must all be
    // understood; .5 is half a second and prints as .500.
    row("database time text", u"\"createdAt\":\"2026-01-01 05:06:07.5+00\""_s, "createdAt",
        u"\"2026-01-01T05:06:07.500Z\""_s);
    row("camelCase before snake_case", u"\"userId\":\"u2\""_s, "userId", u"\"u2\""_s);
    // A key that holds null counts as missing, so the other spelling still gets its turn and
    // supplies 4.
    row("null key falls through", u"\"likesCount\":null,\"likes_count\":4"_s, "likesCount", u"4"_s);
    // The list arrives as a text that holds JSON, hence the double escaping. Of its three elements
    // the empty text and the null are dropped, which leaves one address.
    row("media_urls as JSON text", u"\"media_urls\":\"[\\\"https://a/1.jpg\\\",\\\"\\\",null]\""_s,
        "mediaUrls", u"[\"https://a/1.jpg\"]"_s);
    // When no element survives the filter, the field is absent rather than an empty list. Broken
    // JSON text in the next row ends the same way and does not throw.
    row("media_urls of empty texts", u"\"media_urls\":[\"\",\"\"]"_s, "mediaUrls", {});
    row("media_urls broken JSON text", u"\"media_urls\":\"[oops\""_s, "mediaUrls", {});
    row("media_urls numbers as text", u"\"mediaUrls\":[7]"_s, "mediaUrls", u"[\"7\"]"_s);
    row("link_meta as JSON text", u"\"link_meta\":\"{\\\"title\\\":\\\"ع\\\"}\""_s, "linkMeta",
        u"{\"title\":\"ع\"}"_s);
    row("link_meta blank", u"\"link_meta\":\"  \""_s, "linkMeta", {});
    // The text is valid JSON but not a map, so it gives no link data, the same as blank text.
    row("link_meta JSON list", u"\"link_meta\":\"[1]\""_s, "linkMeta", {});
    // With both places set, the space's name wins over the community's. The next row shows that
    // the community flag is raised all the same.
    row("space and community: space names",
        u"\"space_id\":\"s\",\"community_id\":\"c\",\"space_name\":\"مساحتي\",\"community_name\":\"مجتمعي\""_s,
        "userName", u"\"مساحتي\""_s);
    row("space and community: both flags", u"\"space_id\":\"s\",\"community_id\":\"c\""_s,
        "isCommunityPost", u"true"_s);
    row("community without names", u"\"community_id\":\"c\""_s, "userName", u"\"مجتمع\""_s);
    // The source type alone, without a space_id, is enough to treat the post as a space's and
    // choose the fallback word for a space.
    row("space without names", u"\"post_source_type\":\"space_post\""_s, "userName",
        u"\"مساحة\""_s);
    row("user without names", {}, "userName", u"\"مستخدم\""_s);
    // The picture is a plain text, not an optional, so the expected JSON is an empty text in
    // quotes. An empty expected column would mean that the field is absent.
    row("absent picture", {}, "userAvatar", u"\"\""_s);
    row("community picture first",
        u"\"community_id\":\"c\",\"community_avatar\":\"c.png\",\"avatar_url\":\"u.png\""_s,
        "userAvatar", u"\"c.png\""_s);
    row("name override",
        u"\"user_name_override\":\"بديل\",\"space_id\":\"s\",\"space_name\":\"م\""_s, "userName",
        u"\"بديل\""_s);
    // Only JSON true pins a post. The text "true" reads as false without an error, while the same
    // text in isSaved is refused in refusesWrongKinds_data.
    row("pinned as text", u"\"is_pinned\":\"true\""_s, "isPinned", u"false"_s);
    row("pinned alone", u"\"pinned\":true"_s, "isPinned", u"true"_s);
    // Text made of digits is read as a number; other text, as in the next row, leaves the field
    // absent and does not throw.
    row("reaction id as text", u"\"reaction_id\":\"12\""_s, "reactionId", u"12"_s);
    row("reaction id other text", u"\"reaction_id\":\"joy\""_s, "reactionId", {});
    // The fraction is cut off, not rounded: 15.9 gives 15, not 16.
    row("story duration real", u"\"story_duration\":15.9"_s, "storyDuration", u"15"_s);
    row("story duration text", u"\"storyDuration\":\"24\""_s, "storyDuration", u"24"_s);
    row("latitude as text", u"\"location_latitude\":\"31.95\""_s, "locationLatitude", u"31.95"_s);
    row("location id number", u"\"location_id\":42"_s, "locationId", u"\"42\""_s);
    // Both unknown kinds land on the same key, none. The result there is 5, not the sum 7, and the
    // known kind keeps its own count.
    row("unknown reactions fold into none",
        u"\"reactionCounts\":{\"zz1\":2,\"zz2\":5,\"like\":1}"_s, "reactionCounts",
        u"{\"like\":1,\"none\":5}"_s);
    row("reader's reaction", u"\"currentUserReaction\":\"love\""_s, "currentUserReaction",
        u"\"love\""_s);
    // Reaction names are matched with their case, so "Love" is an unknown kind and becomes none.
    row("unknown reader's reaction", u"\"currentUserReaction\":\"Love\""_s, "currentUserReaction",
        u"\"none\""_s);
    row("followers privacy", u"\"privacy\":\"followers\""_s, "privacy", u"\"followers\""_s);
    row("public privacy", u"\"privacy\":\"public\""_s, "privacy", u"\"everyone\""_s);
    // This name is the key as toMap writes it, in snake_case, since fieldOf has no case of its own
    // for it.
    row("comment permission default", {}, "comment_permission", u"\"everyone\""_s);
    row("sensitive needs true", u"\"is_sensitive\":1"_s, "isSensitive", u"false"_s);
    row("hidden time", u"\"hiddenAt\":\"2026-02-02T02:02:02Z\""_s, "hiddenAt",
        u"\"2026-02-02T02:02:02.000Z\""_s);
    row("author badge", u"\"author_is_verified\":true"_s, "authorIsVerified", u"true"_s);
    // The expected column is unused here; readsFields checks the nested record in a branch of its
    // own.
    row("nested original",
        u"\"type\":\"shared\",\"originalPost\":{\"id\":\"o\",\"created_at\":\"2026-01-01T00:00:00Z\",\"type\":\"image\"}"_s,
        "originalPost", {});
}

void PostModelTest::readsFields() {
    QFETCH(QString, map);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QJsonObject object = parseMap(map);
    // Without this check a typo in a row would show up as a PostFormatError about a missing time,
    // far from its cause.
    QVERIFY2(!object.isEmpty(), "the row's JSON does not parse");
    const Post p = Post::fromMap(object);
    if (field == u"originalPost") {
        QVERIFY(p.originalPost);
        QCOMPARE(p.originalPost->id, u"o"_s);
        QCOMPARE(halvio::toString(p.originalPost->type), u"image"_s);
        return;
    }
    const QJsonValue got = fieldOf(p, field);
    // Undefined and null both pass as absent. A JSON empty text does not, so a field that should
    // be missing cannot slip through as an empty one.
    if (expected.isEmpty()) {
        QVERIFY2(got.isUndefined() || got.isNull(), qPrintable(field + u" is present"_s));
        return;
    }
    // QJsonDocument parses only a list or a map at the top level, so a bare value such as 4 is
    // wrapped to [4] and taken out again as the first element.
    const QJsonValue want =
        QJsonDocument::fromJson(u"["_s.append(expected).append(u"]"_s).toUtf8()).array().first();
    QCOMPARE(got, want);
}

// Maps that fromMap must refuse. Apart from the rows about the id and the time, they start from
// the valid base and add one bad key, so that key is what causes the refusal.
void PostModelTest::refusesWrongKinds_data() {
    QTest::addColumn<QString>("map");
    QTest::newRow("no creation time") << u"{\"id\":\"p\"}"_s;
    QTest::newRow("unparsable time") << u"{\"id\":\"p\",\"created_at\":\"yesterday\"}"_s;
    // A number is not taken as seconds since 1970; the time must be text.
    QTest::newRow("time as number") << u"{\"id\":\"p\",\"created_at\":1700000000}"_s;
    // Cuts the ten characters of the id and its comma off base, so that the number is the map's
    // only id.
    QTest::newRow("number id") << u"{\"id\":5,"_s + base.mid(10) + u"}"_s;
    // base still holds a valid user_id, but a wrong kind under the preferred spelling is an error
    // and does not fall through as null does.
    QTest::newRow("number user id") << u"{"_s + base + u",\"userId\":3}"_s;
    QTest::newRow("count as text") << u"{"_s + base + u",\"likes_count\":\"3\"}"_s;
    QTest::newRow("count as real") << u"{"_s + base + u",\"views_count\":2.5}"_s;
    QTest::newRow("saved as text") << u"{"_s + base + u",\"isSaved\":\"true\"}"_s;
    QTest::newRow("original not a map") << u"{"_s + base + u",\"originalPost\":\"p0\"}"_s;
    QTest::newRow("reaction count as text")
        << u"{"_s + base + u",\"reactionCounts\":{\"like\":\"1\"}}"_s;
    QTest::newRow("slider element number") << u"{"_s + base + u",\"slider_images\":[\"a\",2]}"_s;
    QTest::newRow("unparsable hide time") << u"{"_s + base + u",\"hiddenAt\":\"soon\"}"_s;
    // The nested post obeys the same rules as the outer one, and its failure refuses the whole map
    // instead of dropping just the original.
    QTest::newRow("original without time")
        << u"{"_s + base + u",\"originalPost\":{\"id\":\"o\"}}"_s;
}

void PostModelTest::refusesWrongKinds() {
    QFETCH(QString, map);
    const QJsonObject object = parseMap(map);
    // An empty map has no creation time and would be refused too, so without this check a row with
    // broken JSON would pass for the wrong reason.
    QVERIFY(!object.isEmpty());
    QVERIFY_THROWS_EXCEPTION(halvio::PostFormatError, Post::fromMap(object));
}

void PostModelTest::typeMapping_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<PostType>("type");
    QTest::addColumn<QString>("written"); // what a writer sends back
    QTest::newRow("text") << u"text"_s << PostType::Text << u"text"_s;
    QTest::newRow("image") << u"image"_s << PostType::Image << u"image"_s;
    QTest::newRow("video") << u"video"_s << PostType::Video << u"video"_s;
    QTest::newRow("audio") << u"audio"_s << PostType::Audio << u"audio"_s;
    QTest::newRow("voice") << u"voice"_s << PostType::Voice << u"voice"_s;
    QTest::newRow("link") << u"link"_s << PostType::Link << u"link"_s;
    QTest::newRow("shared") << u"shared"_s << PostType::Shared << u"shared"_s;
    QTest::newRow("live_ended") << u"live_ended"_s << PostType::LiveEnded << u"live_ended"_s;
    // Two spellings are read but one is written: toMap and toString use liveEnded, while the
    // backend is sent live_ended.
    QTest::newRow("liveEnded map form") << u"liveEnded"_s << PostType::LiveEnded << u"live_ended"_s;
    QTest::newRow("case matters") << u"Image"_s << PostType::Text << u"text"_s;
    QTest::newRow("unknown") << u"story"_s << PostType::Text << u"text"_s;
    // The null text marks a row whose map gets no type key at all; typeMapping tests for null, not
    // for empty.
    QTest::newRow("absent") << QString() << PostType::Text << u"text"_s;
}

void PostModelTest::typeMapping() {
    QFETCH(QString, backend);
    QFETCH(PostType, type);
    QFETCH(QString, written);
    QCOMPARE(halvio::toString(halvio::postTypeFromBackend(backend)), halvio::toString(type));
    QCOMPARE(halvio::toBackendValue(type), written);
    QJsonObject row = parseMap(u"{"_s + base + u"}"_s);
    if (!backend.isNull())
        row.insert(u"type"_s, backend);
    QCOMPARE(halvio::toString(Post::fromMap(row).type), halvio::toString(type));
    // Reads the post again from its own map, so the form of the type that toMap writes must be one
    // that fromMap accepts. For liveEnded that differs from the backend's form.
    QCOMPARE(halvio::toString(Post::fromMap(Post::fromMap(row).toMap()).type),
             halvio::toString(type));
}

void PostModelTest::writtenMapReadsBack() {
    // The pieces join before parsing, so keys split between lines, such as is_ and anonymous,
    // arrive whole. The fields hold values unlike their defaults, which makes a key lost on the
    // way show as a difference.
    const QJsonObject row = parseMap(
        u"{\"id\":\"p9\",\"user_id\":\"u9\",\"name\":\"ليلى\",\"avatar_url\":\"https://a/l.png\","
        "\"content\":\"مرحبا "
        "@omar\",\"created_at\":\"2026-04-05T06:07:08.009Z\",\"type\":\"live_ended\","
        "\"media_url\":\"https://a/m.mp4\",\"media_urls\":[\"https://a/1\",\"https://a/2\"],"
        "\"link_url\":\"https://"
        "x\",\"link_meta\":{\"inline_links\":[{\"start\":0,\"end\":3,\"url\":\"https://x\"}]},"
        "\"originalPost\":{\"id\":\"o\",\"created_at\":\"2026-01-01T00:00:00Z\"},"
        "\"comments_count\":1,\"likes_count\":2,\"dislikes_count\":3,\"shares_count\":4,"
        "\"copies_count\":5,\"views_count\":6,\"reactionCounts\":{\"love\":2,\"sad\":1},"
        "\"reaction_id\":7,\"reaction_text\":\"سعيد\",\"bg_color\":\"#112233\",\"gradient_colors\":"
        "\"a,b\","
        "\"pattern\":\"dots\",\"currentUserReaction\":\"love\",\"isSaved\":true,\"privacy\":"
        "\"followers\","
        "\"comment_permission\":\"none\",\"is_sensitive\":true,\"sensitivity_title\":\"t\","
        "\"sensitivity_description\":\"d\",\"is_verified\":true,\"is_gold_verified\":true,"
        "\"post_context_text\":\"ctx\",\"custom_text\":\"{\\\"text\\\":\\\"x\\\"}\","
        "\"custom_background_color\":\"#000000\",\"custom_text_color\":\"#FFFFFF\",\"story_media\":"
        "\"s\","
        "\"is_story\":true,\"story_duration\":24,\"before_image\":\"b\",\"after_image\":\"a\","
        "\"is_before_after\":true,\"slider_images\":[\"1\",\"2\"],\"is_slider\":true,\"is_"
        "anonymous\":true,"
        "\"anonymous_name\":\"ظل\",\"is_pinned\":true,\"isHidden\":true,\"location_name\":\"عمّان\"}"_s);
    const Post p = Post::fromMap(row);
    QCOMPARE(halvio::toString(p.type), u"liveEnded"_s);
    QCOMPARE(p.userName, u"ليلى"_s);
    Post back = Post::fromMap(p.toMap());
    // The row sets both the hidden state and the location name, yet toMap carries neither, so they
    // come back at their defaults. They are copied over below so that the rest can be compared in
    // one step.
    QVERIFY(!back.isHidden);
    QVERIFY(!back.locationName);
    // Apart from the hidden state and the location, the record comes back whole.
    back.isHidden = p.isHidden;
    back.locationName = p.locationName;
    QVERIFY(back == p);
    QCOMPARE(back.toMap(), p.toMap());
    // Pins the number of keys. The comparison above holds even if a key vanishes from both maps,
    // so a field added to or removed from toMap needs a new number here.
    QCOMPARE(back.toMap().size(), 60);
}

void PostModelTest::copyWithKeepsWhatIsNotGiven() {
    Post p = Post::fromMap(parseMap(u"{"_s + base + u",\"likes_count\":3,\"type\":\"shared\"}"_s));
    auto original = std::make_shared<const Post>(
        Post::fromMap(parseMap(u"{\"id\":\"o\",\"created_at\":\"2026-01-01T00:00:00Z\"}"_s)));
    p = p.copyWith({.originalPost = original});
    // A null original means "not given", just like a field left out, so copyWith cannot remove an
    // original that is already there.
    const Post changed =
        p.copyWith({.likesCount = 9, .originalPost = nullptr, .spaceName = u"م"_s});
    QCOMPARE(changed.likesCount, 9);
    QCOMPARE(changed.spaceName, std::optional<QString>(u"م"_s));
    QVERIFY(changed.originalPost);
    QCOMPARE(changed.originalPost->id, u"o"_s);
    QCOMPARE(changed.id, p.id);
    QCOMPARE(halvio::toString(changed.type), u"shared"_s);
    // copyWith returns a new record; the source keeps its count of 3.
    QCOMPARE(p.likesCount, 3);
}

void PostModelTest::malformedRowIsSkipped() {
    const QJsonArray rows{parseMap(u"{"_s + base + u"}"_s), parseMap(u"{\"id\":\"bad\"}"_s), 5,
                          parseMap(u"{\"id\":\"p2\",\"created_at\":\"2026-01-01T00:00:00Z\"}"_s)};
    // Starts at a value that no count can have, so the check also proves that postsFromRows writes
    // it.
    int skipped = -1;
    const QList<Post> posts = halvio::postsFromRows(rows, &skipped);
    // The row without a time and the bare number 5 are skipped. The two good rows stay in their
    // order, which puts p2 at index 1.
    QCOMPARE(skipped, 2);
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(1).id, u"p2"_s);
}

void PostModelTest::inlineLinks_data() {
    QTest::addColumn<QString>("linkMeta");
    QTest::addColumn<int>("count"); // -1: none
    QTest::newRow("maps") << u"{\"inline_links\":[{\"url\":\"a\"},\"b\",{\"url\":\"c\"}]}"_s << 2;
    // Elements that are not maps are dropped, and if nothing is left the result is no list at all,
    // not an empty one. An empty list would count 0 and fail against -1.
    QTest::newRow("texts only") << u"{\"inline_links\":[\"a\"]}"_s << -1;
    QTest::newRow("not a list") << u"{\"inline_links\":{\"url\":\"a\"}}"_s << -1;
    QTest::newRow("no key") << u"{\"title\":\"t\"}"_s << -1;
}

void PostModelTest::inlineLinks() {
    QFETCH(QString, linkMeta);
    QFETCH(int, count);
    QJsonObject row = parseMap(u"{"_s + base + u"}"_s);
    // Inserted as text, not as a map, so each row also passes through the parsing of link_meta
    // from JSON text.
    row.insert(u"link_meta"_s, linkMeta);
    const auto links = Post::fromMap(row).inlineLinks();
    QCOMPARE(links ? int(links->size()) : -1, count);
}

// A row of the feed view as the feed shows it: an anonymous author's name and picture stand in
// for the writer's, the place flags follow the place columns, and a post without a colour of
// its own gets white.
void PostModelTest::feedRows_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<bool>("space");
    QTest::addColumn<bool>("community");
    QTest::addColumn<bool>("followersOnly");
    // Hides the text constant of the same name; in this function base is an object with a writer's
    // name and picture.
    const QJsonObject base{{u"id"_s, u"p1"_s},
                           {u"user_id"_s, u"u1"_s},
                           {u"name"_s, u"سارة"_s},
                           {u"avatar_url"_s, u"https://x.example/a.png"_s},
                           {u"created_at"_s, u"2026-01-01T00:00:00Z"_s}};
    // Works on a copy, so rows do not affect each other. A key already in base is replaced, not
    // doubled.
    auto with = [&base](QJsonObject extra) {
        QJsonObject row = base;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    };
    QTest::newRow("plain") << base << u"سارة"_s << u"https://x.example/a.png"_s << false << false
                           << false;
    QTest::newRow("anonymous with a name")
        << with({{u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"زائر"_s}}) << u"زائر"_s
        << QString() << false << false << false;
    QTest::newRow("anonymous without a name")
        << with({{u"is_anonymous"_s, true}}) << u"مستخدم مجهول"_s << QString() << false << false
        << false;
    // A space's post shows the space.
    QTest::newRow("space post") << with({{u"space_id"_s, u"s1"_s},
                                         {u"space_name"_s, u"مساحة"_s},
                                         {u"space_avatar"_s, u"https://x.example/s.png"_s}})
                                << u"مساحة"_s << u"https://x.example/s.png"_s << true << false
                                << false;
    // The column is in the row but holds null, so what counts is the value and not the presence of
    // the key.
    QTest::newRow("space column empty") << with({{u"space_id"_s, QJsonValue()}}) << u"سارة"_s
                                        << u"https://x.example/a.png"_s << false << false << false;
    // The row names no community, so the writer's own name and picture stay although the community
    // flag is set.
    QTest::newRow("community post, followers only")
        << with({{u"community_id"_s, u"c1"_s}, {u"posts_privacy"_s, u"followers"_s}}) << u"سارة"_s
        << u"https://x.example/a.png"_s << false << true << true;
}

void PostModelTest::feedRows() {
    QFETCH(QJsonObject, row);
    QFETCH(QString, name);
    QFETCH(QString, avatar);
    QFETCH(bool, space);
    QFETCH(bool, community);
    QFETCH(bool, followersOnly);
    const Post post = halvio::PostReadsApi::postFromFeedRow(row);
    QCOMPARE(post.userName, name);
    QCOMPARE(post.userAvatar, avatar);
    // The name shown and the anonymous name must agree, also where the row gives none and the
    // fallback is used for both.
    if (row.value(u"is_anonymous"_s).toBool())
        QCOMPARE(post.anonymousName.value_or(QString()), name);
    QCOMPARE(post.isSpacePost, space);
    QCOMPARE(post.isCommunityPost, community);
    QCOMPARE(post.privacy == halvio::PostPrivacy::Followers, followersOnly);
    QCOMPARE(post.bgColor.value_or(QString()), u"#FFFFFF"_s);
}
