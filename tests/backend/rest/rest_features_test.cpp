/*
 * Runs tables of REST requests against a live backend and compares status, headers and body. Most
 * data functions fill the columns declared by addCaseColumns, and runCase plays one such row: seed
 * inserts a small set of linked rows under a new tag, expanded puts their ids into the path, body,
 * headers and expected JSON, and call sends the request as the service role. The CSV cases have
 * columns and a comparison of their own, since their bytes matter. initTestCase has to come first,
 * because everything goes through the connection and keys it stores.
 */
#include "tests/backend/rest/rest_features_test.h"

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

using halvio::test::RawHttp;

namespace {

// The brackets let a bare scalar such as 6 or "second" be parsed like an object or an array, since
// functions answer with scalars too.
QJsonValue parsedJson(const QString& text) {
    return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
}

// Both sides of a comparison pass through here, so spacing and key order in the expected text are
// free; the order of rows is not, which is why queries that return several rows usually name an
// order.
QString compactJson(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// "Name: value|Name: value" as headers.
RawHttp::Headers headersFrom(const QString& text) {
    // "Range-Unit: items|Range: 1-" gives two headers. A value can't contain a |, since that ends
    // the header.
    RawHttp::Headers out;
    // Without SkipEmptyParts the empty text of a case with no headers would give one header with
    // an empty name.
    for (const QString& h : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Only the first colon separates, so a value may hold further colons.
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        out.append({h.left(colon).trimmed().toUtf8(), h.mid(colon + 1).trimmed().toUtf8()});
    }
    return out;
}

// A placeholder is a whole {name} from `vars`. The braces of JSON objects and of array literals
// such as {#ff0000,#0000ff} match no name and stay as they are.
QString expanded(QString s, const QHash<QString, QString>& vars) {
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        s.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return s;
}

} // namespace

RawHttp::Response RestFeaturesTest::call(const QByteArray& method, const QString& path,
                                         const QByteArray& body, RawHttp::Headers headers) {
    // The path is cut at its first ?. The slash is kept unescaped in the first part so that
    // rpc/name remains two segments, and the query is encoded separately, which lets the cases
    // write spaces and # as they are.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    headers.append({"apikey", m_anon});
    headers.append({"Authorization", "Bearer " + m_service});
    // JSON is only the fallback type: a case that sends plain text, bytes or a form names its own
    // Content-Type, and a second one must not be added. The name is compared in lower case because
    // header names ignore case.
    bool typed = false;
    for (const auto& h : headers)
        typed = typed || h.first.toLower() == "content-type";
    if (!body.isEmpty() && !typed)
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, headers, body);
}

// Builds the rows the cases expect, parents before children, because each step needs ids from
// earlier ones. An empty map means that a step failed; on success it holds at least the tag, so
// callers can test isEmpty. Rows are not removed afterwards; the random tag keeps the cases apart.
QHash<QString, QString> RestFeaturesTest::seed() {
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    QHash<QString, QString> vars{{QStringLiteral("tag"), tag}};
    // Expands `rows` with what `vars` holds at the time of the call, so an id has to be stored
    // before a later insert can name it. Returns the new ids in the order of the answer. An error
    // answer is not an array and gives an empty list, which the size checks below catch.
    auto insert = [&](const QString& table, const QString& rows) {
        const auto r = call("POST", table + QStringLiteral("?select=id"),
                            expanded(rows, vars).toUtf8(), {{"Prefer", "return=representation"}});
        QList<QString> ids;
        for (const QJsonValue& v : r.json().toArray())
            ids.append(QString::number(v[QLatin1String("id")].toInteger()));
        return ids;
    };
    // Person c is the empty case: null names and bio, an empty object and array and no spot. The
    // word cat stands in the bio of a but in the info of b, so a search on the wrong column finds
    // the wrong person.
    const auto people = insert(QStringLiteral("rf_people"), QStringLiteral(R"([
        {"tag":"{tag}","name":"a","first_name":"Ali","last_name":"Hassan","bio":"the cat sat",
         "info":{"about":"a quick dog"},"nums":[5,6],"spot":{"x":1,"y":2}},
        {"tag":"{tag}","name":"b","first_name":"Badr","last_name":"Nour","bio":"dogs bark",
         "info":{"about":"the cat"},"nums":[7],"spot":{"x":3,"y":4}},
        {"tag":"{tag}","name":"c","first_name":null,"last_name":null,"bio":null,
         "info":{},"nums":[],"spot":null}])"));
    if (people.size() != 3)
        return {};
    // Ids are matched to names by position, so the order of the rows in the literal above has to
    // stay a, b, c.
    vars.insert(QStringLiteral("id:a"), people.at(0));
    vars.insert(QStringLiteral("id:b"), people.at(1));
    vars.insert(QStringLiteral("id:c"), people.at(2));
    // c owns g1 but is a member of no group, while the members a and b own none. The two ways from
    // people to groups therefore give different answers, and an embed that takes the wrong one
    // shows.
    const auto groups = insert(QStringLiteral("rf_groups"),
                               QStringLiteral(R"([{"tag":"{tag}","title":"g1","owner_id":{id:c}},
                                                 {"tag":"{tag}","title":"g2","owner_id":null}])"));
    if (groups.size() != 2)
        return {};
    vars.insert(QStringLiteral("id:g1"), groups.at(0));
    vars.insert(QStringLiteral("id:g2"), groups.at(1));
    // The rows are not asked for, as no case uses a membership id; the status alone tells whether
    // the insert worked.
    const auto memberships =
        call("POST", QStringLiteral("rf_memberships"),
             expanded(QStringLiteral(R"([{"person_id":{id:a},"group_id":{id:g1},"role":"admin"},
                                    {"person_id":{id:a},"group_id":{id:g2},"role":"member"},
                                    {"person_id":{id:b},"group_id":{id:g1},"role":"member"}])"),
                      vars)
                 .toUtf8());
    if (memberships.status != 201)
        return {};
    // a has two notes, b one and c none, which covers many, one and no children.
    const auto notes =
        insert(QStringLiteral("rf_notes"), QStringLiteral(R"([{"person_id":{id:a},"body":"n1"},
                                                {"person_id":{id:a},"body":"n2"},
                                                {"person_id":{id:b},"body":"n3"}])"));
    if (notes.size() != 3)
        return {};
    // And a thing with one part in the second schema.
    const auto thing =
        call("POST", QStringLiteral("rf_things?select=id"),
             expanded(QStringLiteral(R"({"tag":"{tag}","label":"thing"})"), vars).toUtf8(),
             {{"Prefer", "return=representation"}, {"Content-Profile", "rf_second"}});
    if (thing.status != 201)
        return {};
    // Has to be stored before the part and the link are written, since both bodies name
    // {id:thing}.
    vars.insert(QStringLiteral("id:thing"),
                QString::number(thing.json()[0][QLatin1String("id")].toInteger()));
    const auto part =
        call("POST", QStringLiteral("rf_parts"),
             expanded(QStringLiteral(R"({"thing_id":{id:thing},"label":"part"})"), vars).toUtf8(),
             {{"Content-Profile", "rf_second"}});
    if (part.status != 201)
        return {};
    // The label lives in the second schema and points at a person in the default one. The link
    // below is written without a Content-Profile, so it lives in the default schema and points the
    // other way. Together they give crossSchemaEmbeds_data a key in each direction.
    const auto label =
        call("POST", QStringLiteral("rf_labels"),
             expanded(QStringLiteral(R"({"person_id":{id:a},"label":"la"})"), vars).toUtf8(),
             {{"Content-Profile", "rf_second"}});
    const auto link =
        call("POST", QStringLiteral("rf_thing_links"),
             expanded(QStringLiteral(R"({"thing_id":{id:thing},"note":"link"})"), vars).toUtf8());
    if (label.status != 201 || link.status != 201)
        return {};
    // `spare` is left out on purpose of these bodies, so the column takes its default, which the
    // star case reads back. The row named none has neither a person nor a colour.
    const auto swatches = insert(QStringLiteral("rf_swatches"), QStringLiteral(R"([
        {"tag":"{tag}","name":"red","person_id":{id:a},"colour":"#ff0000"},
        {"tag":"{tag}","name":"green","person_id":{id:b},"colour":"#00ff00"},
        {"tag":"{tag}","name":"none","person_id":null,"colour":null}])"));
    if (swatches.size() != 3)
        return {};
    // Only red is addressed by its id, in the star and PUT cases.
    vars.insert(QStringLiteral("id:red"), swatches.at(0));
    return vars;
}

// Qt Test calls this before the other test functions and runs none of them when it fails, so they
// can rely on the keys and on m_http being set.
void RestFeaturesTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

// runCase fetches these columns by name and type, so a change here needs the same change there,
// and each row has to stream its values in this order. Path, body and expected stay unexpanded in
// the table because the ids don't exist until the case runs.
void RestFeaturesTest::addCaseColumns() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");    // {tag}, {id:a}… expand to the seeded rows
    QTest::addColumn<QString>("body");    // likewise
    QTest::addColumn<QString>("headers"); // "Name: value|Name: value"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");        // the body as JSON, or the error code
    QTest::addColumn<QByteArray>("contentRange"); // checked when given
}

// Checks in order the status, the profile header of a success, the range when one is given, and
// last the body. A status of 300 or more is compared by its error code alone, so `expected` then
// holds a plain code and not JSON.
void RestFeaturesTest::runCase() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, headers);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QByteArray, contentRange);
    // Seeding again for each row lets cases that update or replace rows run in any order: renaming
    // red to crimson in one case does not reach the next.
    const QHash<QString, QString> vars = seed();
    QVERIFY2(!vars.isEmpty(), "seeding failed");
    const auto r = call(method, expanded(path, vars), expanded(body, vars).toUtf8(),
                        headersFrom(expanded(headers, vars)));
    // The body is the failure message, as it carries the backend's own error code and text.
    QVERIFY2(r.status == status, r.body.constData());
    if (status < 300) {
        // Two schemas are served, so every answer names the one it came from.
        QByteArray profile = "public";
        // Reads choose their schema by Accept-Profile and all other methods by Content-Profile.
        // The header of the other kind is skipped, so it does not change what the answer is
        // expected to name; without a matching header the default schema public is expected.
        for (const auto& [name, value] : headersFrom(headers))
            if (name.toLower() ==
                (method == "GET" || method == "HEAD" ? "accept-profile" : "content-profile"))
                profile = value;
        QCOMPARE(r.header("content-profile"), profile);
    }
    // An empty value means unchecked, not that the header must be absent.
    if (!contentRange.isEmpty())
        QCOMPARE(r.header("content-range"), contentRange);
    // HEAD answers carry no body, and a case may also leave `expected` empty to check status and
    // headers alone.
    if (method == "HEAD" || expected.isEmpty())
        return;
    if (status >= 300)
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected);
    else
        QCOMPARE(compactJson(r.json()), compactJson(parsedJson(expanded(expected, vars))));
}

// With the order by name the people stand at positions 0 to 2. Content-Range reads
// first-last/total, with * for a total that was not counted and for a page without rows.
void RestFeaturesTest::ranges_data() {
    addCaseColumns();
    const QByteArray get = "GET";
    const QString people = QStringLiteral("rf_people?select=name&tag=eq.{tag}&order=name");
    QTest::newRow("a range") << get << people << QString() << "Range: 1-2" << 200
                             << R"([{"name":"b"},{"name":"c"}])" << QByteArray("1-2/*");
    QTest::newRow("open-ended") << get << people << QString() << "Range-Unit: items|Range: 1-"
                                << 200 << R"([{"name":"b"},{"name":"c"}])" << QByteArray("1-2/*");
    // The range 0-5 and limit=1 are intersected: rows 0 to 0 remain.
    QTest::newRow("narrowed by limit")
        << get << people + QStringLiteral("&limit=1") << QString() << "Range-Unit: items|Range: 0-5"
        << 200 << R"([{"name":"a"}])" << QByteArray("0-0/*");
    // offset=1 does not shift the range but cuts it: 0-1 from position 1 on leaves only row 1,
    // which is b, and not rows 1 to 2.
    QTest::newRow("narrowed by offset")
        << get << people + QStringLiteral("&offset=1") << QString() << "Range: 0-1" << 200
        << R"([{"name":"b"}])" << QByteArray("1-1/*");
    // Offset 2 with limit 5 asks for rows 2 to 6, which share nothing with 0-1. That is an empty
    // page with status 200, unlike the ranges further down that are refused.
    QTest::newRow("limit and offset outside the range")
        << get << people + QStringLiteral("&offset=2&limit=5") << QString() << "Range: 0-1" << 200
        << "[]" << QByteArray("*/*");
    // One row of three is a partial answer, so it is 206. The case below returns all three and
    // gets 200, though its range reaches beyond them.
    QTest::newRow("counted page") << get << people << QString() << "Range: 0-0|Prefer: count=exact"
                                  << 206 << R"([{"name":"a"}])" << QByteArray("0-0/3");
    QTest::newRow("whole set counted")
        << get << people << QString() << "Range: 0-9|Prefer: count=exact" << 200
        << R"([{"name":"a"},{"name":"b"},{"name":"c"}])" << QByteArray("0-2/3");
    // The count shows that row 5 does not exist among three, which turns an empty page into 416.
    QTest::newRow("past the end, counted")
        << get << people << QString() << "Range: 5-9|Prefer: count=exact" << 416 << "PGRST103"
        << QByteArray();
    QTest::newRow("last before first")
        << get << people << QString() << "Range: 2-1" << 416 << "PGRST103" << QByteArray();
    // A range in a unit other than items is ignored, so the whole set comes back and no error.
    QTest::newRow("another unit is not ours")
        << get << people << QString() << "Range-Unit: bytes|Range: 0-0" << 200
        << R"([{"name":"a"},{"name":"b"},{"name":"c"}])" << QByteArray("0-2/*");
    QTest::newRow("HEAD counted") << QByteArray("HEAD") << people << QString()
                                  << "Range: 1-1|Prefer: count=exact" << 206 << QString()
                                  << QByteArray("1-1/3");
}

// The total after the slash decides between 200 and 206. The planner's figure for rf_numbers is
// 5000 whatever n is, so a planned total is easily told from a real count of 3 or 1200; n=3 lies
// below the threshold of estimated counts and n=1200 above it.
void RestFeaturesTest::counts_data() {
    addCaseColumns();
    const QByteArray get = "GET", post = "POST";
    const QString numbers = QStringLiteral("rpc/rf_numbers");
    const QString three = QStringLiteral(R"({"n":3})");
    const QString many = QStringLiteral(R"({"n":1200})");
    QTest::newRow("exact") << post << numbers << three << "Prefer: count=exact" << 200 << "[1,2,3]"
                           << QByteArray("0-2/3");
    // Every row is returned, yet 3 is less than the planned 5000, so the answer counts as partial.
    QTest::newRow("planned: the planner's figure")
        << post << numbers << three << "Prefer: count=planned" << 206 << "[1,2,3]"
        << QByteArray("0-2/5000");
    // Below the threshold the larger of the two figures is given: 5000 against a count of 3.
    QTest::newRow("estimated below the threshold: the planner's figure when larger")
        << post << numbers << three << "Prefer: count=estimated" << 206 << "[1,2,3]"
        << QByteArray("0-2/5000");
    // Here the count of 3 is the larger figure, so it is given; as all three rows are in the
    // answer, the status is 200.
    QTest::newRow("estimated below the threshold: the count when larger")
        << post << "rpc/rp_series" << three << "Prefer: count=estimated" << 200 << "[1,2,3]"
        << QByteArray("0-2/3");
    // The real number of rows is 1200, but the total given is 5000, the planner's; the exact count
    // of the same call follows below.
    QTest::newRow("estimated above the threshold is planned")
        << post << numbers + QStringLiteral("?limit=2") << many << "Prefer: count=estimated" << 206
        << "[1,2]" << QByteArray("0-1/5000");
    QTest::newRow("exact above the threshold")
        << post << numbers + QStringLiteral("?limit=2") << many << "Prefer: count=exact" << 206
        << "[1,2]" << QByteArray("0-1/1200");
    // An offset beyond the rows is refused only against an exact count. A planned total is a
    // guess, so the answer is an empty page with 206.
    QTest::newRow("planned past the rows is no error")
        << post << numbers + QStringLiteral("?offset=10") << three << "Prefer: count=planned" << 206
        << "[]" << QByteArray("*/5000");
    QTest::newRow("planned on a table by key")
        << get << "rf_people?select=name&id=eq.{id:b}" << QString() << "Prefer: count=planned"
        << 200 << R"([{"name":"b"}])" << QByteArray("0-0/1");
    // The filter on the notes narrows the embed and not the people, so the total is still one
    // person.
    QTest::newRow("planned with embedded filters")
        << get << "rf_people?select=name,rf_notes(body)&rf_notes.body=eq.n1&id=eq.{id:a}"
        << QString() << "Prefer: count=planned" << 200
        << R"([{"name":"a","rf_notes":[{"body":"n1"}]}])" << QByteArray("0-0/1");
    QTest::newRow("HEAD planned") << QByteArray("HEAD") << "rf_people?id=eq.{id:c}" << QString()
                                  << "Prefer: count=planned" << 200 << QString()
                                  << QByteArray("0-0/1");
}

// An embed that points at many rows gives an array, empty when there are none; one that points at
// a single row gives an object. The order inside an embed is set separately from that of the outer
// rows.
void RestFeaturesTest::embeds_data() {
    addCaseColumns();
    const QByteArray get = "GET";
    const QString none;
    // c comes out with no groups although it owns g1, which shows that the rows come through
    // rf_memberships and not through the owner key.
    QTest::newRow("many-to-many through the junction")
        << get
        << "rf_people?select=name,rf_groups!rf_memberships(title)&rf_groups.order=title&tag=eq."
           "{tag}&order=name"
        << none << none << 200 << R"([{"name":"a","rf_groups":[{"title":"g1"},{"title":"g2"}]},
               {"name":"b","rf_groups":[{"title":"g1"}]},{"name":"c","rf_groups":[]}])"
        << QByteArray();
    // The alias replaces the relation's name in the answer and also in members.order.
    QTest::newRow("many-to-many the other way, aliased")
        << get
        << "rf_groups?select=title,members:rf_people!rf_memberships(name)&members.order=name&tag="
           "eq.{tag}&order=title"
        << none << none << 200 << R"([{"title":"g1","members":[{"name":"a"},{"name":"b"}]},
               {"title":"g2","members":[{"name":"a"}]}])"
        << QByteArray();
    // The name of one of the junction's keys selects the same route as the junction's own name.
    QTest::newRow("many-to-many by a key of the junction")
        << get
        << "rf_groups?select=title,rf_people!rf_memberships_person_id_fkey(name)&tag=eq.{tag}&"
           "title=eq.g2"
        << none << none << 200 << R"([{"title":"g2","rf_people":[{"name":"a"}]}])" << QByteArray();
    // The filter is applied to the embed first, and inner then drops people without a remaining
    // group: b is only in g1 and c in none.
    QTest::newRow("many-to-many, inner and filtered")
        << get
        << "rf_people?select=name,rf_groups!rf_memberships!inner(title)&rf_groups.title=eq.g2&"
           "tag=eq.{tag}"
        << none << none << 200 << R"([{"name":"a","rf_groups":[{"title":"g2"}]}])" << QByteArray();
    // The empty parentheses select nothing, so the embed serves only as a test and adds no key to
    // the answer.
    QTest::newRow("many-to-many, existence filter")
        << get << "rf_people?select=name,rf_groups!rf_memberships()&rf_groups=is.null&tag=eq.{tag}"
        << none << none << 200 << R"([{"name":"c"}])" << QByteArray();
    // The same two relations as in the first case, but by the owner key: now only c has a group.
    QTest::newRow("the owner key beside the junction")
        << get
        << "rf_people?select=name,rf_groups!rf_groups_owner_id_fkey(title)&tag=eq.{tag}&order=name"
        << none << none << 200 << R"([{"name":"a","rf_groups":[]},{"name":"b","rf_groups":[]},
               {"name":"c","rf_groups":[{"title":"g1"}]}])"
        << QByteArray();
    // Without a ! to choose, both routes fit. The answer is 300 with an error code, which runCase
    // compares like an error.
    QTest::newRow("junction and owner key are ambiguous")
        << get << "rf_people?select=name,rf_groups(title)&tag=eq.{tag}" << none << none << 300
        << "PGRST201" << QByteArray();
    QTest::newRow("a view to its base table's children")
        << get
        << "rf_people_view?select=name,rf_notes(body)&rf_notes.order=body&tag=eq.{tag}&order=name"
        << none << none << 200 << R"([{"name":"a","rf_notes":[{"body":"n1"},{"body":"n2"}]},
               {"name":"b","rf_notes":[{"body":"n3"}]},{"name":"c","rf_notes":[]}])"
        << QByteArray();
    QTest::newRow("a view to a view")
        << get
        << "rf_notes_view?select=body,rf_people_view(name)&person_id=in.({id:a},{id:b})&order="
           "body"
        << none << none << 200
        << R"([{"body":"n1","rf_people_view":{"name":"a"}},{"body":"n2","rf_people_view":{"name":"a"}},
               {"body":"n3","rf_people_view":{"name":"b"}}])"
        << QByteArray();
    // The spread lifts the view's column into the outer row under the alias person. Filters still
    // go by the relation's name, and inner removes the notes of a, whose name isn't b.
    QTest::newRow("a view spread into a view, inner")
        << get
        << "rf_notes_view?select=body,...rf_people_view!inner(person:name)&rf_people_view.tag=eq."
           "{tag}&rf_people_view.name=eq.b"
        << none << none << 200 << R"([{"body":"n3","person":"b"}])" << QByteArray();
    // The filter leaves n2 alone, so b has an empty array; with left the people without a match
    // stay in the answer.
    QTest::newRow("a table to a view, left keeps the rest")
        << get
        << "rf_people?select=name,notes:rf_notes_view!left(body)&notes.body=eq.n2&tag=eq.{tag}&"
           "order=name"
        << none << none << 200
        << R"([{"name":"a","notes":[{"body":"n2"}]},{"name":"b","notes":[]},{"name":"c","notes":[]}])"
        << QByteArray();
    // A spread puts the embed's columns into the outer row, which has no place for several rows; a
    // has two notes.
    QTest::newRow("spread of a to-many is refused")
        << get << "rf_people?select=name,...rf_notes(body)&tag=eq.{tag}" << none << none << 400
        << "PGRST119" << QByteArray();
}

void RestFeaturesTest::columnForms_data() {
    addCaseColumns();
    const QByteArray get = "GET";
    const QString none;
    // The row's own people only.
    auto mine = [](const char* path) -> QString {
        // The filter is appended with &, so the path has to contain a ? already.
        return QString::fromUtf8(path) + QStringLiteral("&tag=eq.{tag}");
    };
    // The computed value joins the two names, and c has neither, so it is null there.
    QTest::newRow("computed column")
        << get << mine("rf_people?select=name,rf_full_name&order=name") << none << none << 200
        << R"([{"name":"a","rf_full_name":"Ali Hassan"},{"name":"b","rf_full_name":"Badr Nour"},
               {"name":"c","rf_full_name":null}])"
        << QByteArray();
    // The filter uses the column's real name, not the alias full.
    QTest::newRow("computed column aliased and filtered")
        << get << mine("rf_people?select=full:rf_full_name&rf_full_name=eq.Badr Nour") << none
        << none << 200 << R"([{"full":"Badr Nour"}])" << QByteArray();
    // Badr sorts after Ali, so descending gives b, a. PostgreSQL puts nulls first when descending,
    // which is why c needs nullslast to come at the end.
    QTest::newRow("computed column ordered")
        << get << mine("rf_people?select=name&order=rf_full_name.desc.nullslast") << none << none
        << 200 << R"([{"name":"b"},{"name":"a"},{"name":"c"}])" << QByteArray();
    // The tag goes in as an argument of the function, while select and the name filter apply to
    // the rows it returns.
    QTest::newRow("computed column of a function's rows")
        << QByteArray("POST") << "rpc/rf_people_named?select=name,rf_full_name&name=eq.a"
        << R"({"p_tag":"{tag}"})" << none << 200 << R"([{"name":"a","rf_full_name":"Ali Hassan"}])"
        << QByteArray();
    QTest::newRow("no such column or function") << get << mine("rf_people?select=rf_nothing")
                                                << none << none << 400 << "42703" << QByteArray();
    QTest::newRow("full-text search on text")
        << get << mine("rf_people?select=name&bio=fts.cat") << none << none << 200
        << R"([{"name":"a"}])" << QByteArray();
    // The english configuration reduces words to their stems, so dog finds the bio "dogs bark".
    QTest::newRow("full-text search on text, with a configuration")
        << get << mine("rf_people?select=name&bio=plfts(english).dog") << none << none << 200
        << R"([{"name":"b"}])" << QByteArray();
    QTest::newRow("full-text search on jsonb")
        << get << mine("rf_people?select=name&info=wfts(english).cat") << none << none << 200
        << R"([{"name":"b"}])" << QByteArray();
    QTest::newRow("full-text search on a document vector of a domain")
        << get << mine("re_people_words?select=name&words=fts.cat") << none << none << 200
        << R"([{"name":"a"}])" << QByteArray();
    // a is left out because its text has quick. c has no `about` at all: the search gives null,
    // and its negation is null too, so the row does not pass either.
    QTest::newRow("full-text search on a jsonb path, negated")
        << get << mine("rf_people?select=name&info->>about=not.fts.quick&order=name") << none
        << none << 200 << R"([{"name":"b"}])" << QByteArray();
    // Elements are counted from 0 as in JSON, although PostgreSQL arrays start at 1 by default.
    // The empty array of c gives null and not an error.
    QTest::newRow("array element")
        << get << mine("rf_people?select=name,first:nums->0&order=name") << none << none << 200
        << R"([{"name":"a","first":5},{"name":"b","first":7},{"name":"c","first":null}])"
        << QByteArray();
    QTest::newRow("array element filtered")
        << get << mine("rf_people?select=name&nums->1=eq.6") << none << none << 200
        << R"([{"name":"a"}])" << QByteArray();
    // ->> gives text, so x is the string "3", while -> in the next case keeps the number 2. The
    // filter may use a field that is not selected.
    QTest::newRow("composite field as text, filtered on another")
        << get << mine("rf_people?select=name,x:spot->>x&spot->>y=eq.4") << none << none << 200
        << R"([{"name":"b","x":"3"}])" << QByteArray();
    // Without an alias the key is the last step of the path, here y.
    QTest::newRow("composite field as json")
        << get << mine("rf_people?select=spot->y&name=eq.a") << none << none << 200
        << R"([{"y":2}])" << QByteArray();
}

// Shows how the body, its type and the query are turned into function arguments. The same function
// is called in several ways so that the results can be compared.
void RestFeaturesTest::callingConventions_data() {
    addCaseColumns();
    const QByteArray get = "GET", post = "POST";
    const QString none;
    QTest::newRow("one unnamed text argument takes a plain body")
        << post << "rpc/rf_shout"
        << "salaam"
        << "Content-Type: text/plain; charset=utf-8" << 200 << R"("SALAAM")" << QByteArray();
    // The body is a raw string literal, so the backslash sequence is not a zero byte but four
    // characters: a, \, x, 0, 0 and b make 6 bytes.
    QTest::newRow("one unnamed bytea argument takes a binary body")
        << post << "rpc/rf_byte_count"
        << R"(a\x00b)"
        << "Content-Type: application/octet-stream" << 200 << "6" << QByteArray();
    QTest::newRow("variadic by POST") << post << "rpc/rf_sum"
                                      << R"({"v":[1,2,3]})" << none << 200 << "6" << QByteArray();
    // Repeated names are gathered into one array: 4 + 5 = 9. A single value has to work as an
    // array of one, as the next case checks.
    QTest::newRow("variadic by repeated GET arguments")
        << get << "rpc/rf_sum?v=4&v=5" << none << none << 200 << "9" << QByteArray();
    QTest::newRow("variadic by one GET argument")
        << get << "rpc/rf_sum?v=4" << none << none << 200 << "4" << QByteArray();
    // Form fields follow the same rule as GET arguments: 1 + 2 + 4 = 7.
    QTest::newRow("variadic by repeated form fields")
        << post << "rpc/rf_sum"
        << "v=1&v=2&v=4"
        << "Content-Type: application/x-www-form-urlencoded" << 200 << "7" << QByteArray();
    QTest::newRow("variadic by one form field")
        << post << "rpc/rf_sum"
        << "v=5"
        << "Content-Type: application/x-www-form-urlencoded" << 200 << "5" << QByteArray();
    // The whole object becomes the single argument, and the function returns its keys as a set of
    // two rows, hence the range 0-1.
    QTest::newRow("params=single-object passes the body whole")
        << post << "rpc/rf_keys"
        << R"({"b":1,"a":2})"
        << "Prefer: params=single-object" << 200 << R"(["a","b"])" << QByteArray("0-1/*");
    // The same body now reads as arguments named b and a, and no rf_keys takes those, so the
    // function counts as not found.
    QTest::newRow("without it the keys are argument names")
        << post << "rpc/rf_keys"
        << R"({"b":1,"a":2})" << none << 404 << "PGRST202" << QByteArray();
    QTest::newRow("the named json argument")
        << post << "rpc/rf_keys"
        << R"({"payload":{"z":1}})" << none << 200 << R"(["z"])" << QByteArray();
    QTest::newRow("table result") << post << "rpc/rf_pair"
                                  << R"({"a":1,"b":"x"})" << none << 200
                                  << R"([{"num":1,"word":"x"}])" << QByteArray();
    // a and b are arguments of the function, while select is kept apart and picks from its result
    // columns.
    QTest::newRow("table result by GET, selected")
        << get << "rpc/rf_pair?a=2&b=y&select=word" << none << none << 200 << R"([{"word":"y"}])"
        << QByteArray();
}

// Each case names a schema by header or leaves it to the default. For successful answers runCase
// also checks that the content-profile header names the schema used.
void RestFeaturesTest::profiles_data() {
    addCaseColumns();
    const QByteArray get = "GET", post = "POST";
    const QString none;
    const QString things = QStringLiteral("rf_things?select=label,rf_parts(label)&tag=eq.{tag}");
    QTest::newRow("read from the second schema")
        << get << things << none << "Accept-Profile: rf_second" << 200
        << R"([{"label":"thing","rf_parts":[{"label":"part"}]}])" << QByteArray();
    QTest::newRow("the default schema does not have it")
        << get << things << none << none << 404 << "PGRST205" << QByteArray();
    // Content-Profile has no effect on a read, so this behaves like the case before it and looks
    // in the default schema.
    QTest::newRow("reads go by Accept-Profile, not Content-Profile")
        << get << things << none << "Content-Profile: rf_second" << 404 << "PGRST205"
        << QByteArray();
    QTest::newRow("a schema not exposed")
        << get << "rf_people?select=id" << none << "Accept-Profile: auth" << 406 << "PGRST106"
        << QByteArray();
    // Refused with 406 because of the schema, before the row matters: the relation and the id in
    // the path are valid ones in public.
    QTest::newRow("a write to a schema not exposed")
        << QByteArray("PATCH") << "rf_people?id=eq.{id:a}"
        << R"({"name":"z"})"
        << "Content-Profile: pg_catalog" << 406 << "PGRST106" << QByteArray();
    QTest::newRow("public named") << get << "rf_people?select=name&id=eq.{id:a}" << none
                                  << "Accept-Profile: public" << 200 << R"([{"name":"a"}])"
                                  << QByteArray();
    // The filter names only the thing of this seed, so rows of other cases in the shared table are
    // left alone.
    QTest::newRow("update in the second schema")
        << QByteArray("PATCH") << "rf_things?id=eq.{id:thing}&select=label"
        << R"({"label":"new"})"
        << "Content-Profile: rf_second|Prefer: return=representation" << 200
        << R"([{"label":"new"}])" << QByteArray();
    // A function is looked up by the header that fits the method: Content-Profile for POST here
    // and Accept-Profile for GET in the next case.
    QTest::newRow("function of the second schema by POST")
        << post << "rpc/rf_where" << none << "Content-Profile: rf_second" << 200 << R"("second")"
        << QByteArray();
    QTest::newRow("function of the second schema by GET")
        << get << "rpc/rf_where" << none << "Accept-Profile: rf_second" << 200 << R"("second")"
        << QByteArray();
    QTest::newRow("function only in the second schema")
        << post << "rpc/rf_where" << none << none << 404 << "PGRST202" << QByteArray();
}

// Follows foreign keys that cross from one served schema into the other. The profile header picks
// the schema of the outer relation only; the embedded one may lie in either.
void RestFeaturesTest::crossSchemaEmbeds_data() {
    addCaseColumns();
    const QByteArray get = "GET";
    const QString none;
    const QString second = QStringLiteral("Accept-Profile: rf_second");
    QTest::newRow("children in the second schema")
        << get << "rf_people?select=name,rf_labels(label)&tag=eq.{tag}&order=name" << none << none
        << 200 << R"([{"name":"a","rf_labels":[{"label":"la"}]},{"name":"b","rf_labels":[]},
               {"name":"c","rf_labels":[]}])"
        << QByteArray();
    // Only a has a label, so inner drops b and c, which the case above keeps with empty arrays.
    QTest::newRow("inner, by the key's name")
        << get
        << "rf_people?select=name,rf_labels!rf_labels_person_id_fkey!inner(label)&tag=eq.{tag}"
        << none << none << 200 << R"([{"name":"a","rf_labels":[{"label":"la"}]}])" << QByteArray();
    QTest::newRow("the parent in the default schema, from the second")
        << get << "rf_labels?select=label,rf_people(name)&person_id=eq.{id:a}" << none << second
        << 200 << R"([{"label":"la","rf_people":{"name":"a"}}])" << QByteArray();
    // The link is in public, its thing in the second schema, and the part is found from there
    // within that schema.
    QTest::newRow("into the second schema and on within it")
        << get
        << "rf_thing_links?select=note,rf_things(label,rf_parts(label))&thing_id=eq.{id:thing}"
        << none << none << 200
        << R"([{"note":"link","rf_things":{"label":"thing","rf_parts":[{"label":"part"}]}}])"
        << QByteArray();
    QTest::newRow("the rows of the default schema pointing into the second")
        << get << "rf_things?select=label,rf_thing_links(note)&id=eq.{id:thing}" << none << second
        << 200 << R"([{"label":"thing","rf_thing_links":[{"note":"link"}]}])" << QByteArray();
    // The relation is reported as having no relationship, 400 with PGRST200, the same answer as
    // for tables that aren't linked at all.
    QTest::newRow("a schema that is not exposed")
        << get << "rf_people?select=name,rf_secrets(secret)&id=eq.{id:a}" << none << none << 400
        << "PGRST200" << QByteArray();
    QTest::newRow("a schema that is not exposed, inner")
        << get << "rf_people?select=name,rf_secrets!inner(secret)&id=eq.{id:a}" << none << none
        << 400 << "PGRST200" << QByteArray();
}

// The colour column has a domain whose casts turn it into text like #ff0000 in answers and back
// when filtering or writing, while the stored value is a number. The cases cover reading,
// filtering and writing in turn.
void RestFeaturesTest::representations_data() {
    addCaseColumns();
    const QByteArray get = "GET", post = "POST", patch = "PATCH";
    const QString none;
    const QString back = QStringLiteral("Prefer: return=representation");
    auto mine = [](const char* path) -> QString {
        return QString::fromUtf8(path) + QStringLiteral("&tag=eq.{tag}");
    };
    QTest::newRow("read through the domain's cast")
        << get << mine("rf_swatches?select=name,colour&order=name") << none << none << 200
        << R"([{"name":"green","colour":"#00ff00"},{"name":"none","colour":null},
               {"name":"red","colour":"#ff0000"}])"
        << QByteArray();
    QTest::newRow("every column of a star, the default too")
        << get << mine("rf_swatches?select=*&name=eq.red") << none << none << 200
        << R"([{"id":{id:red},"tag":"{tag}","name":"red","person_id":{id:a},"colour":"#ff0000",
                "spare":"#0000ff"}])"
        << QByteArray();
    QTest::newRow("aliased and embedded")
        << get << "rf_people?select=name,rf_swatches(c:colour)&id=eq.{id:a}" << none << none << 200
        << R"([{"name":"a","rf_swatches":[{"c":"#ff0000"}]}])" << QByteArray();
    // An explicit cast skips the representation and shows what is stored: 0xff0000 is 255 x 65536
    // = 16711680.
    QTest::newRow("a cast reads the stored value")
        << get << mine("rf_swatches?select=colour::text&name=eq.red") << none << none << 200
        << R"([{"colour":"16711680"}])" << QByteArray();
    QTest::newRow("filtered by the represented value")
        << get << mine("rf_swatches?select=name&colour=eq.#00ff00") << none << none << 200
        << R"([{"name":"green"}])" << QByteArray();
    // The filter value is converted to 65280 before comparing, and red is 16711680. Green equals
    // the bound, and the null colour of the third row never compares as greater.
    QTest::newRow("compared by the stored value")
        << get << mine("rf_swatches?select=name&colour=gt.#00ff00") << none << none << 200
        << R"([{"name":"red"}])" << QByteArray();
    QTest::newRow("in a list")
        << get << mine("rf_swatches?select=name&colour=in.(#ff0000,#00ff00)&order=name") << none
        << none << 200 << R"([{"name":"green"},{"name":"red"}])" << QByteArray();
    // The braces are a PostgreSQL array literal, each element of which is converted; none of the
    // seeded rows has the second colour.
    QTest::newRow("any of an array")
        << get << mine("rf_swatches?select=name&colour=eq(any).{#ff0000,#0000ff}") << none << none
        << 200 << R"([{"name":"red"}])" << QByteArray();
    // The text can't be converted, so PostgreSQL's 22P02, invalid text representation, is passed
    // on with 400.
    QTest::newRow("a filter value the cast refuses")
        << get << mine("rf_swatches?select=name&colour=eq.#zz") << none << none << 400 << "22P02"
        << QByteArray();
    // The body has no `spare`, so the answer shows the column's default, also through the cast.
    QTest::newRow("inserted through the cast")
        << post << "rf_swatches?select=name,colour,spare"
        << R"({"tag":"{tag}","name":"blue","colour":"#0000ff"})" << back << 201
        << R"([{"name":"blue","colour":"#0000ff","spare":"#0000ff"}])" << QByteArray();
    QTest::newRow("a JSON null stores NULL")
        << post << "rf_swatches?select=name,colour"
        << R"({"tag":"{tag}","name":"blank","colour":null})" << back << 201
        << R"([{"name":"blank","colour":null}])" << QByteArray();
    // `columns` lists spare, so it is written for both rows. x has no such key and with
    // missing=default takes the column's default instead of null; y keeps its own value.
    QTest::newRow("missing keys take the default, per row")
        << post << "rf_swatches?columns=tag,name,colour,spare&select=name,colour,spare"
        << R"([{"tag":"{tag}","name":"x","colour":"#000010"},
               {"tag":"{tag}","name":"y","colour":"#000020","spare":"#000001"}])"
        << "Prefer: return=representation, missing=default" << 201
        << R"([{"name":"x","colour":"#000010","spare":"#0000ff"},
               {"name":"y","colour":"#000020","spare":"#000001"}])"
        << QByteArray();
    // The filter picks the row by its old name, and the row is still returned although after the
    // update it no longer matches name=eq.red.
    QTest::newRow("updated beside a plain column")
        << patch << mine("rf_swatches?name=eq.red&select=name,colour")
        << R"({"name":"crimson","colour":"#dc143c"})" << back << 200
        << R"([{"name":"crimson","colour":"#dc143c"}])" << QByteArray();
    // The key appears both in the filter and in the body, with the same value, and the body gives
    // the row's columns in full.
    QTest::newRow("replaced by PUT")
        << QByteArray("PUT") << "rf_swatches?id=eq.{id:red}&select=name,colour"
        << R"({"id":{id:red},"tag":"{tag}","name":"red","colour":"#abcdef"})" << back << 200
        << R"([{"name":"red","colour":"#abcdef"}])" << QByteArray();
    QTest::newRow("a written value the cast refuses")
        << post << "rf_swatches"
        << R"({"tag":"{tag}","name":"bad","colour":"#zz"})" << none << 400 << "22P02"
        << QByteArray();
    // This one converts, but 0x1000000 is one more than 0xffffff, so the domain's check refuses it
    // with 23514 where the case above fails in the cast with 22P02.
    QTest::newRow("a written value the domain refuses")
        << post << "rf_swatches"
        << R"({"tag":"{tag}","name":"big","colour":"#1000000"})" << none << 400 << "23514"
        << QByteArray();
}

// These cases keep columns of their own because the answer is compared byte by byte. Status and
// request headers are the same for all of them and are set in csvAnswers.
void RestFeaturesTest::csvAnswers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // The null bio of c is an empty field after the comma, and no line break follows the last row.
    QTest::newRow("a header, then the rows in order")
        << QByteArray("GET") << "rf_people?select=name,bio&tag=eq.{tag}&order=name" << QByteArray()
        << QByteArray("name,bio\na,the cat sat\nb,dogs bark\nc,");
    // Quotes inside a field are doubled and the field is quoted as a whole; {} has neither quotes
    // nor commas and stays bare. The alias who becomes the column's heading.
    QTest::newRow("fields with quotes are quoted")
        << QByteArray("GET") << "rf_people?select=who:name,info&tag=eq.{tag}&order=name"
        << QByteArray()
        << QByteArray("who,info\na,\"{\"\"about\"\": \"\"a quick dog\"\"}\"\n"
                      "b,\"{\"\"about\"\": \"\"the cat\"\"}\"\nc,{}");
    // A set of plain values has no column names, so the function's name heads the single column.
    QTest::newRow("a function's set")
        << QByteArray("POST") << "rpc/rf_numbers" << QByteArray(R"({"n":3})")
        << QByteArray("rf_numbers\n1\n2\n3");
    // With no rows there is no header line either: the body is empty.
    QTest::newRow("nothing found") << QByteArray("GET") << "rf_people?select=name&tag=eq.none-{tag}"
                                   << QByteArray() << QByteArray();
    // The comma in the new bio forces quotes. c is left out by neq, so its row is neither changed
    // nor returned.
    QTest::newRow("a write's rows")
        << QByteArray("PATCH") << "rf_people?select=name,bio&tag=eq.{tag}&name=neq.c&order=name"
        << QByteArray(R"({"bio":"x, y"})") << QByteArray("name,bio\na,\"x, y\"\nb,\"x, y\"");
}

void RestFeaturesTest::csvAnswers() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const QHash<QString, QString> vars = seed();
    QVERIFY2(!vars.isEmpty(), "seeding failed");
    // The body is sent without expansion, so its cases can't use placeholders. The Prefer header
    // matters for the PATCH, which needs it to return rows and so answer 200.
    const auto r = call(method, expanded(path, vars), body,
                        {{"Accept", "text/csv"}, {"Prefer", "return=representation"}});
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(r.header("content-type"), QByteArray("text/csv; charset=utf-8"));
    // Compared as raw bytes, so quoting, separators and the missing final line break all count.
    QCOMPARE(r.body, expected);
}

void RestFeaturesTest::errors_data() {
    addCaseColumns();
    const QByteArray get = "GET", post = "POST";
    const QString none;
    // SQLSTATE raised by a function, and the status it is answered with.
    const QList<QPair<const char*, int>> states = {
        {"P0001", 400}, {"P0002", 500}, {"23505", 409}, {"23503", 409}, {"23P01", 400},
        {"23514", 400}, {"42501", 403}, {"42P01", 404}, {"42883", 404}, {"0L000", 403},
        {"28000", 403}, {"25006", 405}, {"40001", 500}, {"53300", 503}, {"22023", 400},
        {"54000", 500}, {"XX000", 500}, {"PT418", 418}, {"PT40A", 500}, {"21000", 500},
    };
    // The state serves as the case's name, the function's argument and the expected code. A
    // particular code can differ from its neighbours: 23505 and 23503 give 409 but 23514 gives
    // 400. PT and three digits set the status directly, as PT418 gives 418, while PT40A is not a
    // number and ends as 500.
    for (const auto& [state, status] : states)
        QTest::newRow(state) << post << "rpc/rf_fail_with"
                             << QStringLiteral(R"({"state":"%1"})").arg(QLatin1String(state))
                             << none << status << QString::fromLatin1(state) << QByteArray();
    // The function sets both the status 402 and the code 123; raisedAnswer checks the rest of this
    // answer.
    QTest::newRow("a function's own answer")
        << post << "rpc/rf_raise_answer" << none << none << 402 << "123" << QByteArray();
    QTest::newRow("a function's own answer, malformed")
        << post << "rpc/rf_raise_malformed" << none << none << 500 << "PGRST121" << QByteArray();
    QTest::newRow("filter on an embed not selected")
        << get << "rf_people?select=name&rf_notes.body=eq.n1" << none << none << 400 << "PGRST108"
        << QByteArray();
    // An embed can be tested for being null or not null, but it has no single value to compare
    // with n1.
    QTest::newRow("an embed filtered by value")
        << get << "rf_people?select=name,rf_notes(body)&rf_notes=eq.n1" << none << none << 400
        << "PGRST120" << QByteArray();
    // Strict handling turns the unknown preference into an error; the next case sends the same
    // preference without it and gets the row as usual.
    QTest::newRow("unknown preference under handling=strict")
        << get << "rf_people?select=name&id=eq.{id:a}" << none
        << "Prefer: handling=strict, colour=blue" << 400 << "PGRST122" << QByteArray();
    QTest::newRow("unknown preference, lenient")
        << get << "rf_people?select=name&id=eq.{id:a}" << none << "Prefer: colour=blue" << 200
        << R"([{"name":"a"}])" << QByteArray();
    QTest::newRow("unknown column written") << post << "rf_notes"
                                            << R"({"person_id":{id:a},"body":"x","colour":"blue"})"
                                            << none << 400 << "PGRST204" << QByteArray();
    // Both tables are linked to people, but an embed does not go through that third table by
    // itself.
    QTest::newRow("no relationship") << get << "rf_groups?select=title,rf_notes(body)" << none
                                     << none << 400 << "PGRST200" << QByteArray();
    QTest::newRow("malformed body") << post << "rf_notes"
                                    << "{" << none << 400 << "PGRST102" << QByteArray();
}

// Checks what the table in errors_data can't: the full body of an answer raised by a function, the
// header it sets, and that the text of an internal error is held back.
void RestFeaturesTest::raisedAnswer() {
    QVERIFY(!seed().isEmpty());
    const auto r = call("POST", QStringLiteral("rpc/rf_raise_answer"));
    QCOMPARE(r.status, 402);
    QCOMPARE(
        compactJson(r.json()),
        compactJson(parsedJson(QStringLiteral(
            R"({"code":"123","details":"Quota exceeded","hint":"Upgrade","message":"Payment Required"})"))));
    QCOMPARE(r.header("x-powered-by"), QByteArray("Nerds"));
    // An internal failure keeps its text to the server's log.
    const auto internal = call("POST", QStringLiteral("rpc/rf_fail_with"), R"({"state":"XX000"})");
    // errors_data expects the code XX000 in this same answer, so the code is passed on while the
    // message is not.
    QCOMPARE(internal.status, 500);
    // These words belong to the message raised in the function and must not appear anywhere in the
    // body.
    QVERIFY(!internal.body.contains("failed with"));
}

QTEST_GUILESS_MAIN(RestFeaturesTest)
