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

QJsonValue parsed(const QString& text) {
    return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
}

QString compact(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// "Name: value|Name: value" as headers.
RawHttp::Headers headerList(const QString& text) {
    RawHttp::Headers out;
    for (const QString& h : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        out.append({h.left(colon).trimmed().toUtf8(), h.mid(colon + 1).trimmed().toUtf8()});
    }
    return out;
}

} // namespace

QString RestDialectTest::newTag() {
    return QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
}

RawHttp::Response RestDialectTest::call(const QByteArray& method, const QString& path,
                                        const QByteArray& body, RawHttp::Headers headers) {
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    headers.append({"apikey", m_anon});
    headers.append({"Authorization", "Bearer " + m_service});
    if (!body.isEmpty())
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, headers, body);
}

QList<qint64> RestDialectTest::seedItems(const QString& tag, const QStringList& names) {
    QJsonArray rows;
    for (const QString& n : names)
        rows.append(QJsonObject{{QStringLiteral("tag"), tag}, {QStringLiteral("name"), n}});
    const auto r = call("POST", QStringLiteral("rd_items?select=id"),
                        QJsonDocument(rows).toJson(QJsonDocument::Compact),
                        {{"Prefer", "return=representation"}});
    QList<qint64> ids;
    for (const QJsonValue& v : r.json().toArray())
        ids.append(v[QLatin1String("id")].toInteger());
    return ids;
}

void RestDialectTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

void RestDialectTest::singleRowGuardOnWrites_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {tag} is this row's tag
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rows, by name

    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    QTest::newRow("update of several, minimal")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << R"({"qty":1})" << QByteArray("return=minimal") << 406 << unchanged;
    QTest::newRow("update of several, representation")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&select=name"
        << R"({"qty":1})" << QByteArray("return=representation") << 406 << unchanged;
    QTest::newRow("update of none") << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.z"
                                    << R"({"qty":1})" << QByteArray() << 406 << unchanged;
    QTest::newRow("delete of several") << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=neq.a"
                                       << QString() << QByteArray() << 406 << unchanged;
    QTest::newRow("insert of two") << QByteArray("POST") << "rd_items"
                                   << R"([{"tag":"{tag}","name":"d"},{"tag":"{tag}","name":"e"}])"
                                   << QByteArray() << 406 << unchanged;
    QTest::newRow("update of one") << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.b"
                                   << R"({"qty":1})" << QByteArray() << 204 << "a:7 b:1 c:7";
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
    if (!prefer.isEmpty())
        headers.append({"Prefer", prefer});
    const auto r = call(method, path.replace(QStringLiteral("{tag}"), tag),
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headers);
    QVERIFY2(r.status == status, r.body.constData());
    if (status == 406) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST116"));
        QVERIFY(r.json()[QLatin1String("details")].toString().startsWith(
            QStringLiteral("The result contains ")));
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

void RestDialectTest::missingDefault_data() {
    QTest::addColumn<QString>("query"); // after rd_items?
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored"); // name, qty, note of the tag's rows, by name

    const QByteArray dflt = "missing=default";
    QTest::newRow("rows with different keys")
        << QString() << R"([{"tag":"{tag}","name":"a"},{"tag":"{tag}","name":"b","qty":2}])" << dflt
        << 201 << R"([{"name":"a","qty":7,"note":"none"},{"name":"b","qty":2,"note":"none"}])";
    QTest::newRow("columns wider than every row") << R"(columns="tag","name","qty","note")"
                                                  << R"({"tag":"{tag}","name":"a"})" << dflt << 201
                                                  << R"([{"name":"a","qty":7,"note":"none"}])";
    QTest::newRow("columns wider, without missing=default")
        << R"(columns="tag","name","note")"
        << R"([{"tag":"{tag}","name":"a"}])" << QByteArray() << 201
        << R"([{"name":"a","qty":7,"note":null}])";
    QTest::newRow("keys outside columns are ignored")
        << R"(columns="tag","name","note")"
        << R"([{"tag":"{tag}","name":"a","qty":99},{"tag":"{tag}","name":"b","note":"x"}])" << dflt
        << 201 << R"([{"name":"a","qty":7,"note":"none"},{"name":"b","qty":7,"note":"x"}])";
    QTest::newRow("an explicit null stays null")
        << QString() << R"([{"tag":"{tag}","name":"a","note":null},{"tag":"{tag}","name":"b"}])"
        << dflt << 201
        << R"([{"name":"a","qty":7,"note":null},{"name":"b","qty":7,"note":"none"}])";
    QTest::newRow("upsert takes defaults too")
        << QStringLiteral("on_conflict=id")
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
    const auto r = call("POST", QStringLiteral("rd_items?") + query,
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headers);
    QVERIFY2(r.status == status, r.body.constData());
    QCOMPARE(compact(call("GET",
                          QStringLiteral("rd_items?select=name,qty,note&order=name&tag=eq.") + tag)
                         .json()),
             compact(parsed(stored)));
}

void RestDialectTest::selfReference_data() {
    QTest::addColumn<QString>("query"); // after rd_nodes?, the tag filter is added
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // body, or the error code

    QTest::newRow("the column as target: the row above")
        << "select=name,parent_id(name)&name=eq.grandchild" << 200
        << R"([{"name":"grandchild","parent_id":{"name":"child1"}}])";
    QTest::newRow("the column as target, nested and aliased")
        << "select=name,up:parent_id(name,up:parent_id(name))&name=eq.grandchild" << 200
        << R"([{"name":"grandchild","up":{"name":"child1","up":{"name":"root"}}}])";
    QTest::newRow("the top row has none above") << "select=name,parent_id(name)&name=eq.root" << 200
                                                << R"([{"name":"root","parent_id":null}])";
    QTest::newRow("table with the column hint: the rows below")
        << "select=name,kids:rd_nodes!parent_id(name)&kids.order=name&name=eq.root" << 200
        << R"([{"name":"root","kids":[{"name":"child1"},{"name":"child2"}]}])";
    QTest::newRow("table with the constraint hint: the rows below")
        << "select=name,rd_nodes!rd_nodes_parent_id_fkey(name)&name=eq.child1" << 200
        << R"([{"name":"child1","rd_nodes":[{"name":"grandchild"}]}])";
    QTest::newRow("two levels down")
        << "select=name,kids:rd_nodes!parent_id(name,kids:rd_nodes!parent_id(name))&kids.order="
           "name&name=eq.root"
        << 200
        << R"([{"name":"root","kids":[{"name":"child1","kids":[{"name":"grandchild"}]},{"name":"child2","kids":[]}]}])";
    QTest::newRow("no hint is ambiguous") << "select=name,rd_nodes(name)" << 300 << "PGRST201";
}

void RestDialectTest::selfReference() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, expected);
    const QString tag = newTag();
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

    const auto r =
        call("GET", QStringLiteral("rd_nodes?") + query + QStringLiteral("&tag=eq.") + tag);
    QVERIFY2(r.status == status, r.body.constData());
    if (status >= 300)
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected);
    else
        QCOMPARE(compact(r.json()), compact(parsed(expected)));
}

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
    QTest::newRow("filter and order on rows")
        << post << "rpc/rd_items_of?select=name&qty=gte.2&order=qty.desc" << byTag << QString()
        << 200 << R"([{"name":"a"},{"name":"c"}])" << QByteArray("0-1/*");
    QTest::newRow("limit and offset on rows")
        << post << "rpc/rd_items_of?select=name&order=name&limit=1&offset=1" << byTag << QString()
        << 200 << R"([{"name":"b"}])" << QByteArray("1-1/*");
    QTest::newRow("Range header on rows")
        << post << "rpc/rd_items_of?select=name&order=name" << byTag << "Range: 1-2" << 200
        << R"([{"name":"b"},{"name":"c"}])" << QByteArray("1-2/*");
    QTest::newRow("Range with an exact count")
        << post << "rpc/rd_items_of?select=name&order=name" << byTag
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
    QTest::newRow("scalar set limited")
        << post << "rpc/rd_series?limit=2&offset=1"
        << R"({"n":5})" << QString() << 200 << "[2,3]" << QByteArray("1-2/*");
    QTest::newRow("scalar set counted, by Range")
        << post << "rpc/rd_series"
        << R"({"n":5})"
        << "Range: 0-1|Prefer: count=exact" << 206 << "[1,2]" << QByteArray("0-1/5");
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
    for (int i = 0; i < 3; ++i)
        QCOMPARE(call("PATCH", QStringLiteral("rd_items?id=eq.") + QString::number(ids.at(i)),
                      QByteArray("{\"qty\":") + QByteArray::number(qty[i]) + '}')
                     .status,
                 204);

    const auto r = call(method, path.replace(QStringLiteral("{tag}"), tag),
                        body.replace(QStringLiteral("{tag}"), tag).toUtf8(), headerList(headers));
    QVERIFY2(r.status == status, r.body.constData());
    if (status >= 300) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected);
        return;
    }
    QCOMPARE(compact(r.json()), compact(parsed(expected)));
    if (!contentRange.isEmpty())
        QCOMPARE(r.header("content-range"), contentRange);
}

void RestDialectTest::putUpsert_data() {
    QTest::addColumn<QString>("query"); // {id}: a seeded row's id, {new}: an unused one
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rows, or the error code

    QTest::newRow("inserts a new row")
        << "id=eq.{new}"
        << R"({"id":{new},"tag":"{tag}","name":"p","qty":3})" << QByteArray() << 204 << "a:7 p:3";
    QTest::newRow("replaces the named row")
        << "id=eq.{id}"
        << R"({"id":{id},"tag":"{tag}","name":"a2","qty":1})" << QByteArray() << 204 << "a2:1";
    QTest::newRow("with representation") << "id=eq.{id}&select=name"
                                         << R"({"id":{id},"tag":"{tag}","name":"b","qty":2})"
                                         << QByteArray("return=representation") << 200 << "b:2";
    QTest::newRow("a filter that is not the key")
        << "name=eq.a"
        << R"({"id":{id},"tag":"{tag}","name":"a"})" << QByteArray() << 405 << "PGRST105";
    QTest::newRow("the key and another filter")
        << "id=eq.{id}&name=eq.a"
        << R"({"id":{id},"tag":"{tag}","name":"a"})" << QByteArray() << 405 << "PGRST105";
    QTest::newRow("a key other than the body's")
        << "id=eq.{id}"
        << R"({"id":{new},"tag":"{tag}","name":"a"})" << QByteArray() << 400 << "PGRST115";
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

QTEST_GUILESS_MAIN(RestDialectTest)
