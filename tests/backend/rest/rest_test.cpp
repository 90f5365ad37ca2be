#include "tests/backend/rest/rest_test.h"

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using halvio::test::RawHttp;

namespace {

QByteArray b64(const QByteArray& d) {
    return d.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QByteArray RestTest::token(const QString& sub, qint64 expiresIn, const QByteArray& secret) const {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{{QStringLiteral("sub"), sub},
                             {QStringLiteral("role"), QStringLiteral("authenticated")},
                             {QStringLiteral("aud"), QStringLiteral("authenticated")},
                             {QStringLiteral("iat"), double(now)},
                             {QStringLiteral("exp"), double(now + expiresIn)}};
    const QByteArray input = b64(R"({"alg":"HS256","typ":"JWT"})") + '.' +
                             b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' +
           b64(QMessageAuthenticationCode::hash(input, secret.isEmpty() ? m_secret : secret,
                                                QCryptographicHash::Sha256));
}

QString RestTest::expand(QString s) const {
    for (auto it = m_vars.begin(); it != m_vars.end(); ++it)
        s.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return s;
}

RawHttp::Response RestTest::call(const QByteArray& method, const QString& path, const QString& as,
                                 const QByteArray& body, RawHttp::Headers headers) {
    const QString p = expand(path);
    const qsizetype q = p.indexOf(QLatin1Char('?'));
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? p : p.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(p.mid(q + 1));
    headers.append({"apikey", m_anon});
    if (as == QLatin1String("service"))
        headers.append({"Authorization", "Bearer " + m_service});
    else if (as != QLatin1String("anon"))
        headers.append({"Authorization", "Bearer " + token(as)});
    if (!body.isEmpty())
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, headers, expand(QString::fromUtf8(body)).toUtf8());
}

QJsonValue RestTest::rows(const QString& path) {
    return call("GET", path, QStringLiteral("service")).json();
}

// Rows one per line, sorted, with the generated id and creation time taken out.
static QByteArray withoutIdsAndTimes(const QByteArray& snapshot) {
    static const QRegularExpression volatileFields(
        QStringLiteral(R"re("id":\d+,?|"created_at":"[^"]*",?)re"));
    QStringList lines = QString::fromUtf8(snapshot).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line.remove(volatileFields);
        line.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        line = line.trimmed();
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QByteArray RestTest::snapshot() {
    QByteArray s;
    for (const QString& t :
         {QStringLiteral("rt_profiles?id=neq.{C}&order=id"),
          QStringLiteral("rt_posts?user_id=neq.{C}&order=id"),
          QStringLiteral("rt_comments?or=(user_id.is.null,user_id.neq.{C})&order=id"),
          QStringLiteral("rt_cities?order=id")})
        s += call("GET", t, QStringLiteral("service")).body + '\n';
    return s;
}

void RestTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_host = url.host();
    m_port = quint16(url.port());
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    QFile f(qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") + QStringLiteral("/backend.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString dataDir =
        QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("data_dir")).toString();
    QFile s(dataDir + QStringLiteral("/settings.json"));
    QVERIFY2(s.open(QIODevice::ReadOnly), "the fixture's settings are readable by its tests");
    m_secret = QJsonDocument::fromJson(s.readAll())
                   .object()
                   .value(QLatin1String("jwt_secret"))
                   .toString()
                   .toUtf8();
    QVERIFY(!m_secret.isEmpty());
    m_http = std::make_unique<RawHttp>(m_host, m_port);

    m_tag = QString::number(QRandomGenerator::global()->generate(), 36);
    m_a = uuid();
    m_b = uuid();
    m_c = uuid();
    m_vars = {{QStringLiteral("A"), m_a},
              {QStringLiteral("B"), m_b},
              {QStringLiteral("C"), m_c},
              {QStringLiteral("tag"), m_tag}};

    const RawHttp::Headers rep{{"Prefer", "return=representation, missing=default"}};
    auto cities = call("POST", QStringLiteral("rt_cities?select=id"), QStringLiteral("service"),
                       R"([{"name":"Riyadh {tag}"},{"name":"Jeddah {tag}"}])", rep);
    QCOMPARE(cities.status, 201);
    m_vars.insert(QStringLiteral("city1"),
                  QString::number(cities.json()[0][QLatin1String("id")].toInteger()));
    m_vars.insert(QStringLiteral("city2"),
                  QString::number(cities.json()[1][QLatin1String("id")].toInteger()));
    QCOMPARE(
        call(
            "POST", QStringLiteral("rt_profiles"), QStringLiteral("service"),
            R"([{"id":"{A}","username":"a_{tag}","settings":{"ui":{"theme":"dark"},"langs":["ar","en"]},"age":30,"city_id":{city1}},
                      {"id":"{B}","username":"b_{tag}","settings":{},"age":null,"city_id":{city2}}])",
            rep)
            .status,
        201);
    auto posts = call(
        "POST",
        QStringLiteral(
            "rt_posts?select=id,title&columns=user_id,title,status,likes,tags,is_private,"
            "editor_id"),
        QStringLiteral("service"),
        R"([{"user_id":"{A}","title":"مرحبا","status":"published","likes":5,"tags":["news","sport"]},
                          {"user_id":"{A}","title":"secret","status":"draft","likes":0,"is_private":true},
                          {"user_id":"{A}","title":"draft one","status":"draft","likes":2},
                          {"user_id":"{B}","title":"hello","status":"published","likes":20,"tags":["x"],"editor_id":"{A}"}])",
        rep);
    QVERIFY2(posts.status == 201, posts.body.constData());
    for (const QJsonValue& p : posts.json().toArray())
        m_vars.insert(QStringLiteral("post:") + p[QLatin1String("title")].toString(),
                      QString::number(p[QLatin1String("id")].toInteger()));
    m_vars.insert(QStringLiteral("p1"), m_vars.value(QStringLiteral("post:مرحبا")));
    m_vars.insert(QStringLiteral("p2"), m_vars.value(QStringLiteral("post:secret")));
    m_vars.insert(QStringLiteral("p4"), m_vars.value(QStringLiteral("post:hello")));
    QCOMPARE(call("POST", QStringLiteral("rt_comments"), QStringLiteral("service"),
                  R"([{"post_id":{p1},"user_id":"{B}","body":"nice","kind":"text"},
                      {"post_id":{p1},"user_id":"{A}","body":"thanks","kind":"image"},
                      {"post_id":{p4},"user_id":"{A}","body":"hey","kind":"text"}])")
                 .status,
             201);
}

void RestTest::grammar_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // JSON of the body, or the error code

    const QByteArray json;
    const QByteArray object = "application/vnd.pgrst.object+json";
    QTest::newRow("filter, order")
        << "rt_posts?select=title&user_id=in.({A},{B})&order=likes.desc" << json << 200
        << R"([{"title":"hello"},{"title":"مرحبا"},{"title":"draft one"}])";
    QTest::newRow("alias and fk hint, many-to-one")
        << "rt_posts?select=title,author:rt_profiles!rt_posts_user_id_fkey(username)&user_id="
           "eq.{B}"
        << json << 200 << R"([{"title":"hello","author":{"username":"b_{tag}"}}])";
    QTest::newRow("hint by column")
        << "rt_posts?select=title,ed:rt_profiles!editor_id(username)&user_id=eq.{B}" << json << 200
        << R"([{"title":"hello","ed":{"username":"a_{tag}"}}])";
    QTest::newRow("two foreign keys need a hint")
        << "rt_posts?select=title,rt_profiles(username)" << json << 300 << "PGRST201";
    QTest::newRow("no relationship")
        << "rt_posts?select=title,rt_cities(name)" << json << 400 << "PGRST200";
    QTest::newRow("one-to-many with embedded order and limit")
        << "rt_posts?select=title,rt_comments(body)&rt_comments.order=body.desc&rt_comments."
           "limit=1&id=eq.{p1}"
        << json << 200 << R"([{"title":"مرحبا","rt_comments":[{"body":"thanks"}]}])";
    QTest::newRow("embedded filter keeps parents")
        << "rt_posts?select=title,rt_comments(body)&rt_comments.kind=eq.image&user_id=in.({A},{"
           "B})&order=title"
        << json << 200
        << R"([{"title":"draft one","rt_comments":[]},{"title":"hello","rt_comments":[]},{"title":"مرحبا","rt_comments":[{"body":"thanks"}]}])";
    QTest::newRow("inner embed filters parents")
        << "rt_posts?select=title,rt_comments!inner(body)&rt_comments.kind=eq.image&user_id=in."
           "({A},{B})"
        << json << 200 << R"([{"title":"مرحبا","rt_comments":[{"body":"thanks"}]}])";
    QTest::newRow("embedded or tree")
        << "rt_posts?select=title,rt_comments(body)&rt_comments.or=(kind.eq.image,body.eq.hey)&"
           "user_id=in.({A},{B})&order=title&limit=2&offset=1"
        << json << 200
        << R"([{"title":"hello","rt_comments":[{"body":"hey"}]},{"title":"مرحبا","rt_comments":[{"body":"thanks"}]}])";
    QTest::newRow("json paths, cast, spread, count")
        << "rt_profiles?select=theme:settings->ui->>theme,settings->langs,age::text,...rt_"
           "cities(city_name:name),rt_posts!rt_posts_user_id_fkey(count)&id=eq.{A}"
        << json << 200
        << R"([{"theme":"dark","langs":["ar","en"],"age":"30","city_name":"Riyadh {tag}","rt_posts":[{"count":2}]}])";
    QTest::newRow("filter on a json path")
        << "rt_profiles?select=username&settings->ui->>theme=eq.dark&id=in.({A},{B})" << json << 200
        << R"([{"username":"a_{tag}"}])";
    QTest::newRow("or with nested and")
        << "rt_posts?select=title&user_id=in.({A},{B})&or=(status.eq.published,and(likes.gt.1,"
           "status.eq.draft))&order=title"
        << json << 200 << R"([{"title":"draft one"},{"title":"hello"},{"title":"مرحبا"}])";
    QTest::newRow("not.or")
        << "rt_posts?select=title&user_id=in.({A},{B})&not.or=(likes.gt.10,likes.lt.3)" << json
        << 200 << R"([{"title":"مرحبا"}])";
    QTest::newRow("not with ilike and * wildcard")
        << "rt_posts?select=title&user_id=in.({A},{B})&title=not.ilike.*O*" << json << 200
        << R"([{"title":"مرحبا"}])";
    QTest::newRow("like(any)")
        << "rt_posts?select=title&user_id=in.({A},{B})&title=like(any).{h*,dr*}&order=title" << json
        << 200 << R"([{"title":"draft one"},{"title":"hello"}])";
    QTest::newRow("in with quoted values")
        << R"(rt_posts?select=title&user_id=in.({A},{B})&title=in.("draft one","a,b",hello)&order=title)"
        << json << 200 << R"([{"title":"draft one"},{"title":"hello"}])";
    QTest::newRow("not.in")
        << "rt_posts?select=title&user_id=in.({A},{B})&title=not.in.(hello,مرحبا)" << json << 200
        << R"([{"title":"draft one"}])";
    QTest::newRow("array contains and overlaps")
        << "rt_posts?select=title&user_id=in.({A},{B})&tags=cs.{news}&tags=ov.{x,sport}" << json
        << 200 << R"([{"title":"مرحبا"}])";
    QTest::newRow("jsonb contains")
        << R"(rt_profiles?select=username&id=in.({A},{B})&settings=cs.{"langs":["ar"]})" << json
        << 200 << R"([{"username":"a_{tag}"}])";
    QTest::newRow("is null and not.is.null")
        << "rt_posts?select=title&user_id=in.({A},{B})&editor_id=not.is.null&body=is.null" << json
        << 200 << R"([{"title":"hello"}])";
    QTest::newRow("regex match") << "rt_posts?select=title&user_id=in.({A},{B})&title=match.^h.l"
                                 << json << 200 << R"([{"title":"hello"}])";
    QTest::newRow("full text search")
        << "rt_posts?select=title&user_id=in.({A},{B})&title=plfts(english).hello" << json << 200
        << R"([{"title":"hello"}])";
    QTest::newRow("isdistinct") << "rt_profiles?select=username&id=in.({A},{B})&age=isdistinct.30"
                                << json << 200 << R"([{"username":"b_{tag}"}])";
    QTest::newRow("nulls last")
        << "rt_profiles?select=username&id=in.({A},{B})&order=age.desc.nullslast" << json << 200
        << R"([{"username":"a_{tag}"},{"username":"b_{tag}"}])";
    QTest::newRow("nulls first")
        << "rt_profiles?select=username&id=in.({A},{B})&order=age.asc.nullsfirst" << json << 200
        << R"([{"username":"b_{tag}"},{"username":"a_{tag}"}])";
    QTest::newRow("order by a to-one embed")
        << "rt_posts?select=title,author:rt_profiles!rt_posts_user_id_fkey(username)&user_id="
           "in.({A},{B})&order=author(username).desc,title.asc&limit=2"
        << json << 200
        << R"([{"title":"hello","author":{"username":"b_{tag}"}},{"title":"draft one","author":{"username":"a_{tag}"}}])";
    QTest::newRow("parents whose embed exists")
        << "rt_posts?select=title,editor:rt_profiles!rt_posts_editor_id_fkey(username)&editor="
           "not.is.null&user_id=in.({A},{B})"
        << json << 200 << R"([{"title":"hello","editor":{"username":"a_{tag}"}}])";
    QTest::newRow("aggregate with grouping")
        << "rt_posts?select=status,count()&user_id=in.({A},{B})&order=status" << json << 200
        << R"([{"status":"draft","count":1},{"status":"published","count":2}])";
    QTest::newRow("single row as object")
        << "rt_posts?select=title&id=eq.{p4}" << object << 200 << R"({"title":"hello"})";
    QTest::newRow("single of none")
        << "rt_posts?select=title&id=eq.{p2}" << object << 406 << "PGRST116";
    QTest::newRow("single of many")
        << "rt_posts?select=title&user_id=in.({A},{B})" << object << 406 << "PGRST116";
    QTest::newRow("unknown operator") << "rt_posts?title=foo.bar" << json << 400 << "PGRST100";
    QTest::newRow("unbalanced or") << "rt_posts?or=(title.eq.a" << json << 400 << "PGRST100";
    QTest::newRow("unknown column") << "rt_posts?select=nope" << json << 400 << "42703";
    QTest::newRow("unknown filter column") << "rt_posts?nope=eq.1" << json << 400 << "42703";
    QTest::newRow("unknown table") << "rt_nope" << json << 404 << "PGRST205";
    QTest::newRow("bad uuid") << "rt_posts?user_id=eq.not-a-uuid" << json << 400 << "22P02";
    QTest::newRow("bad limit") << "rt_posts?limit=x" << json << 400 << "PGRST100";
    QTest::newRow("negative limit") << "rt_posts?limit=-1" << json << 416 << "PGRST103";
    QTest::newRow("cast to an unknown type")
        << "rt_posts?select=title::regclass" << json << 400 << "PGRST100";
    QTest::newRow("rpc scalar by POST") << "rpc/rt_add|{\"a\":2,\"b\":3}" << json << 200 << "5";
    QTest::newRow("rpc scalar by GET, default argument") << "rpc/rt_add?a=4" << json << 200 << "5";
    QTest::newRow("rpc set filtered like a table")
        << "rpc/rt_posts_by?select=title&order=title.desc&limit=1|{\"p_user\":\"{A}\"}" << json
        << 200 << R"([{"title":"مرحبا"}])";
    QTest::newRow("rpc by GET with filters")
        << "rpc/rt_posts_by?p_user={B}&select=title&likes=gt.10" << json << 200
        << R"([{"title":"hello"}])";
    QTest::newRow("rpc with a single json argument")
        << "rpc/rt_echo|{\"payload\":{\"a\":[1,2]}}" << json << 200 << R"({"a":[1,2]})";
    QTest::newRow("rpc raise") << "rpc/rt_fail|{\"msg\":\"boom\"}" << json << 400 << "P0001";
    QTest::newRow("rpc unknown") << "rpc/rt_nope|{}" << json << 404 << "PGRST202";
    QTest::newRow("rpc unknown argument")
        << "rpc/rt_add|{\"a\":1,\"z\":2}" << json << 404 << "PGRST202";
    QTest::newRow("rpc ambiguous overload")
        << "rpc/rt_overload|{\"x\":1}" << json << 300 << "PGRST203";
    QTest::newRow("rpc writing by GET is refused")
        << "rpc/rt_touch?p_id={p1}" << json << 405 << "25006";
}

void RestTest::grammar() {
    QFETCH(QString, path);
    QFETCH(QByteArray, accept);
    QFETCH(int, status);
    QFETCH(QString, expected);
    RawHttp::Headers headers;
    if (!accept.isEmpty())
        headers.append({"Accept", accept});
    QByteArray method = "GET";
    QByteArray body;
    if (const qsizetype bar = path.indexOf(QLatin1Char('|')); bar >= 0) {
        method = "POST";
        body = path.mid(bar + 1).toUtf8();
        path = path.left(bar);
    }
    const auto r = call(method, path, QStringLiteral("anon"), body, headers);
    QVERIFY2(r.status == status, r.body.constData());
    const QString want = expand(expected);
    if (status >= 300)
        QCOMPARE(r.json()[QLatin1String("code")].toString(), want);
    else
        QCOMPARE(r.json(), QJsonDocument::fromJson("[" + want.toUtf8() + "]").array().at(0));

    // The same request with its target as written, where nothing in it needs encoding: read
    // without a URL parser, it must mean what the encoded one meant.
    const QByteArray written = "/rest/v1/" + expand(path).toUtf8();
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9\-._~!$&'()*+,;=:@/?]*$)"));
    if (plain.match(QString::fromLatin1(written)).hasMatch()) {
        headers.append({"apikey", m_anon});
        if (!body.isEmpty())
            headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        const auto raw =
            m_http->request(method, written, headers, expand(QString::fromUtf8(body)).toUtf8());
        QCOMPARE(raw.status, r.status);
        QCOMPARE(raw.body, r.body);
        QCOMPARE(raw.header("content-location"), r.header("content-location"));
    }
}

void RestTest::pagingAndCounts() {
    const RawHttp::Headers exact{{"Prefer", "count=exact"}};
    auto r = call(
        "GET",
        QStringLiteral("rt_posts?select=title&user_id=in.({A},{B})&order=title&limit=1&offset=1"),
        QStringLiteral("anon"), {}, exact);
    QCOMPARE(r.status, 206);
    QCOMPARE(r.header("content-range"), QByteArray("1-1/3"));
    QCOMPARE(r.json(), QJsonDocument::fromJson(R"([{"title":"hello"}])").array());

    r = call("GET", QStringLiteral("rt_posts?select=title&user_id=in.({A},{B})&order=title"),
             QStringLiteral("anon"), {}, {{"Range", "0-1"}});
    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("content-range"), QByteArray("0-1/*"));
    QCOMPARE(r.json().toArray().size(), 2);

    r = call("GET", QStringLiteral("rt_posts?user_id=in.({A},{B})&offset=10"),
             QStringLiteral("anon"), {}, exact);
    QCOMPARE(r.status, 416);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST103"));

    r = call("HEAD", QStringLiteral("rt_posts?user_id=in.({A},{B})"), QStringLiteral("anon"), {},
             exact);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("content-range"), QByteArray("0-2/3"));
    QVERIFY(r.body.isEmpty());

    // The private post counts only for its owner.
    r = call("HEAD", QStringLiteral("rt_posts?user_id=eq.{A}"), m_a, {}, exact);
    QCOMPARE(r.header("content-range"), QByteArray("0-2/3"));
}

void RestTest::bodyWithoutCount_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QString>("as");
    const QString service = QStringLiteral("service");
    QTest::newRow("rows of json, arrays, nulls and Arabic")
        << "rt_profiles?id=in.({A},{B})&order=id" << QByteArray() << service;
    QTest::newRow("embeds both ways, ordered")
        << "rt_posts?select=title,likes,tags,author:rt_profiles!rt_posts_user_id_fkey(username),"
           "rt_comments(body,kind)&user_id=in.({A},{B})&order=likes.desc"
        << QByteArray() << service;
    QTest::newRow("one row") << "rt_posts?select=id,title&id=eq.{p4}" << QByteArray() << service;
    QTest::newRow("no rows") << "rt_posts?user_id=eq.{C}" << QByteArray() << service;
    QTest::newRow("a page") << "rt_posts?user_id=eq.{A}&order=id&offset=2&limit=5" << QByteArray()
                            << service;
    QTest::newRow("one object") << "rt_posts?select=title,tags&id=eq.{p1}"
                                << QByteArray("application/vnd.pgrst.object+json") << service;
    QTest::newRow("under the row policy")
        << "rt_posts?select=title&order=id" << QByteArray() << m_a;
}

// An uncounted read joins its rows' objects itself; a counted one has PostgreSQL aggregate them.
// Both bodies are the same bytes.
void RestTest::bodyWithoutCount() {
    QFETCH(QString, path);
    QFETCH(QByteArray, accept);
    QFETCH(QString, as);
    RawHttp::Headers plain;
    if (!accept.isEmpty())
        plain.append({QByteArray("Accept"), accept});
    RawHttp::Headers counted = plain;
    counted.append({QByteArray("Prefer"), QByteArray("count=exact")});
    const auto joined = call("GET", path, as, {}, plain);
    const auto aggregated = call("GET", path, as, {}, counted);
    QVERIFY2(joined.status < 300, joined.body.constData());
    QVERIFY2(aggregated.status < 300, aggregated.body.constData());
    QCOMPARE(joined.body, aggregated.body);
    const QByteArray range = aggregated.header("content-range");
    QCOMPARE(joined.header("content-range"), range.left(range.indexOf('/')) + "/*");
}

void RestTest::writes() {
    const RawHttp::Headers rep{{"Prefer", "return=representation"}};
    // Insert one row as its owner; defaults fill the rest; single object back.
    auto r = call(
        "POST", QStringLiteral("rt_posts?select=title,status,likes,user_id"), m_a,
        R"({"title":"w1 {tag}"})",
        {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    QVERIFY2(r.status == 201, r.body.constData());
    QCOMPARE(r.json()[QLatin1String("status")].toString(), QStringLiteral("draft"));
    QCOMPARE(r.json()[QLatin1String("user_id")].toString(), m_a);

    // Bulk insert with columns and missing=default: an absent key takes the column default.
    r = call(
        "POST",
        QStringLiteral(
            "rt_comments?columns=\"post_id\",\"body\",\"kind\",\"user_id\"&select=body,kind"),
        m_a,
        R"([{"post_id":{p1},"body":"b1","kind":"image","user_id":"{A}"},{"post_id":{p1},"body":"b2","user_id":"{A}"}])",
        {{"Prefer", "return=representation, missing=default, count=exact"}});
    QVERIFY2(r.status == 201, r.body.constData());
    QCOMPARE(r.json(), QJsonDocument::fromJson(
                           R"([{"body":"b1","kind":"image"},{"body":"b2","kind":"text"}])")
                           .array());
    // An insert answers no range, only the count.
    QCOMPARE(r.header("content-range"), QByteArray("*/2"));
    // Without missing=default an absent key is NULL, which the NOT NULL column refuses.
    r = call(
        "POST", QStringLiteral("rt_comments?columns=\"post_id\",\"body\",\"kind\",\"user_id\""),
        m_a,
        R"([{"post_id":{p1},"body":"b3","kind":"image","user_id":"{A}"},{"post_id":{p1},"body":"b4","user_id":"{A}"}])");
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("23502"));

    // Upsert: merge updates the existing row (200: nothing new), ignore leaves it.
    r = call("POST", QStringLiteral("rt_profiles?on_conflict=id&select=username,age"), m_a,
             R"({"id":"{A}","username":"a_{tag}","age":31})",
             {{"Prefer", "resolution=merge-duplicates, return=representation"}});
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(r.json()[0][QLatin1String("age")].toInt(), 31);
    r = call("POST", QStringLiteral("rt_profiles?select=age"), m_a,
             R"({"id":"{A}","username":"a_{tag}","age":99})",
             {{"Prefer", "resolution=ignore-duplicates, return=representation"}});
    QCOMPARE(r.status, 201);
    QCOMPARE(
        rows(QStringLiteral("rt_profiles?select=age&id=eq.{A}"))[0][QLatin1String("age")].toInt(),
        31);
    call("PATCH", QStringLiteral("rt_profiles?id=eq.{A}"), m_a, R"({"age":30})");

    // Update and delete report what they touched.
    r = call("PATCH", QStringLiteral("rt_posts?title=eq.w1 {tag}&select=likes"), m_a,
             R"({"likes":7})", rep);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json(), QJsonDocument::fromJson(R"([{"likes":7}])").array());
    r = call("PATCH", QStringLiteral("rt_posts?title=eq.w1 {tag}"), m_a, R"({"likes":8})");
    QCOMPARE(r.status, 204);

    // Constraint errors map to their statuses.
    r = call("PATCH", QStringLiteral("rt_posts?title=eq.w1 {tag}"), m_a, R"({"likes":-1})");
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("23514"));
    r = call("POST", QStringLiteral("rt_profiles"), QStringLiteral("service"),
             R"({"id":"{C}","username":"a_{tag}"})");
    QCOMPARE(r.status, 409);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("23505"));
    r = call("POST", QStringLiteral("rt_posts"), m_a, R"({"title":"x","nope":1})");
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST204"));
    r = call("POST", QStringLiteral("rt_posts"), m_a, "{not json");
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST102"));

    // max-affected with strict handling refuses and rolls back.
    r = call("DELETE", QStringLiteral("rt_comments?body=in.(b1,b2)&user_id=eq.{A}"), m_a, {},
             {{"Prefer", "count=exact, handling=strict, max-affected=1"}});
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("PGRST124"));
    QCOMPARE(rows(QStringLiteral("rt_comments?body=in.(b1,b2)&user_id=eq.{A}")).toArray().size(),
             2);
    // A single-object write that matches no row is refused and changes nothing.
    r = call(
        "PATCH", QStringLiteral("rt_posts?user_id=eq.{A}"), m_a, R"({"likes":1})",
        {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    QCOMPARE(r.status, 406);
    QCOMPARE(
        rows(QStringLiteral("rt_posts?select=likes&id=eq.{p1}"))[0][QLatin1String("likes")].toInt(),
        5);

    r = call("DELETE", QStringLiteral("rt_comments?body=in.(b1,b2)&user_id=eq.{A}"), m_a, {},
             {{"Prefer", "count=exact"}});
    QCOMPARE(r.status, 204);
    QCOMPARE(r.header("content-range"), QByteArray("*/2"));

    // A row the caller may write but not read: fine without a representation, refused with.
    r = call("POST", QStringLiteral("rt_reports"), m_c, R"({"reason":"spam"})");
    QVERIFY2(r.status == 201, r.body.constData());
    r = call("POST", QStringLiteral("rt_reports"), m_c, R"({"reason":"spam"})", rep);
    QCOMPARE(r.status, 403);

    // headers-only answers with the new row's address.
    r = call("POST", QStringLiteral("rt_posts"), m_a, R"({"title":"w2 {tag}"})",
             {{"Prefer", "return=headers-only"}});
    QCOMPARE(r.status, 201);
    QVERIFY2(r.header("location").startsWith("/rt_posts?id=eq."), r.header("location").constData());
    call("DELETE", QStringLiteral("rt_posts?title=in.(w1 {tag},w2 {tag})"), m_a);
    QCOMPARE(rows(QStringLiteral("rt_posts?title=in.(w1 {tag},w2 {tag})")).toArray().size(), 0);
}

void RestTest::rowLevelSecurity() {
    const QByteArray before = snapshot();
    // B neither reads A's private post ...
    QCOMPARE(call("GET", QStringLiteral("rt_posts?id=eq.{p2}"), m_b).json().toArray().size(), 0);
    QCOMPARE(call("GET", QStringLiteral("rt_posts?id=eq.{p2}"), m_a).json().toArray().size(), 1);
    // ... nor changes or deletes A's rows (nothing matches) ...
    auto r = call("PATCH", QStringLiteral("rt_posts?id=eq.{p1}"), m_b, R"({"title":"taken"})",
                  {{"Prefer", "count=exact"}});
    QCOMPARE(r.status, 204);
    QCOMPARE(r.header("content-range"), QByteArray("*/0"));
    r = call("DELETE", QStringLiteral("rt_posts?user_id=eq.{A}"), m_b, {},
             {{"Prefer", "count=exact"}});
    QCOMPARE(r.header("content-range"), QByteArray("*/0"));
    r = call("DELETE", QStringLiteral("rt_comments?post_id=eq.{p1}"), m_b, {},
             {{"Prefer", "count=exact"}});
    QCOMPARE(r.header("content-range"), QByteArray("*/1")); // only B's own comment
    call("POST", QStringLiteral("rt_comments"), QStringLiteral("service"),
         R"({"post_id":{p1},"user_id":"{B}","body":"nice","kind":"text"})");
    // ... nor writes rows in A's name, nor moves its own row to A.
    r = call("POST", QStringLiteral("rt_posts"), m_b, R"({"title":"forged","user_id":"{A}"})");
    QCOMPARE(r.status, 403);
    QCOMPARE(r.json()[QLatin1String("code")].toString(), QStringLiteral("42501"));
    r = call("PATCH", QStringLiteral("rt_posts?id=eq.{p4}"), m_b, R"({"user_id":"{A}"})");
    QCOMPARE(r.status, 403);
    // Anonymous callers write nothing.
    r = call("POST", QStringLiteral("rt_posts"), QStringLiteral("anon"),
             R"({"title":"anon","user_id":"{A}"})");
    QCOMPARE(r.status, 401);
    r = call("PATCH", QStringLiteral("rt_posts?user_id=eq.{A}"), QStringLiteral("anon"),
             R"({"title":"anon"})", {{"Prefer", "count=exact"}});
    QCOMPARE(r.header("content-range"), QByteArray("*/0"));
    r = call("DELETE", QStringLiteral("rt_profiles?id=eq.{A}"), QStringLiteral("anon"), {},
             {{"Prefer", "count=exact"}});
    QCOMPARE(r.header("content-range"), QByteArray("*/0"));
    QCOMPARE(rows(QStringLiteral("rt_posts?select=title&id=eq.{p1}"))[0][QLatin1String("title")]
                 .toString(),
             QStringLiteral("مرحبا"));
    // The re-inserted comment has a new id and time: compare the rows without them.
    QCOMPARE(withoutIdsAndTimes(snapshot()), withoutIdsAndTimes(before));
    // The function sees who calls.
    QCOMPARE(call("POST", QStringLiteral("rpc/rt_whoami"), m_b, "{}").json().toString(), m_b);
    QCOMPARE(call("POST", QStringLiteral("rpc/rt_whoami"), QStringLiteral("anon"), "{}")
                 .json()
                 .toString(),
             QStringLiteral("anon"));
}

void RestTest::keysAndTokens_data() {
    QTest::addColumn<QByteArray>("apikey");
    QTest::addColumn<QByteArray>("bearer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("no key") << QByteArray() << QByteArray() << 401 << QString();
    QTest::newRow("unknown key") << QByteArray("nonsense") << QByteArray() << 401 << QString();
    QTest::newRow("expired token")
        << QByteArray("anon") << QByteArray("expired") << 401 << "PGRST303";
    QTest::newRow("token signed with another secret")
        << QByteArray("anon") << QByteArray("forged") << 401 << "PGRST301";
    QTest::newRow("garbage token")
        << QByteArray("anon") << QByteArray("a.b.c") << 401 << "PGRST301";
    QTest::newRow("valid token") << QByteArray("anon") << QByteArray("valid") << 200 << QString();
}

void RestTest::keysAndTokens() {
    QFETCH(QByteArray, apikey);
    QFETCH(QByteArray, bearer);
    QFETCH(int, status);
    QFETCH(QString, code);
    RawHttp::Headers h;
    if (!apikey.isEmpty())
        h.append({"apikey", apikey == "anon" ? m_anon : apikey});
    if (bearer == "expired")
        h.append({"Authorization", "Bearer " + token(m_a, -10)});
    else if (bearer == "forged")
        h.append(
            {"Authorization", "Bearer " + token(m_a, 3600, "another secret of enough length!!")});
    else if (bearer == "valid")
        h.append({"Authorization", "Bearer " + token(m_a)});
    else if (!bearer.isEmpty())
        h.append({"Authorization", "Bearer " + bearer});
    const auto r = m_http->request("GET", "/rest/v1/rt_cities?select=id&limit=1", h);
    QVERIFY2(r.status == status, r.body.constData());
    if (!code.isEmpty())
        QCOMPARE(r.json()[QLatin1String("code")].toString(), code);
}

void RestTest::hostileInput() {
    const QByteArray before = snapshot();
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("hostile input seed %u", seed);
    const QStringList pieces = {
        QStringLiteral("'"),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral(";"),
        QStringLiteral("--"),
        QStringLiteral("/*"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral(","),
        QStringLiteral("."),
        QStringLiteral(":"),
        QStringLiteral("::"),
        QStringLiteral("!"),
        QStringLiteral("->"),
        QStringLiteral("->>"),
        QStringLiteral("*"),
        QStringLiteral("..."),
        QStringLiteral("not."),
        QStringLiteral("eq."),
        QStringLiteral("in.("),
        QStringLiteral("or=("),
        QStringLiteral("and("),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QStringLiteral("%00"),
        QStringLiteral("%"),
        QStringLiteral("%FF%FE"),
        QStringLiteral("+"),
        QStringLiteral("&"),
        QStringLiteral("="),
        QStringLiteral("select"),
        QStringLiteral("title"),
        QStringLiteral("user_id"),
        QStringLiteral("rt_comments"),
        QStringLiteral("rt_profiles"),
        QStringLiteral("drop table rt_posts"),
        QStringLiteral("'; delete from rt_posts; --"),
        QStringLiteral("\") or (\"1\"=\"1"),
        QStringLiteral("pg_sleep(5)"),
        QStringLiteral("$1"),
        QStringLiteral("ال"),
        QStringLiteral("\u202e"),
        QStringLiteral("9999999999999999999999"),
        QStringLiteral("-1"),
        QStringLiteral("null"),
        QStringLiteral("true"),
        QStringLiteral("order"),
        QStringLiteral("limit"),
        QStringLiteral("nullsfirst"),
        QStringLiteral("count()"),
        QStringLiteral("!inner"),
        QStringLiteral("fts(english)."),
        QStringLiteral("like(any)."),
    };
    const QStringList paths = {QStringLiteral("rt_posts"),
                               QStringLiteral("rt_comments"),
                               QStringLiteral("rt_profiles"),
                               QStringLiteral("rt_cities"),
                               QStringLiteral("rpc/rt_add"),
                               QStringLiteral("rpc/rt_posts_by"),
                               QStringLiteral("rpc/rt_fail"),
                               QStringLiteral("rpc/rt_touch"),
                               QStringLiteral("rt_%22posts"),
                               QStringLiteral("..%2F..%2Fetc"),
                               QStringLiteral("pg_catalog.pg_authid"),
                               QString()};
    const QList<QByteArray> methods = {"GET",   "GET",    "GET", "HEAD",   "POST",
                                       "PATCH", "DELETE", "PUT", "OPTIONS"};
    const QList<QByteArray> keys = {"select",
                                    "order",
                                    "limit",
                                    "offset",
                                    "or",
                                    "and",
                                    "not.or",
                                    "title",
                                    "user_id",
                                    "rt_comments.order",
                                    "rt_comments.title",
                                    "on_conflict",
                                    "columns",
                                    "id",
                                    "likes",
                                    "settings->>a"};

    const QList<QByteArray> templates = {
        "select=title,rt_comments(body)&title=eq.<J>",
        "select=title&or=(title.eq.<J>,likes.gt.3)",
        "select=<J>,rt_comments(body)&order=likes.desc",
        "select=title,author:rt_profiles!rt_posts_user_id_fkey(<J>)",
        "select=title&tags=cs.<J>",
        "select=title&title=in.(<J>,x)&order=<J>",
        "select=title&title=fts(<J>).cat",
        "select=title&likes=gte.<J>&limit=<J>",
        "select=title,rt_comments!inner(body)&rt_comments.body=like.<J>",
        "select=title&user_id=eq.<J>",
        "select=title&created_at=gt.<J>",
        "select=title->><J>&title=not.is.<J>",
    };
    constexpr int kTotal = 10000;
    constexpr int kThreads = 4;
    std::atomic<int> unanswered{0}, leaked{0}, serverErrors{0};
    QStringList samples;
    std::map<int, int> statuses;
    std::mutex samplesMutex;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            QRandomGenerator rng(seed + quint32(t));
            RawHttp http(m_host, m_port, 20000);
            auto junk = [&](int n) {
                QString s;
                for (int i = 0; i < n; ++i)
                    s += rng.bounded(4) == 0 ? QString(QChar(char16_t(0x20 + rng.bounded(0x5f))))
                                             : pieces.at(rng.bounded(pieces.size()));
                return s;
            };
            for (int i = t; i < kTotal; i += kThreads) {
                if (clock.elapsed() > 240000)
                    break; // bounded: the loop never outlives the test timeout
                const QByteArray method = methods.at(rng.bounded(methods.size()));
                QByteArray target = "/rest/v1/" + paths.at(rng.bounded(paths.size())).toUtf8();
                QByteArray query;
                if (rng.bounded(2) == 0) {
                    // A well-formed request with one hostile value, so the statements run.
                    target = "/rest/v1/rt_posts";
                    query = templates.at(rng.bounded(templates.size()));
                    query.replace("<J>", QUrl::toPercentEncoding(junk(1 + rng.bounded(4))));
                }
                for (int p = 0, n = rng.bounded(query.isEmpty() ? 5 : 2); p < n; ++p) {
                    const QByteArray key = rng.bounded(3) == 0 ? QUrl::toPercentEncoding(junk(2))
                                                               : keys.at(rng.bounded(keys.size()));
                    // Some values go raw (percent signs and all), most encoded.
                    const QString value = junk(1 + rng.bounded(8));
                    query +=
                        (query.isEmpty() ? "" : "&") + key + '=' +
                        (rng.bounded(5) == 0 ? value.toUtf8().replace(' ', '+').replace('#', "%23")
                                             : QUrl::toPercentEncoding(value));
                }
                if (rng.bounded(50) == 0)
                    query += "&select=" + QByteArray(300, '(');
                if (!query.isEmpty())
                    target += '?' + query;
                target.replace(' ', "%20").replace('\r', "").replace('\n', "");
                RawHttp::Headers h{{"apikey", m_anon}};
                switch (rng.bounded(6)) {
                case 0:
                    h.append({"Authorization", "Bearer " + token(m_c)});
                    break;
                case 1:
                    h.append({"Authorization", "Bearer " + junk(3).toUtf8().replace('\n', ' ')});
                    break;
                case 2:
                    h.append({"Authorization", "Bearer " + token(m_a, -5)});
                    break;
                default:
                    break;
                }
                if (rng.bounded(3) == 0)
                    h.append({"Prefer", QUrl::toPercentEncoding(junk(2), " =,-")});
                if (rng.bounded(4) == 0)
                    h.append({"Accept", rng.bounded(2)
                                            ? QByteArray("application/vnd.pgrst.object+json")
                                            : QUrl::toPercentEncoding(junk(1), "/+;=")});
                if (rng.bounded(8) == 0)
                    h.append({"Range", QUrl::toPercentEncoding(junk(1), "-")});
                if (rng.bounded(8) == 0)
                    h.append({"Accept-Profile",
                              rng.bounded(2) ? QByteArray("pg_catalog") : QByteArray("public")});
                QByteArray body;
                if (method != "GET" && method != "HEAD") {
                    switch (rng.bounded(5)) {
                    case 0:
                        body = QByteArray(2000, '[');
                        break;
                    case 1:
                        body = R"({"title":")" + junk(4).toUtf8().replace('"', "\\\"") +
                               R"(","user_id":")" + m_a.toUtf8() + "\"}";
                        break;
                    case 2:
                        body = R"([{"title":1},{"likes":"x"},{"nope":null}])";
                        break;
                    case 3:
                        body = junk(6).toUtf8();
                        break;
                    default:
                        body = R"({"a":2,"b":3})";
                        break;
                    }
                    h.append({QByteArray("Content-Type"), QByteArray("application/json")});
                }
                const auto r = http.request(method, target, h, body);
                {
                    std::lock_guard lock(samplesMutex);
                    ++statuses[r.status];
                }
                if (r.status == 0) {
                    ++unanswered;
                    continue;
                }
                if (r.status >= 500) {
                    ++serverErrors;
                    const QByteArray lower = r.body.toLower();
                    if (lower.contains("select ") || lower.contains(" from ") ||
                        lower.contains("insert ") || lower.contains("json_agg") ||
                        lower.contains("set_config"))
                        ++leaked;
                    std::lock_guard lock(samplesMutex);
                    if (samples.size() < 5)
                        samples.append(QString::number(r.status) + QLatin1Char(' ') +
                                       QString::fromUtf8(method) + QLatin1Char(' ') +
                                       QString::fromUtf8(target.left(200)) + QStringLiteral(" → ") +
                                       QString::fromUtf8(r.body.left(200)));
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    qInfo("hostile input: %d requests in %lld ms", kTotal, clock.elapsed());
    QStringList histogram;
    for (const auto& [status, n] : statuses)
        histogram.append(QString::number(status) + QLatin1Char(':') + QString::number(n));
    qInfo("statuses %s", qPrintable(histogram.join(QLatin1Char(' '))));
    for (const QString& s : samples)
        qInfo("%s", qPrintable(s));
    QCOMPARE(unanswered.load(), 0);
    QCOMPARE(leaked.load(), 0);
    QCOMPARE(serverErrors.load(), 0);
    QCOMPARE(m_http->request("GET", "/health").status, 200);
    QCOMPARE(snapshot(), before);
}

QTEST_GUILESS_MAIN(RestTest)
