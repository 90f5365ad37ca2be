/*
 * Sends raw HTTP requests to a running backend and compares the status, the JSON or error code,
 * and often the rows stored afterwards with what a PostgREST-style dialect should give. The
 * connection and both keys are set once in initTestCase and shared by the tests, so nothing can be
 * sent before it. Test functions with a _data partner run once per row of its table: they seed
 * rows under a fresh tag, fill the placeholders, send the request through call() and check the
 * answer. The database is shared and seeded rows are not removed, so the tag, or a random key
 * range, keeps runs from seeing each other's rows.
 */
#include "tests/backend/rest/rest_dialect_test.h"

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

#include <optional>

using halvio::test::RawHttp;

namespace {

// The brackets let a bare scalar, an object or an array be parsed the same way, as the single
// element of an array. Text that is not valid JSON gives an undefined value, because the parse
// then yields an empty array.
QJsonValue parsed(const QString& text) {
    return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
}

// Wraps the value in an array for the same reason as parsed(), then cuts the outer brackets off
// again: 5 becomes [5] and then 5. QJsonObject keeps its keys sorted, so two objects that differ
// only in key order give equal text, which is what makes string comparison of answers valid.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// "Name: value|Name: value" as headers.
RawHttp::Headers headerList(const QString& text) {
    RawHttp::Headers out;
    for (const QString& h : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Only the first colon separates, so a value may itself hold colons. "Range-Unit:
        // items|Range: 0-0" gives two headers, with the blanks around names and values trimmed.
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        out.append({h.left(colon).trimmed().toUtf8(), h.mid(colon + 1).trimmed().toUtf8()});
    }
    return out;
}

} // namespace

// 64 random bits in base 36 after a leading letter. The result holds only letters and digits, so
// it can be pasted into a query or a JSON string without escaping.
QString RestDialectTest::newTag() {
    return QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Takes a path in readable form and encodes it here, so test rows can hold quotes, commas and
// brackets as they are. The part before the first '?' is percent-encoded with its slashes kept,
// and the rest goes through encodeQuery. The key headers are added to the caller's own, so
// requests made here carry the service key as bearer.
RawHttp::Response RestDialectTest::call(const QByteArray& method, const QString& path,
                                        const QByteArray& body, RawHttp::Headers headers) {
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    // The '?' is added by hand because encoding it with the path would turn it into %3F and make
    // the query part of the relation's name.
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    headers.append({"apikey", m_anon});
    headers.append({"Authorization", "Bearer " + m_service});
    // Requests without a body, such as GET and most DELETE cases, go out without a Content-Type.
    if (!body.isEmpty())
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, headers, body);
}

// Inserts the names in one request and returns their ids in the order of the answer. Quantity and
// note are left to the table's defaults, which the tests expect to be 7 and "none". If the insert
// fails, the answer is no array and the list comes back empty, so callers compare its size before
// going on.
QList<qint64> RestDialectTest::seedItems(const QString& tag, const QStringList& names) {
    QJsonArray rows;
    for (const QString& n : names)
        rows.append(QJsonObject{{QStringLiteral("tag"), tag}, {QStringLiteral("name"), n}});
    // Without return=representation the answer would carry no rows, and there would be no ids to
    // read.
    const auto r = call("POST", QStringLiteral("rd_items?select=id"),
                        QJsonDocument(rows).toJson(QJsonDocument::Compact),
                        {{"Prefer", "return=representation"}});
    QList<qint64> ids;
    for (const QJsonValue& v : r.json().toArray())
        ids.append(v[QLatin1String("id")].toInteger());
    return ids;
}

// Qt Test runs this before the test functions and skips them all if it fails, so they can use
// m_http without checking it.
void RestDialectTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

// The table for requests that demand exactly one row through the Accept header. Refused cases must
// leave the seeded rows as they were, which shows that the write was undone and not merely
// answered with an error.
void RestDialectTest::singleRowGuardOnWrites_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {tag} is this row's tag
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rows, by name

    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    // No rows would be returned here, yet the guard still applies: it counts the rows written, not
    // the rows in the answer.
    QTest::newRow("update of several, minimal")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << R"({"qty":1})" << QByteArray("return=minimal") << 406 << unchanged;
    QTest::newRow("update of several, representation")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&select=name"
        << R"({"qty":1})" << QByteArray("return=representation") << 406 << unchanged;
    // No row matches z, and zero is refused just like several.
    QTest::newRow("update of none") << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.z"
                                    << R"({"qty":1})" << QByteArray() << 406 << unchanged;
    // neq.a leaves b and c, so two rows would go; both must still be there afterwards.
    QTest::newRow("delete of several") << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=neq.a"
                                       << QString() << QByteArray() << 406 << unchanged;
    QTest::newRow("insert of two") << QByteArray("POST") << "rd_items"
                                   << R"([{"tag":"{tag}","name":"d"},{"tag":"{tag}","name":"e"}])"
                                   << QByteArray() << 406 << unchanged;
    QTest::newRow("update of one") << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.b"
                                   << R"({"qty":1})" << QByteArray() << 204 << "a:7 b:1 c:7";
    // The status is 200 and not 204 because the deleted row is sent back.
    QTest::newRow("delete of one, representation")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=eq.c&select=name" << QString()
        << QByteArray("return=representation") << 200 << "a:7 b:7";
    QTest::newRow("insert of one")
        << QByteArray("POST") << "rd_items"
        << R"({"tag":"{tag}","name":"d","qty":2})" << QByteArray() << 201 << "a:7 b:7 c:7 d:2";
}

void RestDialectTest::singleRowGuardOnWrites() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QByteArray, prefer);
    QFETCH(int, status);
    QFETCH(QString, after);
    const QString tag = newTag();
    QCOMPARE(seedItems(tag, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}).size(),
             3);
    RawHttp::Headers headers{{"Accept", "application/vnd.pgrst.object+json"}};
    // An empty preference means no Prefer header at all, which is a different case from a header
    // with an empty value.
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer});
    const auto r = call(method, path.replace(QStringLiteral("{tag}"), tag),
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headers);
    QVERIFY2(r.status == status, r.body.constData());
    // Only the start of the details is compared, since the row count that follows differs between
    // the cases.
    if (status == 406) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST116"));
        QVERIFY(r.json()[QLatin1String("details")].toString().startsWith(
            QStringLiteral("The result contains ")));
    }
    // The rows are read in a separate request without the single-object Accept header, so the list
    // shows what was really stored and may hold any number of rows.
    QStringList rows;
    for (const QJsonValue& v :
         call("GET", QStringLiteral("rd_items?select=name,qty&order=name&tag=eq.") + tag)
             .json()
             .toArray())
        rows.append(v[QLatin1String("name")].toString() + QLatin1Char(':') +
                    QString::number(v[QLatin1String("qty")].toInt()));
    QCOMPARE(rows.join(QLatin1Char(' ')), after);
}

// Covers what an insert stores for a column that a row does not name. Three things decide it:
// whether the column is listed in columns, whether missing=default is sent, and whether the key is
// in the body.
void RestDialectTest::missingDefault_data() {
    QTest::addColumn<QString>("query"); // after rd_items?
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored"); // name, qty, note of the tag's rows, by name

    const QByteArray dflt = "missing=default";
    // Row a lacks qty and gets the default 7, while b keeps its 2. The note is not in columns, so
    // both rows get its default whatever the preference says.
    QTest::newRow("rows with different keys")
        << R"(columns="tag","name","qty")"
        << R"([{"tag":"{tag}","name":"a"},{"tag":"{tag}","name":"b","qty":2}])" << dflt << 201
        << R"([{"name":"a","qty":7,"note":"none"},{"name":"b","qty":2,"note":"none"}])";
    // Without columns the rows must share one set of keys. The preference does not lift that rule,
    // and the first row is not stored either.
    QTest::newRow("different keys without columns are refused")
        << QString() << R"([{"tag":"{tag}","name":"a"},{"tag":"{tag}","name":"b","qty":2}])" << dflt
        << 400 << "[]";
    QTest::newRow("different keys without columns, no preference")
        << QString() << R"([{"tag":"{tag}","name":"a","note":"x"},{"tag":"{tag}","name":"b"}])"
        << QByteArray() << 400 << "[]";
    QTest::newRow("columns wider than every row") << R"(columns="tag","name","qty","note")"
                                                  << R"({"tag":"{tag}","name":"a"})" << dflt << 201
                                                  << R"([{"name":"a","qty":7,"note":"none"}])";
    // The listed but absent note becomes null because missing=default was not asked for. The
    // unlisted qty is left out of the insert and so still takes 7.
    QTest::newRow("columns wider, without missing=default")
        << R"(columns="tag","name","note")"
        << R"([{"tag":"{tag}","name":"a"}])" << QByteArray() << 201
        << R"([{"name":"a","qty":7,"note":null}])";
    // The 99 for qty is dropped because columns does not list it, and a ends up with 7.
    QTest::newRow("keys outside columns are ignored")
        << R"(columns="tag","name","note")"
        << R"([{"tag":"{tag}","name":"a","qty":99},{"tag":"{tag}","name":"b","note":"x"}])" << dflt
        << 201 << R"([{"name":"a","qty":7,"note":"none"},{"name":"b","qty":7,"note":"x"}])";
    // A key that is present with null counts as a value, so a stores null, while b, which lacks
    // the key, gets the default.
    QTest::newRow("an explicit null stays null")
        << R"(columns="tag","name","note")"
        << R"([{"tag":"{tag}","name":"a","note":null},{"tag":"{tag}","name":"b"}])" << dflt << 201
        << R"([{"name":"a","qty":7,"note":null},{"name":"b","qty":7,"note":"none"}])";
    // The conflict column id is in neither row, so nothing can collide: both are inserted, with a
    // taking qty 7 by default.
    QTest::newRow("upsert takes defaults too")
        << QStringLiteral(R"(on_conflict=id&columns="tag","name","qty")")
        << R"([{"tag":"{tag}","name":"a"},{"tag":"{tag}","name":"b","qty":2}])"
        << QByteArray("missing=default, resolution=merge-duplicates") << 201
        << R"([{"name":"a","qty":7,"note":"none"},{"name":"b","qty":2,"note":"none"}])";
}

void RestDialectTest::missingDefault() {
    QFETCH(QString, query);
    QFETCH(QString, body);
    QFETCH(QByteArray, prefer);
    QFETCH(int, status);
    QFETCH(QString, stored);
    const QString tag = newTag();
    RawHttp::Headers headers;
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer});
    // For an empty query the path ends in a bare '?', which call() passes on with nothing after
    // it.
    const auto r = call("POST", QStringLiteral("rd_items?") + query,
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headers);
    QVERIFY2(r.status == status, r.body.constData());
    if (status == 400)
        QCOMPARE(r.json()[QLatin1String("message")].toString(),
                 QStringLiteral("All object keys must match"));
    // This read also runs after a refusal, where the expected "[]" proves that no part of the
    // batch was kept.
    QCOMPARE(compact(call("GET",
                          QStringLiteral("rd_items?select=name,qty,note&order=name&tag=eq.") + tag)
                         .json()),
             compact(parsed(stored)));
}

// Embeds of a table that refers to itself, where the way the target is written picks the
// direction. Naming the foreign key column goes up to one parent and gives an object or null;
// naming the table goes down to the children and gives an array, empty if there are none.
void RestDialectTest::selfReference_data() {
    QTest::addColumn<QString>("query"); // after rd_nodes?, the tag filter is added
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // body, or the error code

    QTest::newRow("the column as target: the row above")
        << "select=name,parent_id(name)&name=eq.grandchild" << 200
        << R"([{"name":"grandchild","parent_id":{"name":"child1"}}])";
    // The alias replaces the column's name as the key at both levels, so the chain reads
    // grandchild, child1, root.
    QTest::newRow("the column as target, nested and aliased")
        << "select=name,up:parent_id(name,up:parent_id(name))&name=eq.grandchild" << 200
        << R"([{"name":"grandchild","up":{"name":"child1","up":{"name":"root"}}}])";
    QTest::newRow("the top row has none above") << "select=name,parent_id(name)&name=eq.root" << 200
                                                << R"([{"name":"root","parent_id":null}])";
    QTest::newRow("table with the column hint: the rows below")
        << "select=name,kids:rd_nodes!parent_id(name)&kids.order=name&name=eq.root" << 200
        << R"([{"name":"root","kids":[{"name":"child1"},{"name":"child2"}]}])";
    // The constraint's name picks the same relationship as the column's name does in the row
    // above.
    QTest::newRow("table with the constraint hint: the rows below")
        << "select=name,rd_nodes!rd_nodes_parent_id_fkey(name)&name=eq.child1" << 200
        << R"([{"name":"child1","rd_nodes":[{"name":"grandchild"}]}])";
    // The order is given for the outer kids only. The inner lists hold one row or none, so their
    // order cannot vary.
    QTest::newRow("two levels down")
        << "select=name,kids:rd_nodes!parent_id(name,kids:rd_nodes!parent_id(name))&kids.order="
           "name&name=eq.root"
        << 200
        << R"([{"name":"root","kids":[{"name":"child1","kids":[{"name":"grandchild"}]},{"name":"child2","kids":[]}]}])";
    // With no hint the children are still chosen, not the parent. The grandchild sorts before root
    // and shows the empty array.
    QTest::newRow("the table alone: the rows below")
        << "select=name,rd_nodes(name)&rd_nodes.order=name&name=in.(root,grandchild)&order=name"
        << 200
        << R"([{"name":"grandchild","rd_nodes":[]},)"
           R"({"name":"root","rd_nodes":[{"name":"child1"},{"name":"child2"}]}])";
    QTest::newRow("the table alone, nested")
        << "select=name,rd_nodes(name,rd_nodes(name))&rd_nodes.order=name&name=eq.root" << 200
        << R"([{"name":"root","rd_nodes":[{"name":"child1","rd_nodes":[{"name":"grandchild"}]},)"
           R"({"name":"child2","rd_nodes":[]}]}])";
}

// Builds a small tree under one tag: root has child1 and child2, and child1 has grandchild. The
// expected bodies in the table depend on exactly this shape.
void RestDialectTest::selfReference() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, expected);
    const QString tag = newTag();
    // Inserts one node and returns its id, or 0 if the answer has none. Parents must be added
    // before their children, since a child needs the parent's id. For the root the parent_id key
    // is left out altogether.
    auto add = [&](const QString& name, std::optional<qint64> parent) -> qint64 {
        QJsonObject row{{QStringLiteral("tag"), tag}, {QStringLiteral("name"), name}};
        if (parent)
            row.insert(QStringLiteral("parent_id"), *parent);
        const auto r = call("POST", QStringLiteral("rd_nodes?select=id"),
                            QJsonDocument(row).toJson(QJsonDocument::Compact),
                            {{"Prefer", "return=representation"}});
        return r.json()[0][QLatin1String("id")].toInteger();
    };
    const qint64 root = add(QStringLiteral("root"), std::nullopt);
    const qint64 child1 = add(QStringLiteral("child1"), root);
    add(QStringLiteral("child2"), root);
    QVERIFY(add(QStringLiteral("grandchild"), child1) > 0);

    // The tag filter has no embed prefix, so it limits the top rows only; embedded rows are found
    // through the foreign key.
    const auto r =
        call("GET", QStringLiteral("rd_nodes?") + query + QStringLiteral("&tag=eq.") + tag);
    QVERIFY2(r.status == status, r.body.constData());
    // Here expected holds an error code instead of a body.
    if (status >= 300)
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected);
    else
        QCOMPARE(compact(r.json()), compact(parsed(expected)));
}

// Filters, ordering and paging applied to what a function returns. The expected rows rely on the
// quantities that rpcSets() sets first: a has 3, b has 1 and c has 2. An empty contentRange means
// that the header is not checked.
void RestDialectTest::rpcSets_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {tag} is this row's tag
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // body, or the error code
    QTest::addColumn<QByteArray>("contentRange");

    const QByteArray post = "POST";
    const QString byTag = QStringLiteral(R"({"p_tag":"{tag}"})");
    // gte.2 keeps a (3) and c (2), and descending order puts a first. Two rows from position 0
    // give 0-1, with * because no count was asked for.
    QTest::newRow("filter and order on rows")
        << post << "rpc/rd_items_of?select=name&qty=gte.2&order=qty.desc" << byTag << QString()
        << 200 << R"([{"name":"a"},{"name":"c"}])" << QByteArray("0-1/*");
    // By name the rows are a, b, c; skipping one and taking one leaves b, at position 1, hence
    // 1-1.
    QTest::newRow("limit and offset on rows")
        << post << "rpc/rd_items_of?select=name&order=name&limit=1&offset=1" << byTag << QString()
        << 200 << R"([{"name":"b"}])" << QByteArray("1-1/*");
    // With GET the function's argument travels in the query next to select and order. The page is
    // partial, but the total is unknown, so the status stays 200.
    QTest::newRow("Range header on rows")
        << QByteArray("GET") << "rpc/rd_items_of?p_tag={tag}&select=name&order=name" << QString()
        << "Range: 1-2" << 200 << R"([{"name":"b"},{"name":"c"}])" << QByteArray("1-2/*");
    // The count of 3 is known and only row 0 is returned, so the answer is 206 with 0-0/3.
    QTest::newRow("Range with an exact count")
        << QByteArray("GET") << "rpc/rd_items_of?p_tag={tag}&select=name&order=name" << QString()
        << "Range-Unit: items|Range: 0-0|Prefer: count=exact" << 206 << R"([{"name":"a"}])"
        << QByteArray("0-0/3");
    QTest::newRow("GET with arguments and filters")
        << QByteArray("GET") << "rpc/rd_items_of?p_tag={tag}&select=name&name=neq.a&order=name"
        << QString() << QString() << 200 << R"([{"name":"b"},{"name":"c"}])" << QByteArray("0-1/*");
    QTest::newRow("table result filtered and ordered")
        << post << "rpc/rd_item_pairs?select=item&amount=lt.3&order=amount.desc" << byTag
        << QString() << 200 << R"([{"item":"c"},{"item":"b"}])" << QByteArray("0-1/*");
    QTest::newRow("single of a filtered set")
        << post << "rpc/rd_items_of?select=name&name=eq.b" << byTag
        << "Accept: application/vnd.pgrst.object+json" << 200 << R"({"name":"b"})" << QByteArray();
    // The series for 5 is 1 to 5; skipping one and taking two gives 2 and 3. Scalars come back as
    // bare values, not as objects.
    QTest::newRow("scalar set limited")
        << post << "rpc/rd_series?limit=2&offset=1"
        << R"({"n":5})" << QString() << 200 << "[2,3]" << QByteArray("1-2/*");
    QTest::newRow("scalar set counted, by Range")
        << QByteArray("GET") << "rpc/rd_series?n=5" << QString() << "Range: 0-1|Prefer: count=exact"
        << 206 << "[1,2]" << QByteArray("0-1/5");
    // Three rows exist and the offset is 10. With the exact count known, the server can tell that
    // the range starts past the end and refuses it.
    QTest::newRow("offset past the count")
        << post << "rpc/rd_items_of?offset=10" << byTag << "Prefer: count=exact" << 416
        << "PGRST103" << QByteArray();
}

void RestDialectTest::rpcSets() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, headers);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QByteArray, contentRange);
    const QString tag = newTag();
    const QList<qint64> ids =
        seedItems(tag, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(ids.size(), 3);
    // Quantities 3, 1, 2 for a, b, c.
    const int qty[] = {3, 1, 2};
    // The seeded rows all hold the default 7, which would make filters and ordering on quantity
    // meaningless, so each row gets its own value by id.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(call("PATCH", QStringLiteral("rd_items?id=eq.") + QString::number(ids.at(i)),
                      QByteArray("{\"qty\":") + QByteArray::number(qty[i]) + '}')
                     .status,
                 204);

    const auto r = call(method, path.replace(QStringLiteral("{tag}"), tag),
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headerList(headers));
    QVERIFY2(r.status == status, r.body.constData());
    // A 206 is below 300, so partial answers go on to have their body and range compared.
    if (status >= 300) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected);
        return;
    }
    QCOMPARE(compact(r.json()), compact(parsed(expected)));
    if (!contentRange.isEmpty())
        QCOMPARE(r.header("content-range"), contentRange);
}

// PUT must name one row by its whole key and carry the same key in the body. On success, after
// lists the tag's rows; for a refused request it is the error code.
void RestDialectTest::putUpsert_data() {
    QTest::addColumn<QString>("query"); // {id}: a seeded row's id, {new}: an unused one
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rows, or the error code

    // The seeded a:7 has another id and stays as it is, next to the new p:3.
    QTest::newRow("inserts a new row")
        << "id=eq.{new}"
        << R"({"id":{new},"tag":"{tag}","name":"p","qty":3})" << QByteArray() << 201 << "a:7 p:3";
    // The row's name changes from a to a2 under the same id, and no second row appears.
    QTest::newRow("replaces the named row")
        << "id=eq.{id}"
        << R"({"id":{id},"tag":"{tag}","name":"a2","qty":1})" << QByteArray() << 204 << "a2:1";
    QTest::newRow("with representation") << "id=eq.{id}&select=name"
                                         << R"({"id":{id},"tag":"{tag}","name":"b","qty":2})"
                                         << QByteArray("return=representation") << 200 << "b:2";
    QTest::newRow("a filter that is not the key")
        << "name=eq.a"
        << R"({"id":{id},"tag":"{tag}","name":"a"})" << QByteArray() << 405 << "PGRST105";
    // The extra filter would match the seeded row, but it is refused all the same: only the key
    // may be filtered on.
    QTest::newRow("the key and another filter")
        << "id=eq.{id}&name=eq.a"
        << R"({"id":{id},"tag":"{tag}","name":"a"})" << QByteArray() << 405 << "PGRST105";
    QTest::newRow("a key other than the body's")
        << "id=eq.{id}"
        << R"({"id":{new},"tag":"{tag}","name":"a"})" << QByteArray() << 400 << "PGRST115";
    // Even a limit of 1, which could not cut anything off a single row, is refused.
    QTest::newRow("limit is refused")
        << "id=eq.{id}&limit=1"
        << R"({"id":{id},"tag":"{tag}","name":"a"})" << QByteArray() << 400 << "PGRST114";
}

void RestDialectTest::putUpsert() {
    QFETCH(QString, query);
    QFETCH(QString, body);
    QFETCH(QByteArray, prefer);
    QFETCH(int, status);
    QFETCH(QString, after);
    const QString tag = newTag();
    const QList<qint64> ids = seedItems(tag, {QStringLiteral("a")});
    QCOMPARE(ids.size(), 1);
    // Far above what the sequence hands out during a run.
    const QString unused =
        QString::number(900000000000LL + QRandomGenerator::global()->bounded(1000000000));
    // Takes its argument by value, so the caller's string stays as it was. The ids stand unquoted
    // in the bodies and so become JSON numbers.
    auto fill = [&](QString s) {
        return s.replace(QStringLiteral("{tag}"), tag)
            .replace(QStringLiteral("{id}"), QString::number(ids.front()))
            .replace(QStringLiteral("{new}"), unused);
    };
    RawHttp::Headers headers;
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer});
    const auto r =
        call("PUT", QStringLiteral("rd_items?") + fill(query), fill(body).toUtf8(), headers);
    QVERIFY2(r.status == status, r.body.constData());
    if (status >= 300) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), after);
        return;
    }
    QStringList rows;
    for (const QJsonValue& v :
         call("GET", QStringLiteral("rd_items?select=name,qty&order=name&tag=eq.") + tag)
             .json()
             .toArray())
        rows.append(v[QLatin1String("name")].toString() + QLatin1Char(':') +
                    QString::number(v[QLatin1String("qty")].toInt()));
    QCOMPARE(rows.join(QLatin1Char(' ')), after);
}

// Reads the tag's rows back as one line such as "a:7 b:7 c:7", sorted by name so that it can be
// compared as text. The result is empty when no rows are found.
QString RestDialectTest::namesAndQty(const QString& tag) {
    QStringList rows;
    for (const QJsonValue& v :
         call("GET", QStringLiteral("rd_items?select=name,qty&order=name&tag=eq.") + tag)
             .json()
             .toArray())
        rows.append(v[QLatin1String("name")].toString() + QLatin1Char(':') +
                    QString::number(v[QLatin1String("qty")].toInt()));
    return rows.join(QLatin1Char(' '));
}

// Guards on a function that changes data. rd_bump is expected to raise the quantity of each of the
// tag's rows by one, so "a:8 b:8 c:8" means that the call was kept and the sevens mean that it was
// undone.
void RestDialectTest::rpcGuards_data() {
    QTest::addColumn<QString>("path"); // POST rpc/…, body {"p_tag": tag}
    QTest::addColumn<QString>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rows

    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    const QString single = QStringLiteral("Accept: application/vnd.pgrst.object+json");
    QTest::newRow("single of three changed rows")
        << "rpc/rd_bump" << single << 406 << "PGRST116" << unchanged;
    // The filter leaves no row in the result, so the single-object demand fails, and the changes
    // already made to all three rows are undone.
    QTest::newRow("single, rows filtered to none")
        << "rpc/rd_bump?name=eq.z" << single << 406 << "PGRST116" << unchanged;
    // The filter narrows only what is returned. One row satisfies the guard, while the function
    // has still raised all three.
    QTest::newRow("single of a result filtered to one row")
        << "rpc/rd_bump?name=eq.b" << single << 200 << QString() << "a:8 b:8 c:8";
    QTest::newRow("single of a scalar")
        << "rpc/rd_bump_count" << single << 200 << QString() << "a:8 b:8 c:8";
    // Three rows exceed the limit of two. This guard answers 400, unlike the 406 of the
    // single-object one.
    QTest::newRow("max-affected exceeded")
        << "rpc/rd_bump"
        << "Prefer: handling=strict, max-affected=2" << 400 << "PGRST124" << unchanged;
    // The limit is inclusive: three rows against a maximum of three pass.
    QTest::newRow("max-affected met")
        << "rpc/rd_bump"
        << "Prefer: handling=strict, max-affected=3" << 200 << QString() << "a:8 b:8 c:8";
    // A call can succeed and still leave nothing behind: the answer is 200, but the quantities
    // stay at 7. The '|' starts a second header for headerList().
    QTest::newRow("single and tx=rollback")
        << "rpc/rd_bump?name=eq.a" << single + QStringLiteral("|Prefer: tx=rollback") << 200
        << QString() << unchanged;
    QTest::newRow("without a guard")
        << "rpc/rd_bump" << QString() << 200 << QString() << "a:8 b:8 c:8";
}

void RestDialectTest::rpcGuards() {
    QFETCH(QString, path);
    QFETCH(QString, headers);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, after);
    const QString tag = newTag();
    QCOMPARE(seedItems(tag, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}).size(),
             3);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("p_tag"), tag}}).toJson(QJsonDocument::Compact);
    const auto r = call("POST", path, body, headerList(headers));
    QVERIFY2(r.status == status, r.body.constData());
    // An empty code marks a success, so there is no error to compare. The stored rows are checked
    // in either case.
    if (!code.isEmpty())
        QCOMPARE(r.json()[QLatin1String("code")].toString(), code);
    QCOMPARE(namesAndQty(tag), after);
}

// In a GET call the same name can be an argument or a filter, and the form of the value decides:
// name=b is an argument, name=neq.b is a filter on the result.
void RestDialectTest::rpcArguments_data() {
    QTest::addColumn<QString>("query"); // GET rpc/rd_find?…, {tag} is the row's tag
    QTest::addColumn<QString>("names"); // names of the answer, in order

    // The bare tag is the argument and neq.b filters the result, which leaves a and c.
    QTest::newRow("a filter named like an argument") << "tag={tag}&name=neq.b&order=name"
                                                     << "a c";
    QTest::newRow("the same name as an argument") << "tag={tag}&name=b"
                                                  << "b";
    // tag appears twice with two roles: the bare value is passed to the function, and neq.x
    // filters its rows without removing any here.
    QTest::newRow("a filter on the other argument's column")
        << "tag={tag}&tag=neq.x&name=in.(a,c)&order=name.desc"
        << "c a";
    // If the first value won, the function would search for the tag "nothing" and the answer would
    // be empty.
    QTest::newRow("a repeated argument takes the last value") << "tag=nothing&tag={tag}&name=c"
                                                              << "c";
    // The call also has to work with the name argument left out, and then returns all three rows.
    QTest::newRow("only the argument") << "tag={tag}&order=name"
                                       << "a b c";
}

void RestDialectTest::rpcArguments() {
    QFETCH(QString, query);
    QFETCH(QString, names);
    const QString tag = newTag();
    QCOMPARE(seedItems(tag, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}).size(),
             3);
    const auto r = call("GET", QStringLiteral("rpc/rd_find?select=name&") +
                                   query.replace(QStringLiteral("{tag}"), tag));
    QVERIFY2(r.status == 200, r.body.constData());
    QStringList got;
    // The names are kept in the order of the answer, so the comparison checks sorting as well as
    // content.
    for (const QJsonValue& v : r.json().toArray())
        got.append(v[QLatin1String("name")].toString());
    QCOMPARE(got.join(QLatin1Char(' ')), names);
}

void RestDialectTest::rpcDomainRows() {
    // Rows typed by a domain over a table's row type embed like the table's own rows.
    const QString tag = newTag();
    const auto root =
        call("POST", QStringLiteral("rd_nodes?select=id"),
             QJsonDocument(QJsonObject{{QStringLiteral("tag"), tag},
                                       {QStringLiteral("name"), QStringLiteral("root")}})
                 .toJson(QJsonDocument::Compact),
             {{"Prefer", "return=representation"}});
    QCOMPARE(root.status, 201);
    const qint64 rootId = root.json()[0][QLatin1String("id")].toInteger();
    QCOMPARE(call("POST", QStringLiteral("rd_nodes"),
                  QJsonDocument(QJsonObject{{QStringLiteral("tag"), tag},
                                            {QStringLiteral("name"), QStringLiteral("leaf")},
                                            {QStringLiteral("parent_id"), rootId}})
                      .toJson(QJsonDocument::Compact))
                 .status,
             201);
    // Embeds in both directions over a tree of two nodes: leaf has root above it and none below,
    // and root has the reverse.
    const auto r = call(
        "POST",
        QStringLiteral("rpc/rd_nodes_as_domain?select=name,parent_id(name),"
                       "kids:rd_nodes!parent_id(name)&order=name"),
        QJsonDocument(QJsonObject{{QStringLiteral("p_tag"), tag}}).toJson(QJsonDocument::Compact));
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(compact(r.json()),
             compact(parsed(
                 QStringLiteral(R"([{"name":"leaf","parent_id":{"name":"root"},"kids":[]},)"
                                R"({"name":"root","parent_id":null,"kids":[{"name":"leaf"}]}])"))));
}

// Updates in which columns lists more than the body may hold. In the first two cases the body
// lacks note, and in the last it lacks qty; missing=default decides between the default and null.
void RestDialectTest::patchDefaults_data() {
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("query"); // after the id filter
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<QString>("stored"); // qty and note of the row afterwards

    const QByteArray dflt = "missing=default";
    // The view has its own default for note, and it must win over the "none" of the table beneath.
    QTest::newRow("view: a column absent from the body takes the view's default")
        << "rd_items_view"
        << R"(columns="qty","note")"
        << R"({"qty":3})" << dflt << R"({"qty":3,"note":"from the view"})";
    QTest::newRow("view: without missing=default it is null")
        << "rd_items_view"
        << R"(columns="qty","note")"
        << R"({"qty":3})" << QByteArray() << R"({"qty":3,"note":null})";
    QTest::newRow("view: a value in the body is kept")
        << "rd_items_view"
        << R"(columns="qty","note")"
        << R"({"qty":3,"note":"kept"})" << dflt << R"({"qty":3,"note":"kept"})";
    // The row holds qty 1 before the request. The listed but absent column is reset to 7, not left
    // alone.
    QTest::newRow("table: the table's default")
        << "rd_items"
        << R"(columns="qty","note")"
        << R"({"note":"n"})" << dflt << R"({"qty":7,"note":"n"})";
}

void RestDialectTest::patchDefaults() {
    QFETCH(QString, relation);
    QFETCH(QString, query);
    QFETCH(QString, body);
    QFETCH(QByteArray, prefer);
    QFETCH(QString, stored);
    const QString tag = newTag();
    const QList<qint64> ids = seedItems(tag, {QStringLiteral("a")});
    QCOMPARE(ids.size(), 1);
    const QString id = QString::number(ids.front());
    // Moves the row off its defaults first. No case expects qty 1 or the note "before", so a
    // column that the request failed to write would show up.
    QCOMPARE(call("PATCH", QStringLiteral("rd_items?id=eq.") + id,
                  QByteArrayLiteral(R"({"qty":1,"note":"before"})"))
                 .status,
             204);
    RawHttp::Headers headers;
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer});
    const auto r =
        call("PATCH", relation + QStringLiteral("?id=eq.") + id + QLatin1Char('&') + query,
             body.toUtf8(), headers);
    QVERIFY2(r.status == 204, r.body.constData());
    // Reads from the table even when the write went through the view, so the check is on the
    // stored row and not on how the view presents it.
    QCOMPARE(compact(call("GET", QStringLiteral("rd_items?select=qty,note&id=eq.") + id)
                         .json()
                         .toArray()
                         .at(0)),
             compact(parsed(stored)));
}

void RestDialectTest::resultShapes_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {tag}: the row's tag, {a}: the id of row a
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an empty select is every column")
        << QByteArray("GET") << "rd_items?select=&name=eq.a&tag=eq.{tag}" << QString() << QString()
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":7,"note":"none"}])";
    // Neither embed selects a column at any depth, so both their keys vanish and only name
    // remains.
    QTest::newRow("an embed of only empty embeds is left out")
        << QByteArray("GET")
        << "rd_items?select=name,rd_item_parts(rd_items()),x:rd_item_parts()&name=eq.a&tag=eq.{tag}"
        << QString() << QString() << R"([{"name":"a"}])";
    // The rows are sent as d, f, e, so neither the order of insertion nor its reverse would pass
    // for the descending f, e, d.
    QTest::newRow("order on an insert's representation")
        << QByteArray("POST") << "rd_items?select=name&order=name.desc"
        << R"([{"tag":"{tag}","name":"d"},{"tag":"{tag}","name":"f"},{"tag":"{tag}","name":"e"}])"
        << "return=representation"
        << R"([{"name":"f"},{"name":"e"},{"name":"d"}])";
    QTest::newRow("order on an update's representation")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&select=name&order=name.desc"
        << R"({"qty":2})"
        << "return=representation"
        << R"([{"name":"c"},{"name":"b"},{"name":"a"}])";
    // The rows are gone after the request, yet the answer shows a and c with the quantities they
    // held before, in the requested order.
    QTest::newRow("order on a delete's representation")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=neq.b&select=name,qty&order=name"
        << QString() << "return=representation"
        << R"([{"name":"a","qty":7},{"name":"c","qty":7}])";
}

void RestDialectTest::resultShapes() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, prefer);
    QFETCH(QString, expected);
    const QString tag = newTag();
    const QList<qint64> ids =
        seedItems(tag, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(ids.size(), 3);
    // Applied to the expected text too, because one case expects the tag and the generated id in
    // the answer.
    auto fill = [&](QString s) {
        return s.replace(QStringLiteral("{tag}"), tag)
            .replace(QStringLiteral("{a}"), QString::number(ids.front()));
    };
    RawHttp::Headers headers;
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer.toUtf8()});
    const auto r = call(method, fill(path), fill(body).toUtf8(), headers);
    // Inserts answer 201 and the other methods 200, so any status below 300 is accepted.
    QVERIFY2(r.status < 300, r.body.constData());
    QCOMPARE(compact(r.json()), compact(parsed(fill(expected))));
}

// These rows are kept apart by a random key instead of a tag. The base is always even and the
// second key is base + 1, so the pairs of two runs are either the same or do not overlap at all.
void RestDialectTest::keyOnlyUpsert() {
    // Rows that name only the key, merged: the answer holds the existing row as well as the new.
    const qint64 base =
        800000000000LL + qint64(QRandomGenerator::global()->bounded(1000000000)) * 2;
    const QByteArray first = QByteArray::number(base);
    const QByteArray second = QByteArray::number(base + 1);
    QCOMPARE(call("POST", QStringLiteral("rd_keys"), "{\"id\":" + first + ",\"hits\":5}").status,
             201);
    // The first key exists with hits 5 and the second is new. Merging a row that names only its
    // key has nothing to update, but the row must still be returned.
    const auto r = call("POST", QStringLiteral("rd_keys?select=id,hits&order=id"),
                        "[{\"id\":" + first + "},{\"id\":" + second + "}]",
                        {{"Prefer", "resolution=merge-duplicates, return=representation"}});
    QVERIFY2(r.status == 201, r.body.constData());
    // The 5 shows that the merge did not reset hits to its default, and the 0 is the default for
    // the new row. In the expected text hits stands before id because compact() writes keys in
    // sorted order.
    QCOMPARE(compact(r.json()), QString::fromLatin1("[{\"hits\":5,\"id\":" + first +
                                                    "},{\"hits\":0,\"id\":" + second + "}]"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(RestDialectTest)
