/*
 * Sends tables of REST requests to a running backend and compares status, body, headers and stored
 * rows with what the table says. Most tables share addColumns() and runCase(): each row of such a
 * table seeds fresh data, fills the tag and ids into the request, sends it through call() and
 * checks the answer, then the rows. The embed, hint, parse and privilege tables have columns and
 * checks of their own. Seeded rows are not deleted, so the random tag is what keeps cases and runs
 * apart. initTestCase() has to fill the keys and m_http before call() is used.
 */
#include "tests/backend/rest/rest_conventions_test.h"

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using halvio::test::RawHttp;

namespace {

// A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped and the
// two brackets are cut off again: 3 becomes "[3]" and then "3". QJsonObject keeps its keys sorted,
// so two objects compare equal whatever order their keys were written in.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Replaces exact "{name}" marks and nothing else, so the braces of JSON around them survive:
// {"id":{a}} becomes {"id":17} when a is 17. The marks stand for bare text, so a string needs its
// own quotes, as in "{tag}".
QString fill(QString s, const QHash<QString, QString>& vars) {
    for (auto it = vars.begin(); it != vars.end(); ++it)
        s.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return s;
}

// The answer's body against `expected`: "@CODE" for an error's code, else JSON (empty: not
// checked).
void compareBody(const RawHttp::Response& r, const QString& expected,
                 const QHash<QString, QString>& vars) {
    // The marks are filled in before parsing, because {"id":{a}} is not JSON until the id is
    // there. A failing QCOMPARE returns from this function only; the caller goes on unless it asks
    // QTest whether the test has failed.
    if (expected.startsWith(QLatin1Char('@')))
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected.mid(1));
    else if (!expected.isEmpty())
        QCOMPARE(
            compact(r.json()),
            compact(
                QJsonDocument::fromJson("[" + fill(expected, vars).toUtf8() + "]").array().at(0)));
}

} // namespace

// Takes a readable path such as "rd_items?or=(name.eq.a, name.eq.c)" and encodes it, so the tables
// can hold spaces, quotes and '#' as they are meant. It speaks as the service role unless asAnon
// is set, and returns the answer unjudged: a failed connection comes back as status 0.
RawHttp::Response RestConventionsTest::call(const QByteArray& method, const QString& path,
                                            const QByteArray& body, const RawHttp::Headers& headers,
                                            bool asAnon) {
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    // '/' stays as it is so that "rpc/rd_items_of" remains two path segments. The query goes
    // through encodeQuery(), which splits at '&' and the first '=' of each part; a value in the
    // tables therefore cannot hold an '&'.
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    RawHttp::Headers all = headers;
    // The apikey is the anon key in both roles; the bearer token alone raises the request to the
    // service role.
    all.append({"apikey", m_anon});
    if (!asAnon)
        all.append({"Authorization", "Bearer " + m_service});
    bool typed = false;
    // Header names are case-insensitive, so a table may write Content-Type in any case. JSON is
    // assumed only when there is a body and the caller named no type, which lets the form, text,
    // XML and bytes cases set theirs.
    for (const auto& h : headers)
        typed = typed || h.first.toLower() == "content-type";
    if (!body.isEmpty() && !typed)
        all.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, all, body);
}

// Makes the data one case works on: rows a, b and c in rd_items and one row in rc_odd, all under a
// new tag. It returns the values for fill(): the tag, the ids of the three rows under their names,
// and "new", an id not yet used. Expectations such as "a:7 b:7 c:7" rest on the column's default,
// since no qty is sent here.
QHash<QString, QString> RestConventionsTest::seed() {
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    QHash<QString, QString> vars{{QStringLiteral("tag"), tag}};
    QJsonArray rows;
    for (const char* n : {"a", "b", "c"})
        rows.append(QJsonObject{{QStringLiteral("tag"), tag},
                                {QStringLiteral("name"), QString::fromLatin1(n)}});
    const auto items = call("POST", QStringLiteral("rd_items?select=id,name"),
                            QJsonDocument(rows).toJson(QJsonDocument::Compact),
                            {{"Prefer", "return=representation"}});
    // The ids are matched by the name in each returned row, not by position, so the order of the
    // answer does not matter.
    for (const QJsonValue& v : items.json().toArray())
        vars.insert(v[QLatin1String("name")].toString(),
                    QString::number(v[QLatin1String("id")].toInteger()));
    // Names and keys that strain the grammar cases: a dash, a space, and a JSON key made of
    // punctuation. "nums" is text in PostgreSQL's array notation, so casting it to an integer
    // array gives [1,2], while "list" is a real JSON array.
    const QJsonObject odd{
        {QStringLiteral("tag"), tag},
        {QStringLiteral("first-name"), QStringLiteral("Ali")},
        {QStringLiteral("last name"), QStringLiteral("Haddad")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("nums"), QStringLiteral("{1,2}")},
                     {QStringLiteral("list"), QJsonArray{10, 20}},
                     {QStringLiteral("!@#$%^*_d"), QJsonObject{{QStringLiteral("a-b:c"), 3}}}}}};
    // The answer is not looked at; the cases that select from rc_odd would show a missing row.
    call("POST", QStringLiteral("rc_odd"), QJsonDocument(odd).toJson(QJsonDocument::Compact), {});
    // Far above what the sequence hands out during a run.
    vars.insert(QStringLiteral("new"),
                QString::number(900000000000LL + QRandomGenerator::global()->bounded(1000000000)));
    return vars;
}

void RestConventionsTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    // When initTestCase() fails, QTest runs none of the cases, so they can rely on the keys and
    // the client being there.
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

// Declares the eight columns that runCase() fetches by name. Each row must stream its values in
// exactly this order, with QString() for the ones it leaves out. QTest stores a bare literal as
// QString, which fits all text columns but the method; that one needs an explicit QByteArray.
void RestConventionsTest::addColumns() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // {tag}, {a} {b} {c} (ids of the rows), {new}: unused id
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("headers"); // "Name: value|Name: value"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the body as JSON, "@CODE" for an error, or empty
    // "name: value" that must match, "name~ start" that must begin the value, "!name" absent;
    // "reason: phrase" is the status line's
    QTest::addColumn<QString>("answerHeaders");
    QTest::addColumn<QString>("after"); // name:qty of the tag's rd_items rows, or empty
}

// Runs one row of a table made with addColumns(). The order matters: the data is seeded first
// because the request needs its ids, status and body are checked before the headers, and the
// stored rows are read last, when the request has had its effect.
void RestConventionsTest::runCase() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, headers);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QString, answerHeaders);
    QFETCH(QString, after);
    const QHash<QString, QString> vars = seed();
    RawHttp::Headers sent;
    // "Range: 0-0|Prefer: count=exact" gives two headers. The first colon ends the name, so a
    // value may contain colons but not a '|'. Marks such as {tag} are not filled in here.
    for (const QString& h : headers.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        sent.append({h.left(colon).trimmed().toUtf8(), h.mid(colon + 1).trimmed().toUtf8()});
    }
    const auto r = call(method, fill(path, vars), fill(body, vars).toUtf8(), sent);
    // The body is the failure message, since an unexpected status nearly always comes with an
    // error text that explains it.
    QVERIFY2(r.status == status, r.body.constData());
    compareBody(r, expected, vars);
    // Needed because a failed comparison inside compareBody() ends that function but not this one.
    if (QTest::currentTestFailed())
        return;
    // Names are looked up as written, and RawHttp keeps header names in lower case, so the tables
    // must use lower case too. A header that is absent reads as empty and fails the comparison.
    for (const QString& h : answerHeaders.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (h.startsWith(QLatin1Char('!'))) {
            QVERIFY2(!r.headers.contains(h.mid(1).toUtf8()), qPrintable(h));
            continue;
        }
        const qsizetype sep = h.indexOf(QRegularExpression(QStringLiteral("[:~]")));
        const QByteArray name = h.left(sep).trimmed().toUtf8();
        const QByteArray value = fill(h.mid(sep + 1).trimmed(), vars).toUtf8();
        if (name == "reason") // the status line's phrase
            QCOMPARE(r.reason, value);
        else if (h.at(sep) == QLatin1Char('~'))
            QVERIFY2(r.header(name).startsWith(value), r.header(name).constData());
        else
            QCOMPARE(r.header(name), value);
    }
    // Empty means not checked, so a case cannot use it to say that no row is left.
    if (after.isEmpty())
        return;
    // Reads the tag's rows back through the same API, ordered by name so that the joined text is
    // stable: three rows, two of them changed, give "a:7 b:1 c:1".
    QStringList rows;
    for (const QJsonValue& v : call("GET",
                                    QStringLiteral("rd_items?select=name,qty&order=name&tag=eq.") +
                                        vars.value(QStringLiteral("tag")),
                                    {}, {})
                                   .json()
                                   .toArray())
        rows.append(v[QLatin1String("name")].toString() + QLatin1Char(':') +
                    QString::number(v[QLatin1String("qty")].toInt()));
    QCOMPARE(rows.join(QLatin1Char(' ')), after);
}

// The expected content-range has the form first-last/total, with '*' for a part that is not given.
// Most rows here fix when a write reports a range, when it reports a total, and which preferences
// it repeats back; the last column then proves what was really written.
void RestConventionsTest::writeAnswers_data() {
    addColumns();
    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    const QString two =
        QStringLiteral(R"([{"tag":"{tag}","name":"d"},{"tag":"{tag}","name":"e"}])");
    // The new rows d and e carry no qty and end at 7 like the seeded ones. The three '!' and exact
    // entries together say that nothing about counts or preferences is volunteered when none was
    // asked for.
    QTest::newRow("insert: no range, no count")
        << QByteArray("POST") << "rd_items" << two << QString() << 201 << QString()
        << "content-range: */*|!preference-applied|!content-location"
        << "a:7 b:7 c:7 d:7 e:7";
    // The canonical form sorts the parameters by name and merges the two filters on name into one,
    // joined by a plain comma. The comma inside the select value is encoded as %2C, which keeps
    // the two kinds apart.
    QTest::newRow("a read names its canonical location")
        << QByteArray("GET") << "rd_items?tag=eq.{tag}&select=id,name&name=neq.a&name=neq.b"
        << QString() << QString() << 200 << QString()
        << "content-location: /rd_items?name=neq.a,neq.b&select=id%2Cname&tag=eq.{tag}"
        << QString();
    // Counting adds the total behind the slash, 2 for the two new rows, and still gives no
    // first-last part.
    QTest::newRow("insert counted")
        << QByteArray("POST") << "rd_items" << two << "Prefer: count=exact" << 201 << QString()
        << "content-range: */2|preference-applied: count=exact" << QString();
    QTest::newRow("insert with its rows: still no range")
        << QByteArray("POST") << "rd_items?select=name&order=name" << two
        << "Prefer: return=representation" << 201 << R"([{"name":"d"},{"name":"e"}])"
        << "content-range: */*|preference-applied: return=representation" << QString();
    // The filter leaves b and c, so two rows change and the range runs from 0 to 1. The total
    // stays '*' because no count was requested.
    QTest::newRow("update: the range of changed rows")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=neq.a"
        << R"({"qty":1})" << QString() << 204 << QString() << "content-range: 0-1/*"
        << "a:7 b:1 c:1";
    // Returning the rows turns the 204 into 200, and the count replaces '*' with 2. The applied
    // preferences are compared as one string, so their order is part of the expectation.
    QTest::newRow("update with its rows, counted")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=neq.a&select=name&order=name"
        << R"({"qty":1})"
        << "Prefer: return=representation, count=exact" << 200 << R"([{"name":"b"},{"name":"c"}])"
        << "content-range: 0-1/2|preference-applied: return=representation, count=exact"
        << QString();
    QTest::newRow("update of no row")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.zz"
        << R"({"qty":1})" << QString() << 204 << QString() << "content-range: */*" << unchanged;
    // b and c are deleted and counted as 2. Unlike the counted update, which reports 0-1/2, a
    // delete leaves the range part as '*'.
    QTest::newRow("delete counted: only the count")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=neq.a" << QString()
        << "Prefer: count=exact" << 204 << QString() << "content-range: */2"
        << "a:7";
    QTest::newRow("delete with its rows: no range")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=eq.c&select=name" << QString()
        << "Prefer: return=representation" << 200 << R"([{"name":"c"}])"
        << "content-range: */*"
        << "a:7 b:7";
    // On a read this header would select the first row alone. Here all three rows change and the
    // range says 0-2, so honouring the header on a write would show up both in the range and in
    // the stored values.
    QTest::newRow("a Range header does not narrow a write")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << R"({"qty":1})"
        << "Range: 0-0" << 204 << QString() << "content-range: 0-2/*"
        << "a:1 b:1 c:1";
    // Descending by name the rows are c, b, a; the limit of 2 takes c and b, and a keeps its 7.
    // Taking the first two in ascending order would have left c instead.
    QTest::newRow("a limited update touches the first rows of its order")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&order=name.desc&limit=2"
        << R"({"qty":1})" << QString() << 204 << QString() << "content-range: 0-1/*"
        << "a:7 b:1 c:1";
    // Ascending by name, offset 1 skips a and limit 1 takes b, so a and c remain.
    QTest::newRow("a limited delete past an offset, with its rows")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&order=name&limit=1&offset=1&select=name"
        << QString() << "Prefer: return=representation" << 200 << R"([{"name":"b"}])" << QString()
        << "a:7 c:7";
    // Without an order it would be up to the database which row goes, so the request is refused
    // and all three rows stay. The literal uses the delimiter x because its text contains )"
    // inside, which would end a plain raw string early.
    QTest::newRow("a limited write without an order touches nothing")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&limit=1" << QString() << QString() << 400
        << R"x({"code":"PGRST109","details":null,"hint":"Apply an 'order' using unique column(s)",)x"
           R"("message":"A 'limit' was applied without an explicit 'order'"})"
        << QString() << unchanged;
    // Row a exists, so its qty becomes 2 in place of 7 and no fourth row appears. No rows are
    // asked back here and the status is 201; the next case asks for them and gets 200 for rows
    // that were all there.
    QTest::newRow("merge applied")
        << QByteArray("POST") << "rd_items"
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":2}])"
        << "Prefer: resolution=merge-duplicates, missing=default" << 201 << QString()
        << "preference-applied: resolution=merge-duplicates, missing=default"
        << "a:2 b:7 c:7";
    // Both ids belong to seeded rows, so nothing is inserted and the answer is 200. Row c is not
    // in the body and keeps its 7.
    QTest::newRow("merge where every row was there: 200")
        << QByteArray("POST") << "rd_items?select=name,qty&order=name"
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":2},{"id":{b},"tag":"{tag}","name":"b","qty":3}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 200
        << R"([{"name":"a","qty":2},{"name":"b","qty":3}])" << QString() << "a:2 b:3 c:7";
    // {new} is an id no row has, so this merge updates a and inserts d. One insertion is enough
    // for 201.
    QTest::newRow("merge that inserts one of two: 201")
        << QByteArray("POST") << "rd_items?select=name,qty&order=name"
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":2},{"id":{new},"tag":"{tag}","name":"d","qty":3}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 201
        << R"([{"name":"a","qty":2},{"name":"d","qty":3}])" << QString() << "a:2 b:7 c:7 d:3";
    // The same pair of outcomes through a view: the status must still tell an update from an
    // insertion although the write does not name the table itself.
    QTest::newRow("merge into a view where every row was there: 200")
        << QByteArray("POST") << "rd_items_view?select=name,qty"
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":2}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 200
        << R"([{"name":"a","qty":2}])" << QString() << "a:2 b:7 c:7";
    QTest::newRow("merge into a view that inserts one of two: 201")
        << QByteArray("POST") << "rd_items_view?select=name,qty&order=name"
        << R"([{"id":{b},"tag":"{tag}","name":"b","qty":4},{"id":{new},"tag":"{tag}","name":"d","qty":3}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 201
        << R"([{"name":"b","qty":4},{"name":"d","qty":3}])" << QString() << "a:7 b:4 c:7 d:3";
    // The id comes from the database and cannot be known in advance, so '~' compares only the
    // beginning of the location.
    QTest::newRow("headers-only names the new row")
        << QByteArray("POST") << "rd_items"
        << R"({"tag":"{tag}","name":"d"})"
        << "Prefer: return=headers-only" << 201 << QString() << "location~ /rd_items?id=eq."
        << "a:7 b:7 c:7 d:7";
    // Only a row that was created gets a location; the change itself must still happen, as a:1
    // shows.
    QTest::newRow("headers-only on an update or a delete names no row")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.a"
        << R"({"qty":1})"
        << "Prefer: return=headers-only" << 204 << QString() << "!location"
        << "a:1 b:7 c:7";
    QTest::newRow("nor on a delete")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=eq.a" << QString()
        << "Prefer: return=headers-only" << 204 << QString() << "!location"
        << "b:7 c:7";
    // client_id is not sent and stays null. A null never equals anything in SQL, so an eq filter
    // could not find the row again; is.null does.
    QTest::newRow("headers-only into a view over two tables names both keys, a null one by is")
        << QByteArray("POST") << "re_project_rows"
        << R"({"id":{new},"name":"p"})"
        << "Prefer: return=headers-only" << 201 << QString()
        << "location: /re_project_rows?id=eq.{new}&client_id=is.null" << QString();
    QTest::newRow("merge into a partitioned table")
        << QByteArray("POST") << "rx_groups?select=name"
        << R"([{"id":{new},"name":"g"}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 201
        << R"([{"name":"g"}])" << QString() << QString();
    // Two rows are inserted, with shelf 1 and shelf 2. The embed is resolved for each of them: the
    // first has no shelf to show and gets null, the second gets "top".
    QTest::newRow("a function named like a table stands for the key to it")
        << QByteArray("POST") << "rp_books?select=rp_shelves(name)&order=shelf_id"
        << R"([{"tag":"{tag}","shelf_id":1},{"tag":"{tag}","shelf_id":2}])"
        << "Prefer: return=representation" << 201
        << R"([{"rp_shelves":null},{"rp_shelves":{"name":"top"}}])" << QString() << QString();
    // With no key there is nothing a row could collide with, so the merge preference has no
    // effect. It is missing from preference-applied, and the exact comparison would fail if it
    // were listed.
    QTest::newRow("merge into a table without a key: a plain insert")
        << QByteArray("POST") << "rp_tallies?select=name"
        << R"([{"tag":"{tag}","name":"x"}])"
        << "Prefer: resolution=merge-duplicates, return=representation" << 201
        << R"([{"name":"x"}])"
        << "preference-applied: return=representation" << QString();
    // The answer looks like that of a completed update, yet the rows still hold 7: the effect was
    // undone after the answer was computed.
    QTest::newRow("tx=rollback applied") << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
                                         << R"({"qty":1})"
                                         << "Prefer: tx=rollback" << 204 << QString()
                                         << "preference-applied: tx=rollback" << unchanged;
    // The filter matches one row, which is just within the limit of 1, so the delete goes through.
    QTest::newRow("max-affected applied")
        << QByteArray("DELETE") << "rd_items?tag=eq.{tag}&name=eq.a" << QString()
        << "Prefer: handling=strict, max-affected=1" << 204 << QString()
        << "preference-applied: handling=strict, max-affected=1"
        << "b:7 c:7";
    // In form encoding '+' stands for a space, so the name is stored as "f g" and the read-back
    // ends in "f g:3". The explicit Content-Type keeps call() from labelling the body as JSON.
    QTest::newRow("a form-encoded body") << QByteArray("POST") << "rd_items"
                                         << "tag={tag}&name=f+g&qty=3"
                                         << "Content-Type: application/x-www-form-urlencoded" << 201
                                         << QString() << QString() << "a:7 b:7 c:7 f g:3";
    QTest::newRow("an offset past the count: the total in the range")
        << QByteArray("GET") << "rd_items?tag=eq.{tag}&offset=5" << QString()
        << "Prefer: count=exact" << 416 << "@PGRST103"
        << "content-range: */3" << QString();
    // A negative limit is an error while a negative offset counts as 0, as the next case shows
    // with all three rows returned.
    QTest::newRow("a negative limit")
        << QByteArray("GET") << "rd_items?tag=eq.{tag}&limit=-1" << QString() << QString() << 416
        << "@PGRST103" << QString() << QString();
    QTest::newRow("a negative offset starts at the first row")
        << QByteArray("GET") << "rd_items?tag=eq.{tag}&offset=-4&select=name&order=name"
        << QString() << QString() << 200 << R"([{"name":"a"},{"name":"b"},{"name":"c"}])"
        << "content-range: 0-2/*" << QString();
    QTest::newRow("errors name their code for proxies")
        << QByteArray("GET") << "rd_nowhere" << QString() << QString() << 404 << "@PGRST205"
        << "proxy-status: halvio-backend; error=PGRST205" << QString();
}

void RestConventionsTest::writeAnswers() {
    runCase();
}

// OPTIONS names the methods a relation takes by what it is: a view by its rules or triggers, a
// function by its volatility.
void RestConventionsTest::allowedMethods_data() {
    // Each expectation also checks that the three seeded rows are unchanged, since asking for the
    // methods must not write.
    addColumns();
    const QByteArray options("OPTIONS");
    // Rows for known relations differ in name, path and method list only. The list is compared as
    // one string, so the order of the methods counts. The two unknown names below are written out
    // because they expect 404 and an error code instead.
    auto row = [&](const char* name, const char* path, const char* allow) {
        QTest::newRow(name) << options << path << QString() << QString() << 200 << QString()
                            << QString(QStringLiteral("allow: ") + QLatin1String(allow))
                            << "a:7 b:7 c:7";
    };
    row("a table", "rd_items", "OPTIONS,GET,HEAD,POST,PUT,PATCH,DELETE");
    // PUT addresses one row by its primary key, so a table without a key cannot offer it, while
    // the other writes stay possible.
    row("a table without a primary key: no PUT", "rp_tallies",
        "OPTIONS,GET,HEAD,POST,PATCH,DELETE");
    row("a view PostgreSQL writes through", "rd_items_view",
        "OPTIONS,GET,HEAD,POST,PUT,PATCH,DELETE");
    // What a view accepts follows from what the database can do with it: a simple view writes
    // through to its table, a join view does not, and an insert trigger adds POST without PATCH or
    // DELETE.
    row("a join view without triggers", "re_alpha_projects", "OPTIONS,GET,HEAD");
    row("a view with an insert trigger only", "re_project_rows", "OPTIONS,GET,HEAD,POST");
    row("a materialized view", "rv_projects_snapshot", "OPTIONS,GET,HEAD");
    // A stable function does not change data, so GET and HEAD may call it. A volatile one may
    // write and is left with POST.
    row("a stable function", "rpc/rd_items_of", "OPTIONS,GET,HEAD,POST");
    row("a volatile function", "rpc/rx_raise", "OPTIONS,POST");
    QTest::newRow("an unknown table") << options << "rd_nowhere" << QString() << QString() << 404
                                      << "@PGRST205" << QString() << QString();
    QTest::newRow("an unknown function") << options << "rpc/rd_nowhere" << QString() << QString()
                                         << 404 << "@PGRST202" << QString() << QString();
}

void RestConventionsTest::allowedMethods() {
    runCase();
}

// Accept picks the answer's type by quality, then by place.
void RestConventionsTest::mediaTypes_data() {
    addColumns();
    const QByteArray get("GET");
    // The order and the limit of 1 make the result row a alone, so the expected bodies stay short
    // and fixed.
    const QString path = QStringLiteral("rd_items?tag=eq.{tag}&select=name&order=name&limit=1");
    const QString json = QStringLiteral("content-type: application/json; charset=utf-8");
    // A type without q weighs 1, so JSON at 1 beats CSV at 0.5. The next case swaps the places,
    // with CSV at 0.9, and JSON must still win: the weight decides before the place does.
    QTest::newRow("JSON weighs more than CSV listed after it")
        << get << path << QString() << "Accept: application/json, text/csv;q=0.5" << 200
        << R"([{"name":"a"}])" << json << QString();
    QTest::newRow("and than CSV listed first")
        << get << path << QString() << "Accept: text/csv;q=0.9, application/json" << 200
        << R"([{"name":"a"}])" << json << QString();
    // CSV at 1 beats JSON at 0.2. The body is not compared, because compareBody() reads JSON; the
    // content type is the proof.
    QTest::newRow("CSV when it weighs most")
        << get << path << QString() << "Accept: application/json;q=0.2, text/csv" << 200
        << QString() << "content-type: text/csv; charset=utf-8" << QString();
    // The filter leaves exactly one row, as the object type requires. The answer is then
    // {"name":"a"} itself and not an array around it.
    QTest::newRow("one object weighs more than a list")
        << get << "rd_items?tag=eq.{tag}&select=name&name=eq.a" << QString()
        << "Accept: application/json;q=0.5, application/vnd.pgrst.object+json" << 200
        << R"({"name":"a"})" << QString() << QString();
    // JSON is the one type listed and q=0 rules it out, so nothing acceptable remains and the
    // answer is 406.
    QTest::newRow("a quality of 0 refuses the type")
        << get << path << QString() << "Accept: application/json;q=0" << 406 << "@PGRST107"
        << QString() << QString();
}

void RestConventionsTest::mediaTypes() {
    runCase();
}

// PUT names its row twice, by the filter and by the id in the body, and both must be the same id
// in these cases. The status tells what happened: 201 for a new row, 204 for a replaced one, or
// 200 when the replaced row is returned.
void RestConventionsTest::putAndPatchBodies_data() {
    addColumns();
    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    QTest::newRow("PUT of a one-element array inserts: 201")
        << QByteArray("PUT") << "rd_items?id=eq.{new}"
        << R"([{"id":{new},"tag":"{tag}","name":"p","qty":3}])" << QString() << 201 << QString()
        << QString() << "a:7 b:7 c:7 p:3";
    // Row a exists under {a}, so it is replaced and its qty falls from 7 to 1. With no rows asked
    // back there is no body and the status is 204.
    QTest::newRow("PUT that replaces: 204")
        << QByteArray("PUT") << "rd_items?id=eq.{a}"
        << R"({"id":{a},"tag":"{tag}","name":"a","qty":1})" << QString() << 204 << QString()
        << QString() << "a:1 b:7 c:7";
    // No qty is sent and the answer selects the name alone, so this case says nothing about the
    // default; it fixes that a new row answers 201 with its body too.
    QTest::newRow("PUT that inserts, with its row")
        << QByteArray("PUT") << "rd_items?id=eq.{new}&select=name"
        << R"({"id":{new},"tag":"{tag}","name":"p"})"
        << "Prefer: return=representation" << 201 << R"([{"name":"p"}])" << QString() << QString();
    QTest::newRow("PUT that replaces, with its row")
        << QByteArray("PUT") << "rd_items?id=eq.{b}&select=name,qty"
        << R"({"id":{b},"tag":"{tag}","name":"b","qty":4})"
        << "Prefer: return=representation" << 200 << R"([{"name":"b","qty":4}])" << QString()
        << "a:7 b:4 c:7";
    // The first object sets a to 2. The second, for b, is left out of the write and of any
    // complaint.
    QTest::newRow("PUT of two rows puts the first")
        << QByteArray("PUT") << "rd_items?id=eq.{a}"
        << R"([{"id":{a},"tag":"{tag}","name":"a","qty":2},{"id":{b},"tag":"{tag}","name":"b"}])"
        << QString() << 204 << QString() << QString() << "a:2 b:7 c:7";
    // An empty array names no column to change, so the update succeeds and touches nothing. The
    // next two cases do the same with rows asked back, which gives an empty list and 200, and with
    // an empty object inside the array.
    QTest::newRow("PATCH with []")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << "[]" << QString() << 204 << QString() << QString() << unchanged;
    QTest::newRow("PATCH with [] and its rows")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << "[]"
        << "Prefer: return=representation" << 200 << "[]" << QString() << unchanged;
    QTest::newRow("PATCH with [{}]")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << "[{}]" << QString() << 204 << QString() << QString() << unchanged;
    // An array around a single object is read as that object: one row changes, hence the range
    // 0-0.
    QTest::newRow("PATCH with [{…}]")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}&name=eq.a"
        << R"([{"qty":2}])" << QString() << 204 << QString() << "content-range: 0-0/*"
        << "a:2 b:7 c:7";
    // The two objects name different columns, qty and note, so there is no common set to update.
    // The refusal has to come before any write, which the unchanged rows confirm.
    QTest::newRow("PATCH with objects of different keys")
        << QByteArray("PATCH") << "rd_items?tag=eq.{tag}"
        << R"([{"qty":2},{"note":"x"}])" << QString() << 400 << "@PGRST102" << QString()
        << unchanged;
}

void RestConventionsTest::putAndPatchBodies() {
    runCase();
}

// Function calls: how arguments are matched to parameters, what shape the result takes, and what
// range and preferences the answer reports. Where rd_items_of is called, its rows are the seeded
// a, b and c of the tag passed to it.
void RestConventionsTest::functions_data() {
    addColumns();
    // An argument the function does not have makes the call match no function, so the answer is
    // "not found" and the extra name is not silently dropped.
    QTest::newRow("GET with an unknown argument")
        << QByteArray("GET") << "rpc/rd_items_of?p_tag={tag}&nope=1" << QString() << QString()
        << 404 << "@PGRST202" << QString() << QString();
    // Range 0-0 asks for the first item, which is a by name order. The same header has no effect
    // on the POST and HEAD cases that follow, both of which report 0-2 for all three rows.
    QTest::newRow("GET pages by Range")
        << QByteArray("GET") << "rpc/rd_items_of?p_tag={tag}&select=name&order=name" << QString()
        << "Range: 0-0" << 200 << R"([{"name":"a"}])"
        << "content-range: 0-0/*" << QString();
    QTest::newRow("POST ignores Range")
        << QByteArray("POST") << "rpc/rd_items_of?select=name&order=name"
        << R"({"p_tag":"{tag}"})"
        << "Range: 0-0" << 200 << R"([{"name":"a"},{"name":"b"},{"name":"c"}])"
        << "content-range: 0-2/*" << QString();
    // Two headers in one cell, split at the '|'. An answer to HEAD has no body, so the range is
    // the one thing left to show that three rows were found and counted.
    QTest::newRow("HEAD ignores Range") << QByteArray("HEAD") << "rpc/rd_items_of?p_tag={tag}"
                                        << QString() << "Range: 0-0|Prefer: count=exact" << 200
                                        << QString() << "content-range: 0-2/3" << QString();
    // 3 goes in and 4 comes out, under the argument's name. A single output could also have been
    // returned as the bare number 4, so the object form is what is being fixed.
    QTest::newRow("one INOUT argument alone makes an object")
        << QByteArray("POST") << "rpc/rc_inout_one"
        << R"({"n":3})" << QString() << 200 << R"({"n":4})"
        << "content-range: 0-0/*" << QString();
    // The moment is midnight UTC on 1 January 2020. Los Angeles is eight hours behind, so it reads
    // 16:00 on 31 December with the offset -08:00.
    QTest::newRow("a time zone preference sets the session's")
        << QByteArray("GET") << "rpc/rc_moment" << QString()
        << "Prefer: timezone=America/Los_Angeles" << 200 << R"("2019-12-31T16:00:00-08:00")"
        << "preference-applied: timezone=America/Los_Angeles" << QString();
    // Riyadh is three hours ahead, so the same moment reads 03:00. The request names the time zone
    // before handling and the answer lists it last: the applied preferences come in an order of
    // their own, not in the order sent.
    QTest::newRow("with other preferences, on a write")
        << QByteArray("POST") << "rpc/rc_moment"
        << "{}"
        << "Prefer: count=exact, timezone=Asia/Riyadh, handling=lenient" << 200
        << R"("2020-01-01T03:00:00+03:00")"
        << "preference-applied: count=exact, handling=lenient, timezone=Asia/Riyadh" << QString();
    // The moment stays in UTC and no preference is reported as applied, which is how a client can
    // tell that its zone was not taken. With handling=strict the next case turns the same zone
    // into a 400 that names it.
    QTest::newRow("an unknown time zone is ignored")
        << QByteArray("GET") << "rpc/rc_moment" << QString() << "Prefer: timezone=Nowhere/Else"
        << 200 << R"("2020-01-01T00:00:00+00:00")"
        << "!preference-applied" << QString();
    QTest::newRow("and refused under handling=strict")
        << QByteArray("GET") << "rpc/rc_moment" << QString()
        << "Prefer: handling=strict, timezone=Nowhere/Else" << 400
        << R"({"code":"PGRST122","details":"Invalid preferences: timezone=Nowhere/Else",)"
           R"("hint":null,"message":"Invalid preferences given with handling=strict"})"
        << QString() << QString();
    // b is not sent, so its default "dflt" is used and the result is "x-dflt". A single value
    // counts as one item: first and last are 0 and the total is 1.
    QTest::newRow("a scalar result's range, counted")
        << QByteArray("POST") << "rpc/rc_join"
        << R"({"a":"x"})"
        << "Prefer: count=exact" << 200 << R"("x-dflt")"
        << "content-range: 0-0/1|preference-applied: count=exact" << QString();
    // The call is made once, with a = x and b = y. The second object, whose a is z, does not lead
    // to another call.
    QTest::newRow("an array of objects calls with the first")
        << QByteArray("POST") << "rpc/rc_join"
        << R"([{"a":"x","b":"y"},{"a":"z"}])" << QString() << 200 << R"("x-y")" << QString()
        << QString();
    // In PostgreSQL a bare char or bit means a length of one, and a cast to it would cut "abc" to
    // "a" and "101" to "1". The full values in the answer show that no such cast was made.
    QTest::newRow("char and bit arguments keep their length")
        << QByteArray("GET") << "rpc/rc_codes?code=abc&flags=101" << QString() << QString() << 200
        << R"("abc:101")" << QString() << QString();
    // ->> gives text and the value is named by its last key, "label". -> keeps the JSON type, so x
    // is the number 2, under the alias written before the colon.
    QTest::newRow("arrows on a composite a function returns")
        << QByteArray("POST") << "rpc/rc_pairs?select=id,pair->>label,x:pair->x"
        << "{}" << QString() << 200 << R"([{"id":1,"label":"two","x":2}])" << QString()
        << QString();
    // Both names are passed because columns= lists them, so b arrives as null and not as its
    // default: "x-null". The next case lists a alone, and there the b in the body is dropped and
    // the default applies: "x-dflt".
    QTest::newRow("columns= names the arguments, absent ones null")
        << QByteArray("POST") << "rpc/rc_join?columns=a,b"
        << R"({"a":"x"})" << QString() << 200 << R"("x-null")" << QString() << QString();
    QTest::newRow("columns= leaves other keys of the body out")
        << QByteArray("POST") << "rpc/rc_join?columns=a"
        << R"({"a":"x","b":"y"})" << QString() << 200 << R"("x-dflt")" << QString() << QString();
    // With n = 3 the row has n = 4 from the INOUT argument and doubled = 6 from the OUT one. The
    // case after it counts the same row as one item, not as two values.
    QTest::newRow("INOUT and OUT arguments make the row")
        << QByteArray("POST") << "rpc/rc_inout"
        << R"({"n":3})" << QString() << 200 << R"({"n":4,"doubled":6})"
        << "content-range: 0-0/*" << QString();
    QTest::newRow("a composite result counted is one item")
        << QByteArray("POST") << "rpc/rc_inout"
        << R"({"n":3})"
        << "Prefer: count=exact" << 200 << R"({"n":4,"doubled":6})"
        << "content-range: 0-0/1" << QString();
}

void RestConventionsTest::functions() {
    runCase();
}

// Filters, lists and select items in spellings that are allowed but unusual. The paths are written
// readably and encoded by call(), so the spaces and signs here are what the server sees after
// decoding.
void RestConventionsTest::grammar_data() {
    addColumns();
    const QByteArray get = "GET";
    QTest::newRow("spaces after commas in a logic tree")
        << get << "rd_items?tag=eq.{tag}&or=(name.eq.a, name.eq.c)&select=name&order=name"
        << QString() << QString() << 200 << R"([{"name":"a"},{"name":"c"}])" << QString()
        << QString();
    // Row a passes by its name and row b by the inner "and", since its qty is 7. The negated "or"
    // is false for a, b and c alike and adds nothing, so c stays out. Reading "not" wrongly would
    // let c in.
    QTest::newRow("spaces before and after nested trees")
        << get
        << "rd_items?tag=eq.{tag}&select=name&order=name&or=(name.eq.a, and (name.eq.b, qty.eq.7) "
           ", not.or ( name.eq.a, name.eq.b, name.eq.c))"
        << QString() << QString() << 200 << R"([{"name":"a"},{"name":"b"}])" << QString()
        << QString();
    // The first group allows a, b and c by id but then asks for c; the second allows b or c. Both
    // have to hold, which leaves c.
    QTest::newRow("spaces around every item, lists included")
        << get
        << "rd_items?tag=eq.{tag}&select=name&and=( and ( id.in.( {a}, {b}, {c} ) , id.eq.{c} ) "
           ", or ( id.eq.{b} , id.eq.{c} ) )"
        << QString() << QString() << 200 << R"([{"name":"c"}])" << QString() << QString();
    // The tree is complete at its first matching parenthesis and the surplus one is ignored. Row a
    // meets both conditions.
    QTest::newRow("what follows a tree's closing parenthesis is not read")
        << get << "rd_items?tag=eq.{tag}&select=name&and=(name.eq.a,name.neq.b))" << QString()
        << QString() << 200 << R"([{"name":"a"}])" << QString() << QString();
    // All three rows have the same qty, so the second key decides and gives c, b, a. Losing it
    // because of the space would leave the order to chance.
    QTest::newRow("spaces after commas in order")
        << get << "rd_items?tag=eq.{tag}&select=name&order=qty.desc, name.desc" << QString()
        << QString() << 200 << R"([{"name":"c"},{"name":"b"},{"name":"a"}])" << QString()
        << QString();
    // In select the name with a space is quoted, while as a filter's name it is written bare. Both
    // forms must reach the same column, and the answer uses the plain names as keys.
    QTest::newRow("columns named with a dash and a space")
        << get
        << R"(rc_odd?tag=eq.{tag}&first-name=eq.Ali&last name=eq.Haddad&select=first-name,"last name")"
        << QString() << QString() << 200 << R"([{"first-name":"Ali","last name":"Haddad"}])"
        << QString() << QString();
    // The text "{1,2}" becomes the array [1,2] by the cast. The result is still named nums, so the
    // cast is not part of the name.
    QTest::newRow("a cast to an array type")
        << get << "rc_odd?tag=eq.{tag}&select=data->>nums::_int4" << QString() << QString() << 200
        << R"([{"nums":[1,2]}])" << QString() << QString();
    // An index is no name, so the key before it serves: list->>0 is called "list" and gives 10.
    // data->>0 falls back to the column's name, and gives null because data is an object and has
    // no element 0.
    QTest::newRow("a path that ends in an index is named by its last key")
        << get << "rc_odd?tag=eq.{tag}&select=data->list->>0::int,data->>0" << QString()
        << QString() << 200 << R"([{"list":10,"data":null}])" << QString() << QString();
    // The last key is "a-b:c". Its single colon must not be read as an alias, while the double
    // colon after it starts the cast that turns the text into the number 3.
    QTest::newRow("keys of characters the grammar does not reserve")
        << get << "rc_odd?tag=eq.{tag}&select=data->!@#$%^*_d->>a-b:c::int" << QString()
        << QString() << 200 << R"([{"a-b:c":3}])" << QString() << QString();
    // The same path on the left of '='. encodeQuery() splits at the first '=', which here comes
    // after the whole path.
    QTest::newRow("and as a filter")
        << get << "rc_odd?tag=eq.{tag}&select=tag&data->!@#$%^*_d->>a-b:c=eq.3" << QString()
        << QString() << 200 << R"([{"tag":"{tag}"}])" << QString() << QString();
    // ->> yields text and PostgreSQL has no -> operator for text. The parser lets it pass, so the
    // error is the database's own code for an undefined function or operator, answered as 404.
    QTest::newRow("an arrow after ->> reaches the database, which refuses it")
        << get << "rc_odd?tag=eq.{tag}&select=data->>list->0" << QString() << QString() << 404
        << "@42883" << QString() << QString();
    // With only spaces inside, the list holds no value at all, so no row matches. The next case
    // has a comma after the space and therefore does hold an empty first value.
    QTest::newRow("a list of spaces is empty")
        << get << "rd_items?tag=eq.{tag}&id=in.(    )&select=name" << QString() << QString() << 200
        << "[]" << QString() << QString();
    // The values are "", 3 and 4. The space before the comma is dropped but the empty value is
    // kept, and it is no valid bigint, so the database refuses it.
    QTest::newRow("spaces after a list's parenthesis go, an empty value stays")
        << get << "rd_items?tag=eq.{tag}&id=in.( ,3,4)&select=name" << QString() << QString() << 400
        << R"({"code":"22P02","details":null,"hint":null,)"
           R"("message":"invalid input syntax for type bigint: \"\""})"
        << QString() << QString();
    // The quote opens no quoted value here; it is compared with first-name as it stands. The
    // seeded row holds "Ali", so the list is empty and the request is no error.
    QTest::newRow("a lone quote in a list")
        << get << R"(rc_odd?tag=eq.{tag}&first-name=in.(")&select=id)" << QString() << QString()
        << 200 << "[]" << QString() << QString();
    // Naming the parameter without a column is refused and not read as "all columns". The three
    // rows show that e was not inserted.
    QTest::newRow("an empty columns list") << QByteArray("POST") << "rd_items?columns="
                                           << R"({"tag":"{tag}","name":"e"})" << QString() << 400
                                           << "@PGRST100" << QString() << "a:7 b:7 c:7";
    QTest::newRow("the object media type without +json")
        << get << "rd_items?tag=eq.{tag}&name=eq.a&select=name" << QString()
        << "Accept: application/vnd.pgrst.object" << 200 << R"({"name":"a"})" << QString()
        << QString();
}

// Each row gives the path and the exact message and details. Columns count from 1 over the whole
// parameter value, so an error in the second item of a list is not counted from that item. The
// literals use the delimiter x because the texts contain )" themselves.
void RestConventionsTest::parseErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QTest::newRow("a filter without an operator")
        << "rd_items?id=0"
        << R"x("failed to parse filter (0)" (line 1, column 1))x"
        << R"x(unexpected "0" expecting "not" or operator (eq, gt, ...))x";
    QTest::newRow("an empty filter")
        << "rd_items?id="
        << R"x("failed to parse filter ()" (line 1, column 1))x"
        << R"x(unexpected end of input expecting "not" or operator (eq, gt, ...))x";
    // n, o, t and the dot take columns 1 to 4, so the unknown operator begins at 5. After "not"
    // only an operator may follow, and the expected list shrinks accordingly.
    QTest::newRow("an unknown operator after not")
        << "rd_items?id=not.xx.1"
        << R"x("failed to parse filter (not.xx.1)" (line 1, column 5))x"
        << R"x(unexpected "x" expecting operator (eq, gt, ...))x";
    // The value has two characters and the error is at column 3, one past the end: the position is
    // where the missing dot should have been.
    QTest::newRow("an operator without its value")
        << "rd_items?id=eq"
        << R"x("failed to parse filter (eq)" (line 1, column 3))x"
        << R"x(unexpected end of input expecting ".")x";
    // "id,name" fills columns 1 to 7 and the brace is at 8. The braces reach the server as
    // written, because these cases do not go through fill().
    QTest::newRow("a stray brace in select")
        << "rd_items?select=id,name{x}"
        << R"x("failed to parse select parameter (id,name{x})" (line 1, column 8))x"
        << R"x(unexpected "{")x";
    QTest::newRow("a reserved character opening a JSON key")
        << "rd_items?select=name->(x"
        << R"x("failed to parse select parameter (name->(x)" (line 1, column 7))x"
        << R"x(unexpected "(" expecting "-", digit or any non reserved character different )x"
           R"x(from: .,>())x";
    // The key begins at column 8 after "name->>". The first dash there is accepted as the sign of
    // a negative index, so the error is at the second one, at 9, where a digit has to come.
    QTest::newRow("a dash that starts no index")
        << "rd_items?select=name->>--34"
        << R"x("failed to parse select parameter (name->>--34)" (line 1, column 9))x"
        << R"x(unexpected "-" expecting digit)x";
    // "qty.desc," takes nine columns and "name." five more, which puts the unknown word at 15.
    QTest::newRow("an unknown order modifier")
        << "rd_items?order=qty.desc,name.sideways"
        << R"x("failed to parse order (qty.desc,name.sideways)" (line 1, column 15))x"
        << R"x(unexpected "s" expecting "asc", "desc", "nullsfirst" or "nullslast")x";
    // The word starts at column 4 and that is the column reported, but the character named is the
    // "c" after it: "a" still fitted "asc". The misspelt nulls order below follows the same rule,
    // with column 8 and the character "l".
    QTest::newRow("a misspelt direction")
        << "rd_items?order=id.ac"
        << R"x("failed to parse order (id.ac)" (line 1, column 4))x"
        << R"x(unexpected "c" expecting "asc", "desc", "nullsfirst" or "nullslast")x";
    // "desc" is complete at column 7, so here the extra letter itself is both the position and the
    // character. What may follow is a dot, a comma or the end; after a nulls order, in the case
    // below, the dot is no longer allowed.
    QTest::newRow("a direction running on")
        << "rd_items?order=id.descc"
        << R"x("failed to parse order (id.descc)" (line 1, column 8))x"
        << R"x(unexpected 'c' expecting delimiter (.), "," or end of input)x";
    QTest::newRow("a misspelt nulls order after a direction")
        << "rd_items?order=id.asc.nlsfst"
        << R"x("failed to parse order (id.asc.nlsfst)" (line 1, column 8))x"
        << R"x(unexpected "l" expecting "nullsfirst" or "nullslast")x";
    QTest::newRow("a nulls order running on")
        << "rd_items?order=id.asc.nullslasttt"
        << R"x("failed to parse order (id.asc.nullslasttt)" (line 1, column 17))x"
        << R"x(unexpected 't' expecting "," or end of input)x";
    // The text quoted is "()" but the column is 4: positions are counted in "or()", with the
    // operator's name in front. The last case agrees, where "or" takes two columns and the "i" is
    // at 3.
    QTest::newRow("an empty logic tree")
        << "rd_items?or=()"
        << R"x("failed to parse logic tree (())" (line 1, column 4))x"
        << R"x(unexpected ")" expecting field name (* or [a..z0..9_$]), negation operator )x"
           R"x((not) or logic operator (and, or))x";
    QTest::newRow("an empty columns list")
        << "rd_items?columns="
        << R"x("failed to parse columns parameter ()" (line 1, column 1))x"
        << R"x(unexpected end of input expecting field name (* or [a..z0..9_$]))x";
    QTest::newRow("a logic tree without parentheses")
        << "rd_items?or=id.eq.1"
        << R"x("failed to parse logic tree (id.eq.1)" (line 1, column 3))x"
        << R"x(unexpected "i" expecting "(")x";
}

// No rows are seeded, since these requests fail while they are being parsed. The code is PGRST100
// and the hint null throughout, so they are checked here and not repeated in the table.
void RestConventionsTest::parseErrors() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, details);
    const auto r = call("GET", path, {}, {});
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST100"));
    QCOMPARE(r.json()[QLatin1String("message")].toString(), message);
    QCOMPARE(r.json()[QLatin1String("details")].toString(), details);
    QVERIFY(r.json()[QLatin1String("hint")].isNull());
}

void RestConventionsTest::grammar() {
    runCase();
}

// The expectations rest on what viewEmbeds() inserts: client c1 with projects p1 and p2 and
// passport X1, and client c2 with project p3 and no passport.
void RestConventionsTest::viewEmbeds_data() {
    QTest::addColumn<QString>("query"); // {tag}: this row's clients' tag
    QTest::addColumn<QString>("expected");

    // The projects are inserted without a tag, so they are narrowed through their client. !inner
    // is what makes the filter on the embed drop projects of other clients; without it they would
    // stay, with a null client.
    QTest::newRow("a view to a view, both over tables of a schema not served")
        << "rv_projects?select=name,rv_clients!inner(name)&rv_clients.tag=eq.{tag}&order=name"
        << R"([{"name":"p1","rv_clients":{"name":"c1"}},{"name":"p2","rv_clients":{"name":"c1"}},)"
           R"({"name":"p3","rv_clients":{"name":"c2"}}])";
    // Seen from the client the projects are many, so each embed is a list. The outer order does
    // not reach into it, which is why rv_projects.order is given as well.
    QTest::newRow("the other way, by renamed key columns")
        << "rv_clients?select=name,rv_projects(name)&tag=eq.{tag}&order=name&rv_projects.order=name"
        << R"([{"name":"c1","rv_projects":[{"name":"p1"},{"name":"p2"}]},)"
           R"({"name":"c2","rv_projects":[{"name":"p3"}]}])";
    QTest::newRow("a view over a view")
        << "rv_projects_again?select=name,rv_clients!inner(name)&rv_clients.tag=eq.{tag}&name=eq.p3"
        << R"([{"name":"p3","rv_clients":{"name":"c2"}}])";
    // A passport belongs to one client, so the embed is an object and not a list, and c2, who has
    // none, gets null where a list would have been empty.
    QTest::newRow("one-to-one through views")
        << "rv_clients?select=name,rv_passports(number)&tag=eq.{tag}&order=name"
        << R"([{"name":"c1","rv_passports":{"number":"X1"}},{"name":"c2","rv_passports":null}])";
    QTest::newRow("the hint names the constraint")
        << "rv_projects?select=name,rv_clients!client!inner(name)&rv_clients.tag=eq.{tag}&name=eq."
           "p1"
        << R"([{"name":"p1","rv_clients":{"name":"c1"}}])";
    // The embed is named by what the query wrote, not by the relation it leads to. Both the filter
    // prefix and the key in the answer are therefore "client", and in the next case "owner".
    QTest::newRow("the target is the constraint")
        << "rv_projects?select=name,client!inner(name)&client.tag=eq.{tag}&name=eq.p1"
        << R"([{"name":"p1","client":{"name":"c1"}}])";
    QTest::newRow("the target is the key column")
        << "rv_projects?select=name,owner!inner(name)&owner.tag=eq.{tag}&name=eq.p3"
        << R"([{"name":"p3","owner":{"name":"c2"}}])";
    // A materialized view shows the data of its last refresh, so rows inserted by this test would
    // not be in it. The case reads a row that was there before and uses a fixed tag.
    QTest::newRow("a materialized view")
        << "rv_clients?select=name,rv_projects_snapshot!inner(name)&tag=eq.rv-fixed"
        << R"([{"name":"fixed client","rv_projects_snapshot":[{"name":"fixed project"}]}])";
}

void RestConventionsTest::viewEmbeds() {
    QFETCH(QString, query);
    QFETCH(QString, expected);
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    // Inserts one row and returns the column named by `key`, because the views call their ids
    // differently: client_key for clients, id for projects. A refused insert has no such column
    // and gives 0, which the checks below catch.
    auto add = [&](const QString& relation, const QJsonObject& row, const QString& key) {
        const auto r = call("POST", relation + QStringLiteral("?select=") + key,
                            QJsonDocument(row).toJson(QJsonDocument::Compact),
                            {{"Prefer", "return=representation"}});
        return r.json()[0][key].toInteger();
    };
    const qint64 c1 =
        add(QStringLiteral("rv_clients"),
            {{QStringLiteral("tag"), tag}, {QStringLiteral("name"), QStringLiteral("c1")}},
            QStringLiteral("client_key"));
    const qint64 c2 =
        add(QStringLiteral("rv_clients"),
            {{QStringLiteral("tag"), tag}, {QStringLiteral("name"), QStringLiteral("c2")}},
            QStringLiteral("client_key"));
    QVERIFY(c1 > 0 && c2 > 0);
    // p1 and p2 go to c1 and p3 to c2, each with the key returned by the insert above, so the
    // clients have to come first.
    for (const auto& [owner, name] :
         {std::pair{c1, "p1"}, std::pair{c1, "p2"}, std::pair{c2, "p3"}})
        QVERIFY(add(QStringLiteral("rv_projects"),
                    {{QStringLiteral("owner"), owner},
                     {QStringLiteral("name"), QString::fromLatin1(name)}},
                    QStringLiteral("id")) > 0);
    QCOMPARE(call("POST", QStringLiteral("rv_passports"),
                  QJsonDocument(QJsonObject{{QStringLiteral("holder"), c1},
                                            {QStringLiteral("number"), QStringLiteral("X1")}})
                      .toJson(QJsonDocument::Compact),
                  {})
                 .status,
             201);
    const auto r = call("GET", query.replace(QStringLiteral("{tag}"), tag), {}, {});
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(compact(r.json()),
             compact(QJsonDocument::fromJson("[" + expected.toUtf8() + "]").array().at(0)));
}

// A near miss has to name the right relation, function or column; a name close to nothing must
// come without a hint, so that clients are not sent the wrong way.
void RestConventionsTest::hints_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("hint"); // empty: the hint is null

    QTest::newRow("a table mistyped") << QByteArray("GET") << "rd_itmes"
                                      << "PGRST205"
                                      << "Perhaps you meant the table 'public.rd_items'";
    QTest::newRow("a table nothing like any") << QByteArray("GET") << "zzqqxxyy_nothing"
                                              << "PGRST205" << QString();
    QTest::newRow("a function mistyped")
        << QByteArray("POST") << "rpc/rd_itmes_of"
        << "PGRST202"
        << "Perhaps you meant to call the function public.rd_items_of";
    // The code is PostgreSQL's own for an undefined column, unlike the PGRST codes above, and the
    // suggestion comes qualified with the table.
    QTest::newRow("a column mistyped")
        << QByteArray("GET") << "rd_items?select=nmae"
        << "42703"
        << R"(Perhaps you meant to reference the column "rd_items.name".)";
}

void RestConventionsTest::hints() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(QString, hint);
    // A function call by POST needs a body, so an empty object is sent: no arguments. The status
    // is not compared; code and hint are the subject here.
    const auto r = call(method, path, method == "POST" ? QByteArray("{}") : QByteArray(), {});
    QCOMPARE(r.json()[QLatin1String("code")].toString(), code);
    if (hint.isEmpty())
        QVERIFY(r.json()[QLatin1String("hint")].isNull());
    else
        QCOMPARE(r.json()[QLatin1String("hint")].toString(), hint);
}

// Functions that return records, and overloads that take the request body as a whole. rx_raw
// answers with a prefix naming the overload that ran, so the expected text shows which one was
// chosen as well as what it received.
void RestConventionsTest::bodiesAndRecords_data() {
    addColumns();
    QTest::newRow("setof record: its rows as objects")
        << QByteArray("POST") << "rpc/rx_records"
        << R"({"n":2})" << QString() << 200 << R"([{"id":1,"label":"r1"},{"id":2,"label":"r2"}])"
        << "content-range: 0-1/*" << QString();
    // n belongs to the function and yields ids 1 to 3; limit and offset apply to its result.
    // Skipping one and taking one gives id 2, and the range counts from 0: 1-1.
    QTest::newRow("setof record over GET, paged")
        << QByteArray("GET") << "rpc/rx_records?n=3&limit=1&offset=1" << QString() << QString()
        << 200 << R"([{"id":2,"label":"r2"}])"
        << "content-range: 1-1/*" << QString();
    QTest::newRow("a record") << QByteArray("GET") << "rpc/rx_record" << QString() << QString()
                              << 200 << R"({"id":1,"label":"one"})" << QString() << QString();
    // An overload with a parameter named a exists, so it wins although the body would also fit the
    // unnamed json parameter.
    QTest::newRow("a named argument first")
        << QByteArray("POST") << "rpc/rx_raw"
        << R"({"a":2})" << QString() << 200 << R"("named:2")" << QString() << QString();
    // No overload has a parameter b, so the object is not taken apart but handed over whole: the
    // text after "json:" is the body itself. An array, in the next case, goes the same way.
    QTest::newRow("other names: the unnamed json parameter takes the body")
        << QByteArray("POST") << "rpc/rx_raw"
        << R"({"b":1})" << QString() << 200 << R"("json:{\"b\":1}")" << QString() << QString();
    QTest::newRow("a JSON array to the unnamed json parameter")
        << QByteArray("POST") << "rpc/rx_raw"
        << "[1,2]" << QString() << 200 << R"("json:[1,2]")" << QString() << QString();
    // The Content-Type chooses among the unnamed parameters: text here, xml and bytea in the two
    // cases below. For bytes the function reports a count, 4 for "abcd".
    QTest::newRow("plain text to the unnamed text parameter")
        << QByteArray("POST") << "rpc/rx_raw"
        << "hello"
        << "Content-Type: text/plain" << 200 << R"("text:hello")" << QString() << QString();
    QTest::newRow("XML to the unnamed xml parameter")
        << QByteArray("POST") << "rpc/rx_raw"
        << "<a>1</a>"
        << "Content-Type: text/xml" << 200 << R"("xml:<a>1</a>")" << QString() << QString();
    QTest::newRow("bytes to the unnamed bytea parameter")
        << QByteArray("POST") << "rpc/rx_raw"
        << "abcd"
        << "Content-Type: application/octet-stream" << 200 << R"("bytes:4")" << QString()
        << QString();
    // A GET has no body that an unnamed parameter could take, so b has to match a named parameter
    // and the call fails.
    QTest::newRow("GET takes no fallback")
        << QByteArray("GET") << "rpc/rx_raw?b=1" << QString() << QString() << 404 << "@PGRST202"
        << QString() << QString();
    // The details tell what was looked for, a single unnamed text parameter, because the body is
    // text and names no arguments. The hint still offers the overload that exists, with its
    // parameter a.
    QTest::newRow("plain text where no parameter takes it")
        << QByteArray("POST") << "rpc/rx_named"
        << "hello"
        << "Content-Type: text/plain" << 404
        << R"({"code":"PGRST202","details":"Searched for the function public.rx_named with a )"
           R"(single unnamed text parameter, but no matches were found in the schema cache.",)"
           R"x("hint":"Perhaps you meant to call the function public.rx_named(a)",)x"
           R"("message":"Could not find the function public.rx_named in the schema cache"})"
        << QString() << QString();
    // The details mention the parameter b and nothing else. A POST with unknown names adds "or
    // with a single unnamed json/jsonb parameter"; a GET must not, as that way is closed to it.
    QTest::newRow("GET names no unnamed parameter")
        << QByteArray("GET") << "rpc/rx_named?b=1" << QString() << QString() << 404
        << R"({"code":"PGRST202","details":"Searched for the function public.rx_named with )"
           R"(parameter b, but no matches were found in the schema cache.",)"
           R"x("hint":"Perhaps you meant to call the function public.rx_named(a)",)x"
           R"("message":"Could not find the function public.rx_named(b) in the schema cache"})"
        << QString() << QString();
}

// The full wording of errors, where clients show or parse the text. Bodies are compared as parsed
// JSON, so line breaks in the literals do not matter, but each word of the message, details and
// hint does.
void RestConventionsTest::errorTexts_data() {
    addColumns();
    QTest::newRow("a function called without parameters it needs")
        << QByteArray("GET") << "rpc/rx_named" << QString() << QString() << 404
        << R"({"code":"PGRST202","details":"Searched for the function public.rx_named without )"
           R"(parameters, but no matches were found in the schema cache.",)"
           R"x("hint":"Perhaps you meant to call the function public.rx_named(a)",)x"
           R"("message":"Could not find the function public.rx_named without parameters in the )"
           R"(schema cache"})"
        << QString() << QString();
    // Two names are sent, b and c, and neither fits. Unlike the cases above the hint is null, and
    // the details name both ways that were tried: by names and as one unnamed json value.
    QTest::newRow("two arguments no overload takes")
        << QByteArray("POST") << "rpc/rx_named"
        << R"({"b":1,"c":2})" << QString() << 404
        << R"({"code":"PGRST202","details":"Searched for the function public.rx_named with )"
           R"(parameters b, c or with a single unnamed json/jsonb parameter, but no matches )"
           R"(were found in the schema cache.","hint":null,)"
           R"x("message":"Could not find the function public.rx_named(b, c) in the schema cache"})x"
        << QString() << QString();
    // The number 1 can be passed as integer and as text, so both overloads are candidates and
    // neither is picked. The answer is 300 with both signatures, and the function does not run.
    QTest::newRow("overloads that both take the arguments")
        << QByteArray("POST") << "rpc/rt_overload"
        << R"({"x":1})" << QString() << 300
        << R"({"code":"PGRST203","details":null,"hint":"Try renaming the parameters or the )"
           R"(function itself in the database so function overloading can be resolved",)"
           R"("message":"Could not choose the best candidate function between: )"
           R"x(public.rt_overload(x => integer), public.rt_overload(x => text)"})x"
        << QString() << QString();
    QTest::newRow("DELETE on a function")
        << QByteArray("DELETE") << "rpc/rx_named?a=1" << QString() << QString() << 405
        << R"({"code":"PGRST101","details":null,"hint":null,)"
           R"("message":"Cannot use the DELETE method on RPC"})"
        << QString() << QString();
    // The type's name passes the parser and fails in the database, which has its own code for an
    // undefined object. The next case casts to a real type, and there the name "a" comes out as
    // its byte, 61 in hexadecimal.
    QTest::newRow("a cast to a type that does not exist")
        << QByteArray("GET") << "rd_items?select=id::nosuchtype&tag=eq.{tag}" << QString()
        << QString() << 400 << "@42704" << QString() << QString();
    QTest::newRow("a cast to a type of the catalogue")
        << QByteArray("GET") << "rd_items?select=name::bytea&tag=eq.{tag}&name=eq.a" << QString()
        << QString() << 200 << R"([{"name":"\\x61"}])" << QString() << QString();
    // Ordering by a column of another table works through the embed, so the embed has to be
    // selected first. The hint says exactly that.
    QTest::newRow("a related order on an embed not selected")
        << QByteArray("GET") << "re_projects?select=name&order=re_clients(name)" << QString()
        << QString() << 400
        << R"({"code":"PGRST108","details":null,"hint":"Verify that 're_clients' is included )"
           R"(in the 'select' query parameter.","message":"'re_clients' is not an embedded )"
           R"(resource in this request"})"
        << QString() << QString();
    // re_projects is selected, so the first step of the path is good; the error must name "nope",
    // the step that fails, and not the whole path or its beginning.
    QTest::newRow("a filter past an embed names the step that leads nowhere")
        << QByteArray("GET") << "re_clients?select=name,re_projects(name)&re_projects.nope.id=eq.1"
        << QString() << QString() << 400
        << R"({"code":"PGRST108","details":null,"hint":"Verify that 'nope' is included )"
           R"(in the 'select' query parameter.","message":"'nope' is not an embedded )"
           R"(resource in this request"})"
        << QString() << QString();
    // A relationship between the two tables exists, but none under that name. The details repeat
    // the hint that was used, which tells this case from two tables that are unrelated.
    QTest::newRow("a hint that names no key is told in the details")
        << QByteArray("GET") << "re_projects?select=name,re_clients!nope(name)" << QString()
        << QString() << 400
        << R"({"code":"PGRST200","details":"Searched for a foreign key relationship between )"
           R"('re_projects' and 're_clients' using the hint 'nope' in the schema 'public', but )"
           R"(no matches were found.","hint":null,"message":"Could not find a relationship )"
           R"(between 're_projects' and 're_clients' in the schema cache"})"
        << QString() << QString();
    // The first element is a valid row, the others are a number and a string. The whole body is
    // refused, and the unchanged rows show that d was not inserted on the way.
    QTest::newRow("an array of more than objects")
        << QByteArray("POST") << "rd_items"
        << R"([{"tag":"{tag}","name":"d"},123,"x"])" << QString() << 400
        << R"({"code":"PGRST102","details":null,"hint":null,"message":"All object keys must match"})"
        << QString() << "a:7 b:7 c:7";
    // A spread lifts the embed's columns into the outer row, which works for one related row at
    // most. A user may follow many, so the request is refused.
    QTest::newRow("a spread of many rows names the embed as asked")
        << QByteArray("GET") << "rx_users?select=name,...rx_following(name)" << QString()
        << QString() << 400
        << R"({"code":"PGRST119","details":"'rx_users' and 'rx_following' do not form a )"
           R"(many-to-one or one-to-one relationship","hint":null,)"
           R"("message":"A spread operation on 'rx_following' is not possible"})"
        << QString() << QString();
    // Once the embed is called c, the order must say c too. The table's own name no longer refers
    // to the embed.
    QTest::newRow("a related order by the table of an aliased embed")
        << QByteArray("GET") << "re_projects?select=name,c:re_clients(name)&order=re_clients(name)"
        << QString() << QString() << 400 << "@PGRST108" << QString() << QString();
    // A client has many projects, so there is no single name to sort the client by. The message
    // uses ps, the name the client wrote, in both texts.
    QTest::newRow("a related order on a to-many embed names its alias")
        << QByteArray("GET") << "re_clients?select=name,ps:re_projects(name)&order=ps(name)"
        << QString() << QString() << 400
        << R"({"code":"PGRST118","details":"'re_clients' and 'ps' do not form a many-to-one or )"
           R"(one-to-one relationship","hint":null,)"
           R"("message":"A related order on 'ps' is not possible"})"
        << QString() << QString();
}

void RestConventionsTest::errorTexts() {
    runCase();
}

void RestConventionsTest::bodiesAndRecords() {
    runCase();
}

void RestConventionsTest::raisedAnswers_data() {
    addColumns();
    // The function writes a row of the tag before it raises: it must not stay.
    auto body = [](const char* message, const char* detail) {
        // Builds the function's arguments as JSON text. The two inner texts are JSON as well and
        // are escaped by the serializer; "{tag}" is left in place and filled in by runCase()
        // before sending. A null detail is sent as JSON null, which makes the function raise
        // without one.
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("p_tag"), QStringLiteral("{tag}")},
                                      {QStringLiteral("p_message"), QString::fromUtf8(message)},
                                      {QStringLiteral("p_detail"),
                                       detail ? QJsonValue(QString::fromUtf8(detail))
                                              : QJsonValue(QJsonValue::Null)}})
                .toJson(QJsonDocument::Compact));
    };
    // An error body of the given parts, in the order compact JSON lists them.
    auto parseFailure = [](const QString& details, const QString& hint) {
        // The details can contain quotes, as in '{"status":402}', and building the body through
        // QJsonDocument escapes them. The result goes into the expected column as text and is
        // parsed again by compareBody().
        return QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{QStringLiteral("code"), QStringLiteral("PGRST121")},
                            {QStringLiteral("details"), details},
                            {QStringLiteral("hint"), hint},
                            {QStringLiteral("message"),
                             QStringLiteral(
                                 "Could not parse JSON in the \"RAISE SQLSTATE 'PGRST'\" error")}})
                .toJson(QJsonDocument::Compact));
    };
    // Used in all the rows: the function's own insert has to be undone by the error, whatever
    // status the error asks for.
    const QString unchanged = QStringLiteral("a:7 b:7 c:7");
    const QString messageHint =
        QStringLiteral("MESSAGE must be a JSON object with obligatory keys: 'code', 'message' and "
                       "optional keys: 'details', 'hint'.");
    const QString detailHint =
        QStringLiteral("DETAIL must be a JSON object with obligatory keys: 'status', 'headers' and "
                       "optional key: 'status_text'.");
    // The message supplies the body's four members and the detail supplies the rest of the answer:
    // status 402, the phrase "Pay Up" in place of the usual one, and the extra header.
    QTest::newRow("its own status, reason, body and headers")
        << QByteArray("POST") << "rpc/rx_raise"
        << body(
               R"({"code":"123","message":"Payment Required","details":"Quota exceeded","hint":"Upgrade"})",
               R"({"status":402,"status_text":"Pay Up","headers":{"X-Powered-By":"Nerds"}})")
        << QString() << 402
        << R"({"code":"123","details":"Quota exceeded","hint":"Upgrade","message":"Payment Required"})"
        << "x-powered-by: Nerds|reason: Pay Up" << unchanged;
    // details and hint are optional and come back as null, not left out. With no status_text the
    // phrase is the standard one for 409, "Conflict".
    QTest::newRow("details and hint left out")
        << QByteArray("POST") << "rpc/rx_raise"
        << body(R"({"code":"P1","message":"m"})", R"({"status":409,"headers":{}})") << QString()
        << 409 << R"({"code":"P1","details":null,"hint":null,"message":"m"})"
        << "reason: Conflict" << unchanged;
    // The detail is valid and asks for 400, but the message cannot be parsed, so the answer is
    // 500: a half-understood error is reported as a failure of its own. The faulty text is quoted
    // in the details.
    QTest::newRow("a message that is no JSON")
        << QByteArray("POST") << "rpc/rx_raise"
        << body("not json", R"({"status":400,"headers":{}})") << QString() << 500
        << parseFailure(QStringLiteral("Invalid JSON value for MESSAGE: 'not json'"), messageHint)
        << QString() << unchanged;
    // The JSON is well formed but code is a number, and it has to be a string. The shape is
    // checked as well as the syntax.
    QTest::newRow("a code that is no text")
        << QByteArray("POST") << "rpc/rx_raise"
        << body(R"({"code":123,"message":"m"})", R"({"status":400,"headers":{}})") << QString()
        << 500 << "@PGRST121" << QString() << unchanged;
    // nullptr becomes a null p_detail. The missing detail gets a text of its own and not the
    // "Invalid JSON value" of the other cases.
    QTest::newRow("no detail")
        << QByteArray("POST") << "rpc/rx_raise" << body(R"({"code":"P1","message":"m"})", nullptr)
        << QString() << 500
        << parseFailure(QStringLiteral("DETAIL is missing in the RAISE statement"), detailHint)
        << QString() << unchanged;
    // status alone is not enough, headers is obligatory even when there are none to set; the case
    // above with "details and hint left out" passes an empty object for that.
    QTest::newRow("a detail without headers")
        << QByteArray("POST") << "rpc/rx_raise"
        << body(R"({"code":"P1","message":"m"})", R"({"status":402})") << QString() << 500
        << parseFailure(QStringLiteral(R"(Invalid JSON value for DETAIL: '{"status":402}')"),
                        detailHint)
        << QString() << unchanged;
    QTest::newRow("a header value that is no text")
        << QByteArray("POST") << "rpc/rx_raise"
        << body(R"({"code":"P1","message":"m"})", R"({"status":402,"headers":{"X-A":1}})")
        << QString() << 500 << "@PGRST121" << QString() << unchanged;
}

void RestConventionsTest::raisedAnswers() {
    runCase();
}

// Embeds over partitioned tables, through functions of the row (computed relationships), and
// through a junction between rows of one table.
void RestConventionsTest::partitionedEmbeds_data() {
    // partitionedEmbeds() makes the data: p1 is in the groups g1 and g2, p2 in g2 only, and three
    // users follow one another as noted further down.
    QTest::addColumn<QString>("query"); // {tag}; {g1} {g2}: the groups; {p2}: the second person
    QTest::addColumn<QString>("expected");
    QTest::newRow("many-to-many through a partitioned junction")
        << "rx_people?select=name,rx_groups(name)&tag=eq.{tag}&order=name&rx_groups.order=name"
        << R"([{"name":"p1","rx_groups":[{"name":"g1"},{"name":"g2"}]},)"
           R"({"name":"p2","rx_groups":[{"name":"g2"}]}])";
    // The groups are inserted without a tag, so the two are picked by id. p1 appears under both,
    // as it is a member of both.
    QTest::newRow("the other way, from the partitioned side")
        << "rx_groups?select=name,rx_people(name)&id=in.({g1},{g2})&order=name&rx_people.order=name"
        << R"([{"name":"g1","rx_people":[{"name":"p1"}]},)"
           R"({"name":"g2","rx_people":[{"name":"p1"},{"name":"p2"}]}])";
    // count inside the embed gives the number of related rows for each person: 2 for p1 and 1 for
    // p2, in a list of one object.
    QTest::newRow("one-to-many into the partitioned junction")
        << "rx_people?select=name,rx_members(count)&tag=eq.{tag}&order=name"
        << R"([{"name":"p1","rx_members":[{"count":2}]},{"name":"p2","rx_members":[{"count":1}]}])";
    QTest::newRow("many-to-one to a partitioned table")
        << "rx_members?select=rx_groups(name)&person_id=eq.{p2}"
        << R"([{"rx_groups":{"name":"g2"}}])";
    // u1 follows u2 and u3, u2 follows u3.
    QTest::newRow("both ways of a self-referencing junction, through functions of the row")
        << "rx_users?select=name,rx_followers(name),rx_following(name)&tag=eq.{tag}&order=name"
           "&rx_followers.order=name&rx_following.order=name"
        << R"([{"name":"u1","rx_followers":[],"rx_following":[{"name":"u2"},{"name":"u3"}]},)"
           R"({"name":"u2","rx_followers":[{"name":"u1"}],"rx_following":[{"name":"u3"}]},)"
           R"({"name":"u3","rx_followers":[{"name":"u1"},{"name":"u2"}],"rx_following":[]}])";
    // Through the junction alone each key leads one way; "@CODE": refused with that code.
    QTest::newRow("the junction alone is ambiguous")
        << "rx_users?select=name,rx_users(name)&tag=eq.{tag}"
        << "@PGRST201";
    // The junction has two keys to the same table, one for each side. Naming it settles the path
    // but not the direction, so the answer is still the ambiguity error.
    QTest::newRow("naming the junction leaves both ways")
        << "rx_users?select=name,rx_users!rx_follows(name)&tag=eq.{tag}"
        << "@PGRST201";
    // The key named is the one on follower_id, so the embed shows the rows it points at: the users
    // who follow. For u3 these are u1 and u2, and nobody follows u1.
    QTest::newRow("the key to the embedded rows by name: the followers")
        << "rx_users?select=name,followers:rx_users!rx_follows_follower_id_fkey(name)&tag=eq.{tag}"
           "&order=name&followers.order=name"
        << R"([{"name":"u1","followers":[]},{"name":"u2","followers":[{"name":"u1"}]},)"
           R"({"name":"u3","followers":[{"name":"u1"},{"name":"u2"}]}])";
    // !inner on "following" drops u3, who follows nobody, from the result. The counts beside it
    // are independent: u1 has 0 followers and u2 has 1.
    QTest::newRow("both ways at once, by the key's column, inner, with the junction named")
        << "rx_users?select=name,following:rx_users!rx_follows!followed_id!inner(name),"
           "followers:rx_users!follower_id(count)&tag=eq.{tag}&order=name&following.order=name"
        << R"([{"name":"u1","following":[{"name":"u2"},{"name":"u3"}],"followers":[{"count":0}]},)"
           R"({"name":"u2","following":[{"name":"u3"}],"followers":[{"count":1}]}])";
    // The filter cuts u1's list from u2 and u3 to u3 alone. u2 still shows its follower u1, so the
    // condition on one alias has not leaked into the other embed of the same table.
    QTest::newRow("a filter on one way leaves the other")
        << "rx_users?select=name,following:rx_users!followed_id(name),followers:rx_users!"
           "follower_id(name)&following.name=eq.u3&tag=eq.{tag}&name=neq.u3&order=name"
        << R"([{"name":"u1","following":[{"name":"u3"}],"followers":[]},)"
           R"({"name":"u2","following":[{"name":"u3"}],"followers":[{"name":"u1"}]}])";
    // A function declared to return a single row gives an object or null. u3 is followed by u1 and
    // u2, and the first is u1; in the next case the last is u2.
    QTest::newRow("a function of the row returning one row is to-one")
        << "rx_users?select=name,first:rx_first_follower(name)&tag=eq.{tag}&order=name"
        << R"([{"name":"u1","first":null},{"name":"u2","first":{"name":"u1"}},)"
           R"({"name":"u3","first":{"name":"u1"}}])";
    QTest::newRow("a set of at most one row is to-one too")
        << "rx_users?select=name,last:rx_last_follower(name)&tag=eq.{tag}&order=name"
        << R"([{"name":"u1","last":null},{"name":"u2","last":{"name":"u1"}},)"
           R"({"name":"u3","last":{"name":"u2"}}])";
    // To-one is what a spread requires, so the follower's name moves into the outer row under the
    // alias "last", and u1 without a follower gets null there.
    QTest::newRow("and may be spread")
        << "rx_users?select=name,...rx_last_follower(last:name)&tag=eq.{tag}&order=name"
        << R"([{"name":"u1","last":null},{"name":"u2","last":"u1"},{"name":"u3","last":"u2"}])";
    // u3 follows nobody and is dropped by !inner. For the others the list is cut to the one user
    // who matches, so u2 no longer shows under u1.
    QTest::newRow("inner and filtered through a function of the row")
        << "rx_users?select=name,rx_following!inner(name)&rx_following.name=eq.u3&tag=eq.{tag}"
           "&order=name"
        << R"([{"name":"u1","rx_following":[{"name":"u3"}]},)"
           R"({"name":"u2","rx_following":[{"name":"u3"}]}])";
}

void RestConventionsTest::partitionedEmbeds() {
    QFETCH(QString, query);
    QFETCH(QString, expected);
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    QHash<QString, QString> vars{{QStringLiteral("tag"), tag}};
    // Asks for the row back in both uses of the answer: callers check its status, and some take
    // the id out of it.
    auto post = [&](const QString& relation, const QJsonObject& row) {
        return call("POST", relation + QStringLiteral("?select=id,name"),
                    QJsonDocument(row).toJson(QJsonDocument::Compact),
                    {{"Prefer", "return=representation"}});
    };
    // The groups get their ids from the test. The start is random, between 900000000000 and
    // 900999999999, so that two runs are unlikely to meet.
    const qint64 base = 900000000000LL + QRandomGenerator::global()->bounded(1000000000);
    for (const char* name : {"g1", "g2"}) {
        // The digit in the name becomes the offset: "g2" gives '2' - '0' = 2 and the id base + 2.
        // The ids thus follow the names in order.
        const qint64 id = base + (name[1] - '0');
        QCOMPARE(post(QStringLiteral("rx_groups"),
                      QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("name"), QString::fromLatin1(name)}})
                     .status,
                 201);
        vars.insert(QString::fromLatin1(name), QString::number(id));
    }
    for (const char* name : {"p1", "p2"}) {
        const auto r = post(QStringLiteral("rx_people"),
                            QJsonObject{{QStringLiteral("tag"), tag},
                                        {QStringLiteral("name"), QString::fromLatin1(name)}});
        QCOMPARE(r.status, 201);
        vars.insert(QString::fromLatin1(name),
                    QString::number(r.json()[0][QLatin1String("id")].toInteger()));
    }
    // The junction rows are sent as one array, after the people and groups, since both keys must
    // point at existing rows.
    QJsonArray members;
    for (const auto& [person, group] :
         {std::pair{"p1", "g1"}, std::pair{"p1", "g2"}, std::pair{"p2", "g2"}})
        members.append(QJsonObject{
            {QStringLiteral("person_id"), vars.value(QString::fromLatin1(person)).toLongLong()},
            {QStringLiteral("group_id"), vars.value(QString::fromLatin1(group)).toLongLong()}});
    QCOMPARE(call("POST", QStringLiteral("rx_members"),
                  QJsonDocument(members).toJson(QJsonDocument::Compact), {})
                 .status,
             201);
    // Kept apart from vars because no query names a user's id; they serve to build the follows
    // below.
    QHash<QString, qint64> users;
    for (const char* name : {"u1", "u2", "u3"}) {
        const auto r = post(QStringLiteral("rx_users"),
                            QJsonObject{{QStringLiteral("tag"), tag},
                                        {QStringLiteral("name"), QString::fromLatin1(name)}});
        QCOMPARE(r.status, 201);
        users.insert(QString::fromLatin1(name), r.json()[0][QLatin1String("id")].toInteger());
    }
    QJsonArray follows;
    for (const auto& [follower, followed] :
         {std::pair{"u1", "u2"}, std::pair{"u1", "u3"}, std::pair{"u2", "u3"}})
        follows.append(QJsonObject{
            {QStringLiteral("follower_id"), users.value(QString::fromLatin1(follower))},
            {QStringLiteral("followed_id"), users.value(QString::fromLatin1(followed))}});
    QCOMPARE(call("POST", QStringLiteral("rx_follows"),
                  QJsonDocument(follows).toJson(QJsonDocument::Compact), {})
                 .status,
             201);
    const auto r = call("GET", fill(query, vars), {}, {});
    if (expected.startsWith(QLatin1Char('@'))) {
        // 300, not 400: the request is understood but has more than one answer, and the client is
        // expected to choose.
        QVERIFY2(r.status == 300, r.body.constData());
        QCOMPARE(r.json()[QLatin1String("code")].toString(), expected.mid(1));
        // The hint offers the keys, which resolve, not the junction, which does not.
        const QString hint = r.json()[QLatin1String("hint")].toString();
        QVERIFY2(hint.contains(QLatin1String("'rx_users!rx_follows_follower_id_fkey'")) &&
                     hint.contains(QLatin1String("'rx_users!rx_follows_followed_id_fkey'")),
                 qPrintable(hint));
        return;
    }
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(compact(r.json()),
             compact(QJsonDocument::fromJson("[" + expected.toUtf8() + "]").array().at(0)));
}

// Which relation an embed reaches when key columns, constraints or views name it, whether an
// embed has rows inside a logic tree, and the relationships an ambiguous embed offers.
QHash<QString, QString> RestConventionsTest::seedEmbedTargets() {
    // Builds a small graph under one tag: c1 with project p1 and its task t1, c2 with project p2,
    // and a site s1 with one visit v1. The returned values are the tag and the ids under those
    // names, which the queries and the expected bodies both use.
    const QString tag =
        QStringLiteral("t") + QString::number(QRandomGenerator::global()->generate64(), 36);
    QHash<QString, QString> vars{{QStringLiteral("tag"), tag}};
    // Stores the new id under `name` for the placeholders and also returns it, since a project
    // needs its client's id and a task its project's.
    auto add = [&](const QString& relation, const QJsonObject& row, const QString& name) {
        const auto r = call("POST", relation + QStringLiteral("?select=id"),
                            QJsonDocument(row).toJson(QJsonDocument::Compact),
                            {{"Prefer", "return=representation"}});
        vars.insert(name, QString::number(r.json()[0][QLatin1String("id")].toInteger()));
        return vars.value(name).toLongLong();
    };
    for (const char* n : {"c1", "c2"}) {
        const QString name = QString::fromLatin1(n);
        const qint64 client =
            add(QStringLiteral("re_clients"),
                {{QStringLiteral("tag"), tag}, {QStringLiteral("name"), name}}, name);
        // "c1" gives "p1" and "c2" gives "p2", so a project's number tells whose it is.
        const QString project = QStringLiteral("p") + name.mid(1);
        const qint64 projectId = add(
            QStringLiteral("re_projects"),
            {{QStringLiteral("client_id"), client}, {QStringLiteral("name"), project}}, project);
        // Only p1 gets a task. p2 stays without one so that the embed of tasks has both a filled
        // and an empty list to show.
        if (name == QLatin1String("c1"))
            add(QStringLiteral("re_tasks"),
                {{QStringLiteral("project_id"), projectId},
                 {QStringLiteral("name"), QStringLiteral("t1")}},
                QStringLiteral("t1"));
    }
    // The site is found by region and code together. Using the tag as the region makes the pair
    // unique for each run while the code can stay 1. It is posted directly because no query needs
    // an id of it.
    call("POST", QStringLiteral("re_sites"),
         QJsonDocument(QJsonObject{{QStringLiteral("region"), tag},
                                   {QStringLiteral("code"), 1},
                                   {QStringLiteral("name"), QStringLiteral("s1")}})
             .toJson(QJsonDocument::Compact),
         {});
    // Carries the same region and code as the site above, which is how the composite key connects
    // them; the site has to exist first.
    add(QStringLiteral("re_visits"),
        {{QStringLiteral("tag"), tag},
         {QStringLiteral("region"), tag},
         {QStringLiteral("code"), 1}},
        QStringLiteral("v1"));
    return vars;
}

void RestConventionsTest::embedTargets_data() {
    // Three forms of expectation share one column and embedTargets() tells them apart by the
    // status and by the text "hint: ". For a 300 the point is which relationships are offered, not
    // the rows.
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
    // The same column, now with a view named behind '!'. The value changes from the client's name
    // to "p1", so the embed really goes to the view and not to the client table.
    QTest::newRow("a view showing the key, when named")
        << "re_projects?select=name,client_id!re_zeta_projects(name)&id=eq.{p1}" << 200
        << R"([{"name":"p1","client_id":{"name":"p1"}}])";
    // A constraint can be followed from either end. From the project it gave one client as an
    // object; from the client it gives the projects, as a list.
    QTest::newRow("a key's constraint from the side it points at: the rows pointing here")
        << "re_clients?select=name,re_projects_client_id_fkey(name)&tag=eq.{tag}&order=name" << 200
        << R"([{"name":"c1","re_projects_client_id_fkey":[{"name":"p1"}]},)"
           R"({"name":"c2","re_projects_client_id_fkey":[{"name":"p2"}]}])";
    // The task t1 points at p1, so p1 lists it and p2 has an empty list.
    QTest::newRow("the column one key points at: the rows pointing here")
        << "re_projects?select=name,id(name)&id=in.({p1},{p2})&order=name" << 200
        << R"([{"name":"p1","id":[{"name":"t1"}]},{"name":"p2","id":[]}])";
    // client_id is both a column and the embed's name. As a filter on the column it removes p1
    // from the result; as a filter on the embed it would have kept p1.
    QTest::newRow("a filter named like an embed and a column filters the column")
        << "re_projects?select=name,client_id(name)&client_id=eq.{c2}&id=in.({p1},{p2})" << 200
        << R"([{"name":"p2","client_id":{"name":"c2"}}])";
    // The client's id is referenced from projects and twice from transfers, once by each of its
    // two keys. The hint names the pair of column and table, so the two keys of re_transfers read
    // the same in it.
    QTest::newRow("a column several keys point at is ambiguous")
        << "re_clients?select=name,id(name)&tag=eq.{tag}" << 300
        << "hint: Try changing 'id' to one of the following: 'id!re_projects', "
           "'id!re_transfers', 'id!re_transfers'.";
    // Both columns of the key are visible in the view, so the relationship of the underlying table
    // can be followed. {v1} in the expected body is filled in after the row was inserted.
    QTest::newRow("a composite key through a view to its table")
        << "re_visits_view?select=id,re_sites(name)&tag=eq.{tag}" << 200
        << R"([{"id":{v1},"re_sites":{"name":"s1"}}])";
    // The filter leaves c2 with no project, so "not null" fails for it, and no client is called
    // "none". An embed thus counts as null inside a tree when nothing of it is left.
    QTest::newRow("an embed that has rows, inside a logic tree")
        << "re_clients?select=name,re_projects(name)&re_projects.name=eq.p1"
           "&or=(re_projects.not.is.null,name.eq.none)&tag=eq.{tag}"
        << 200 << R"([{"name":"c1","re_projects":[{"name":"p1"}]}])";
    // The reverse: c2 passes because its embed is empty and c1 by its name, so both rows come
    // back, each with its filtered list.
    QTest::newRow("an embed left empty, or another condition")
        << "re_clients?select=name,re_projects(name)&re_projects.name=eq.p1"
           "&or=(re_projects.is.null,name.eq.c1)&tag=eq.{tag}&order=name"
        << 200 << R"([{"name":"c1","re_projects":[{"name":"p1"}]},{"name":"c2","re_projects":[]}])";
    // The view shows region and code twice each, under two names. Two choices for the one column
    // times two for the other make four pairings, and all four have to be offered.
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
    // Both keys lead from a transfer to a client. The second is unique, so at most one transfer
    // points at a client through it, which turns many-to-one into one-to-one.
    QTest::newRow("two keys to one table, the second unique")
        << "re_transfers?select=id,re_clients(name)" << 300
        << "many-to-one: re_transfers_from_client_fkey using re_transfers(from_client) and "
           "re_clients(id)|"
           "one-to-one: re_transfers_to_client_fkey using re_transfers(to_client) and "
           "re_clients(id)";
    // Seen from the client the first key becomes one-to-many, the unique one stays one-to-one, and
    // the two column lists change places.
    QTest::newRow("the same keys from the referenced side")
        << "re_clients?select=id,re_transfers(id)" << 300
        << "one-to-many: re_transfers_from_client_fkey using re_clients(id) and "
           "re_transfers(from_client)|"
           "one-to-one: re_transfers_to_client_fkey using re_clients(id) and "
           "re_transfers(to_client)";
}

void RestConventionsTest::embedTargets() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Seeded before the request for the ambiguous cases too, although those are refused for the
    // schema's sake and not for the rows'.
    const QHash<QString, QString> vars = seedEmbedTargets();
    const auto r = call("GET", fill(query, vars), {}, {});
    QVERIFY2(r.status == status, r.body.constData());
    if (status != 300) {
        QCOMPARE(
            compact(r.json()),
            compact(
                QJsonDocument::fromJson("[" + fill(expected, vars).toUtf8() + "]").array().at(0)));
        return;
    }
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST201"));
    // The mark "hint: " is six characters long, and the rest is compared with the answer's hint
    // word for word.
    if (expected.startsWith(QLatin1String("hint: "))) {
        QCOMPARE(r.json()[QLatin1String("hint")].toString(), expected.mid(6));
        return;
    }
    QStringList offered;
    for (const QJsonValue& d : r.json()[QLatin1String("details")].toArray())
        offered.append(d[QLatin1String("cardinality")].toString() + QStringLiteral(": ") +
                       d[QLatin1String("relationship")].toString());
    // Both lists are sorted because the order of the offers is not part of the expectation. Their
    // number is: a missing, extra or repeated offer still fails.
    QStringList wanted = expected.split(QLatin1Char('|'));
    offered.sort();
    wanted.sort();
    QCOMPARE(offered, wanted);
}

void RestConventionsTest::columnPrivileges_data() {
    // As anon, who may read every column of rp_notes but its secret.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the body as JSON, or "@CODE" for an error
    // This body writes the secret, and the first case accepts it: what anon lacks is reading the
    // column, so a write fails only if its answer would show it.
    const QString row =
        QStringLiteral(R"({"tag":"{tag}","body":"x","secret":"s","folder_id":{folder}})");
    const QString rows = QStringLiteral("return=representation");
    QTest::newRow("an insert answers the readable columns asked for")
        << QByteArray("POST") << "rp_notes?select=tag,body" << row << rows << 201
        << R"([{"tag":"{tag}","body":"x"}])";
    // The embed is joined through folder_id, which is not selected. Reading that one column is
    // allowed and must be enough, without touching the secret.
    QTest::newRow("an embed needs only its key column")
        << QByteArray("POST") << "rp_notes?select=body,rp_folders(name)" << row << rows << 201
        << R"([{"body":"x","rp_folders":{"name":"f"}}])";
    // Changes the note seeded with the body "n", and sorts by id although id is not in the answer.
    // The order may need a column the client did not ask for, as long as it is readable.
    QTest::newRow("an update, ordered by a column not shown")
        << QByteArray("PATCH") << "rp_notes?tag=eq.{tag}&select=body&order=id"
        << R"({"body":"y"})" << rows << 200 << R"([{"body":"y"}])";
    // The returned body is the "n" of the seeded note, as it was before the row went.
    QTest::newRow("a delete") << QByteArray("DELETE") << "rp_notes?tag=eq.{tag}&select=body"
                              << QString() << rows << 200 << R"([{"body":"n"}])";
    // The merge compares by key, so the key is read besides the selected body. No id is sent, so
    // the row is new and the status is 201.
    QTest::newRow("a merge, which needs the key too")
        << QByteArray("POST") << "rp_notes?select=body"
        << R"({"tag":"{tag}","body":"x","folder_id":{folder}})"
        << "return=representation, resolution=merge-duplicates" << 201 << R"([{"body":"x"}])";
    // Returns no rows, only the location built from the key. It succeeds with a secret in the body
    // because nothing but the key has to be read back.
    QTest::newRow("headers-only needs the key alone")
        << QByteArray("POST") << "rp_notes" << row << "return=headers-only" << 201 << QString();
    // 42501 is PostgreSQL's code for insufficient privilege. The case after it selects nothing
    // explicitly, which means all columns, the secret included, and fails alike.
    QTest::newRow("the unreadable column stays refused")
        << QByteArray("POST") << "rp_notes?select=body,secret" << row << rows << 401 << "@42501";
    QTest::newRow("so does the whole row")
        << QByteArray("POST") << "rp_notes" << row << rows << 401 << "@42501";
}

void RestConventionsTest::columnPrivileges() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, prefer);
    QFETCH(int, status);
    QFETCH(QString, expected);
    const QString tag =
        QStringLiteral("p") + QString::number(QRandomGenerator::global()->generate64(), 36);
    // The folder and the note are made with the service role, so the preparation does not depend
    // on the rights under test.
    const auto folder = call("POST", QStringLiteral("rp_folders?select=id"), R"({"name":"f"})",
                             {{"Prefer", "return=representation"}});
    const QHash<QString, QString> vars{
        {QStringLiteral("tag"), tag},
        {QStringLiteral("folder"),
         QString::number(folder.json().toArray().at(0)[QLatin1String("id")].toInteger())}};
    // The row the update and the delete work on. It has no secret, and its body "n" differs from
    // the "x" and "y" the cases write, so the answers can be told apart.
    call("POST", QStringLiteral("rp_notes"),
         fill(QStringLiteral(R"({"tag":"{tag}","body":"n","folder_id":{folder}})"), vars).toUtf8(),
         {});
    // The last argument drops the service token, so this request alone runs as anon.
    const auto r = call(method, fill(path, vars), fill(body, vars).toUtf8(),
                        {{"Prefer", prefer.toUtf8()}}, true);
    QVERIFY2(r.status == status, r.body.constData());
    compareBody(r, expected, vars);
    // The headers-only row is the one with nothing expected in the body, and for it the location
    // is what must prove that the key could be read.
    if (expected.isEmpty())
        QVERIFY(r.header("location").startsWith("/rp_notes?id=eq."));
}

QTEST_GUILESS_MAIN(RestConventionsTest)
