/*
 * Checks which relation an embed in a REST select reaches, by sending reads to a running backend
 * and comparing its JSON answers. initTestCase has to run first, as it sets the keys and the
 * connection that call uses. Each row of targets_data holds a query and an expected answer with
 * placeholders; targets inserts new rows through seed, puts their ids into both texts through fill
 * and compares. A 300 answer is judged by the relationships or the hint it offers, any other by
 * its whole body.
 */
#include "tests/backend/rest/rest_embeds_test.h"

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

// A JSON document has an array or an object at its root, so the value is wrapped in an array and
// the outer brackets are cut off again: 5 becomes [5] and then 5. QJsonObject keeps its keys
// sorted, so answers that differ only in key order give the same text, while the order of array
// items still counts.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Replaces {name} for the names in `vars` and leaves other braces alone, so JSON can stand in the
// same string. The values are ids and a tag without braces, so the hash's order of iteration makes
// no difference.
QString fill(QString s, const QHash<QString, QString>& vars) {
    for (auto it = vars.begin(); it != vars.end(); ++it)
        s.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return s;
}

} // namespace

RawHttp::Response RestEmbedsTest::call(const QByteArray& method, const QString& path,
                                       const QByteArray& body) {
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    // The relation and the query are encoded apart, because the ? between them has to stay a plain
    // separator.
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    RawHttp::Headers headers{{"apikey", m_anon}, {"Authorization", "Bearer " + m_service}};
    // Only calls with a body ask for the written rows back; `add` in seed reads the new id from
    // that answer.
    if (!body.isEmpty()) {
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        headers.append({QByteArray("Prefer"), QByteArray("return=representation")});
    }
    return m_http->request(method, target, headers, body);
}

QHash<QString, QString> RestEmbedsTest::seed() {
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    QHash<QString, QString> vars{{QStringLiteral("tag"), tag}};
    // Inserts one row, stores its id in `vars` under `name` and returns it, so that the next
    // insert can point at it. The answer is an array even for one row, hence the index 0.
    auto add = [&](const QString& relation, const QJsonObject& row, const QString& name) {
        const auto r = call("POST", relation + QStringLiteral("?select=id"),
                            QJsonDocument(row).toJson(QJsonDocument::Compact));
        vars.insert(name, QString::number(r.json()[0][QLatin1String("id")].toInteger()));
        return vars.value(name).toLongLong();
    };
    for (const char* n : {"c1", "c2"}) {
        const QString name = QString::fromLatin1(n);
        const qint64 client =
            add(QStringLiteral("re_clients"),
                {{QStringLiteral("tag"), tag}, {QStringLiteral("name"), name}}, name);
        const QString project = QStringLiteral("p") + name.mid(1);
        const qint64 projectId = add(
            QStringLiteral("re_projects"),
            {{QStringLiteral("client_id"), client}, {QStringLiteral("name"), project}}, project);
        // p2 is left without a task, so that embedding the rows that point at a project also has
        // an empty case.
        if (name == QLatin1String("c1"))
            add(QStringLiteral("re_tasks"),
                {{QStringLiteral("project_id"), projectId},
                 {QStringLiteral("name"), QStringLiteral("t1")}},
                QStringLiteral("t1"));
    }
    // The site comes before the visit that points at it by (region, code). With the tag as region,
    // the pair (tag, 1) is new in each seed, and no placeholder needs an id of the site.
    call("POST", QStringLiteral("re_sites"),
         QJsonDocument(QJsonObject{{QStringLiteral("region"), tag},
                                   {QStringLiteral("code"), 1},
                                   {QStringLiteral("name"), QStringLiteral("s1")}})
             .toJson(QJsonDocument::Compact));
    add(QStringLiteral("re_visits"),
        {{QStringLiteral("tag"), tag},
         {QStringLiteral("region"), tag},
         {QStringLiteral("code"), 1}},
        QStringLiteral("v1"));
    return vars;
}

void RestEmbedsTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

void RestEmbedsTest::targets_data() {
    QTest::addColumn<QString>("query"); // {tag}, {c1} {c2} {p1} {p2} {v1}: the seeded ids
    QTest::addColumn<int>("status");
    // The body as JSON, or for 300 the relationships offered ("cardinality: relationship"),
    // split by "|", or "hint: " and the hint
    QTest::addColumn<QString>("expected");

    QTest::newRow("a key column reaches the table it references, not the views showing it")
        << "re_projects?select=name,client_id(name)&id=in.({p1},{p2})&order=name" << 200
        << R"([{"name":"p1","client_id":{"name":"c1"}},{"name":"p2","client_id":{"name":"c2"}}])";
    QTest::newRow("so does the key's constraint")
        << "re_projects?select=name,re_projects_client_id_fkey(name)&id=eq.{p2}" << 200
        << R"([{"name":"p2","re_projects_client_id_fkey":{"name":"c2"}}])";
    // The nested name is p1, the project's own, where re_clients would have given c1; that tells
    // the two targets apart.
    QTest::newRow("a view showing the key, when named")
        << "re_projects?select=name,client_id!re_zeta_projects(name)&id=eq.{p1}" << 200
        << R"([{"name":"p1","client_id":{"name":"p1"}}])";
    QTest::newRow("a key's constraint from the side it points at: the rows pointing here")
        << "re_clients?select=name,re_projects_client_id_fkey(name)&tag=eq.{tag}&order=name" << 200
        << R"([{"name":"c1","re_projects_client_id_fkey":[{"name":"p1"}]},)"
           R"({"name":"c2","re_projects_client_id_fkey":[{"name":"p2"}]}])";
    QTest::newRow("the column one key points at: the rows pointing here")
        << "re_projects?select=name,id(name)&id=in.({p1},{p2})&order=name" << 200
        << R"([{"name":"p1","id":[{"name":"t1"}]},{"name":"p2","id":[]}])";
    QTest::newRow("a filter named like an embed and a column filters the column")
        << "re_projects?select=name,client_id(name)&client_id=eq.{c2}&id=in.({p1},{p2})" << 200
        << R"([{"name":"p2","client_id":{"name":"c2"}}])";
    // re_transfers is offered twice because two of its keys point at the id, and the hint names
    // the relation, not the key.
    QTest::newRow("a column several keys point at is ambiguous")
        << "re_clients?select=name,id(name)&tag=eq.{tag}" << 300
        << "hint: Try changing 'id' to one of the following: 'id!re_projects', "
           "'id!re_transfers', 'id!re_transfers'.";
    QTest::newRow("a composite key through a view to its table")
        << "re_visits_view?select=id,re_sites(name)&tag=eq.{tag}" << 200
        << R"([{"id":{v1},"re_sites":{"name":"s1"}}])";
    // c2 has no project named p1, so its embed is empty, and its name isn't none: both branches
    // fail and the row goes.
    QTest::newRow("an embed that has rows, inside a logic tree")
        << "re_clients?select=name,re_projects(name)&re_projects.name=eq.p1"
           "&or=(re_projects.not.is.null,name.eq.none)&tag=eq.{tag}"
        << 200 << R"([{"name":"c1","re_projects":[{"name":"p1"}]}])";
    QTest::newRow("an embed left empty, or another condition")
        << "re_clients?select=name,re_projects(name)&re_projects.name=eq.p1"
           "&or=(re_projects.is.null,name.eq.c1)&tag=eq.{tag}&order=name"
        << 200 << R"([{"name":"c1","re_projects":[{"name":"p1"}]},{"name":"c2","re_projects":[]}])";
    // Each of the two key columns is shown under two names, which makes 2 x 2 = 4 pairs to choose
    // from.
    QTest::newRow("a view showing a composite key twice is ambiguous")
        << "re_visits_view?select=id,re_site_twice(name)&tag=eq.{tag}" << 300
        << "many-to-one: re_visits_region_code_fkey using re_visits_view(region, code) and "
           "re_site_twice(region, code)|"
           "many-to-one: re_visits_region_code_fkey using re_visits_view(region, code) and "
           "re_site_twice(region, home_code)|"
           "many-to-one: re_visits_region_code_fkey using re_visits_view(region, code) and "
           "re_site_twice(home_region, code)|"
           "many-to-one: re_visits_region_code_fkey using re_visits_view(region, code) and "
           "re_site_twice(home_region, home_code)";
    // A unique key can be held by one transfer per client, so it counts as one-to-one here and
    // from the other side below.
    QTest::newRow("two keys to one table, the second unique")
        << "re_transfers?select=id,re_clients(name)" << 300
        << "many-to-one: re_transfers_from_client_fkey using re_transfers(from_client) and "
           "re_clients(id)|"
           "one-to-one: re_transfers_to_client_fkey using re_transfers(to_client) and "
           "re_clients(id)";
    QTest::newRow("the same keys from the referenced side")
        << "re_clients?select=id,re_transfers(id)" << 300
        << "one-to-many: re_transfers_from_client_fkey using re_clients(id) and "
           "re_transfers(from_client)|"
           "one-to-one: re_transfers_to_client_fkey using re_clients(id) and "
           "re_transfers(to_client)";
}

void RestEmbedsTest::targets() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Rows are seeded here and not in targets_data, so each case has a tag and ids of its own.
    const QHash<QString, QString> vars = seed();
    const auto r = call("GET", fill(query, vars));
    QVERIFY2(r.status == status, r.body.constData());
    if (status != 300) {
        QCOMPARE(
            compact(r.json()),
            compact(
                QJsonDocument::fromJson("[" + fill(expected, vars).toUtf8() + "]").array().at(0)));
        return;
    }
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST201"));
    if (expected.startsWith(QLatin1String("hint: "))) {
        QCOMPARE(r.json()[QLatin1String("hint")].toString(), expected.mid(6));
        return;
    }
    QStringList offered;
    for (const QJsonValue& d : r.json()[QLatin1String("details")].toArray())
        offered.append(d[QLatin1String("cardinality")].toString() + QStringLiteral(": ") +
                       d[QLatin1String("relationship")].toString());
    QStringList wanted = expected.split(QLatin1Char('|'));
    // Sorting both lists leaves the order of the offers out of the comparison.
    offered.sort();
    wanted.sort();
    QCOMPARE(offered, wanted);
}

QTEST_GUILESS_MAIN(RestEmbedsTest)
