#include "tests/backend/rest/rest_settings_test.h"

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using halvio::test::RawHttp;

RawHttp::Response RestSettingsTest::call(const QByteArray& method, const QString& path,
                                         const QByteArray& body, const QString& headers,
                                         bool asService) {
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QByteArray target = "/rest/v1/" + QUrl::toPercentEncoding(q < 0 ? path : path.left(q), "/");
    if (q >= 0)
        target += '?' + RawHttp::encodeQuery(path.mid(q + 1));
    RawHttp::Headers list;
    for (const QString& h : headers.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        list.append({h.left(colon).trimmed().toUtf8(), h.mid(colon + 1).trimmed().toUtf8()});
    }
    list.append({"apikey", m_anon});
    if (asService)
        list.append({"Authorization", "Bearer " + m_service});
    if (!body.isEmpty())
        list.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return m_http->request(method, target, list, body);
}

void RestSettingsTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    m_http = std::make_unique<RawHttp>(url.host(), quint16(url.port()));
}

void RestSettingsTest::requestSettings_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<bool>("asService");
    QTest::addColumn<QString>("expected"); // keys of rs_request()'s answer that must match

    QTest::newRow("POST with a header and cookies")
        << QByteArray("POST") << "X-Trace: abc-1|Cookie: a=1; flavour=mint; b=2" << true
        << R"({"method":"POST","path":"/rpc/rs_request","trace":"abc-1","flavour":"mint",)"
           R"("role":"service_role","search_path":"\"public\""})";
    QTest::newRow("GET as the anonymous key")
        << QByteArray("GET") << "X-Trace: t2" << false
        << R"({"method":"GET","path":"/rpc/rs_request","trace":"t2","flavour":null,"role":"anon"})";
    // The rows share one connection: a request like the one before, then one header changed.
    QTest::newRow("the same headers again")
        << QByteArray("GET") << "X-Trace: t2" << false
        << R"({"method":"GET","path":"/rpc/rs_request","trace":"t2","flavour":null,"role":"anon"})";
    QTest::newRow("one header changed")
        << QByteArray("GET") << "X-Trace: t3|Cookie: flavour=lime" << false
        << R"({"method":"GET","path":"/rpc/rs_request","trace":"t3","flavour":"lime","role":"anon"})";
}

void RestSettingsTest::requestSettings() {
    QFETCH(QByteArray, method);
    QFETCH(QString, headers);
    QFETCH(bool, asService);
    QFETCH(QString, expected);
    const auto r = call(method, QStringLiteral("rpc/rs_request"),
                        method == "POST" ? QByteArray("{}") : QByteArray(), headers, asService);
    QVERIFY2(r.status == 200, r.body.constData());
    const QJsonObject got = r.json().toObject();
    const QJsonObject want = QJsonDocument::fromJson(expected.toUtf8()).object();
    QVERIFY(!want.isEmpty());
    for (auto it = want.begin(); it != want.end(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") +
                            QString::fromUtf8(QJsonDocument(got).toJson(QJsonDocument::Compact))));
}

void RestSettingsTest::responseSettings_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("args"); // rs_respond's arguments as a JSON object
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("header"); // "Name: value" expected on the answer, or an error code

    QTest::newRow("a status of the function's choosing")
        << QByteArray("POST") << R"({"p_status":"202"})" << 202 << QString();
    QTest::newRow("headers of the function's choosing")
        << QByteArray("POST")
        << R"({"p_headers":"[{\"X-Made-By\":\"rs\"},{\"Cache-Control\":\"no-store\"}]"})" << 200
        << "Cache-Control: no-store";
    QTest::newRow("both, on GET") << QByteArray("GET")
                                  << R"({"p_status":"418","p_headers":"[{\"X-Made-By\":\"rs\"}]"})"
                                  << 418 << "X-Made-By: rs";
    QTest::newRow("a status that is no status")
        << QByteArray("POST") << R"({"p_status":"abc"})" << 500 << "PGRST112";
    QTest::newRow("a status out of range")
        << QByteArray("POST") << R"({"p_status":"42"})" << 500 << "PGRST112";
    QTest::newRow("headers that are no array of one-name objects")
        << QByteArray("POST") << R"({"p_headers":"{\"X-Made-By\":\"rs\"}"})" << 500 << "PGRST111";
    QTest::newRow("a header value that is no text")
        << QByteArray("POST") << R"({"p_headers":"[{\"X-Count\":3}]"})" << 500 << "PGRST111";
}

void RestSettingsTest::responseSettings() {
    QFETCH(QByteArray, method);
    QFETCH(QString, args);
    QFETCH(int, status);
    QFETCH(QString, header);
    QString path = QStringLiteral("rpc/rs_respond");
    QByteArray body = args.toUtf8();
    if (method == "GET") {
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        QStringList query;
        for (auto it = o.begin(); it != o.end(); ++it)
            query.append(it.key() + QLatin1Char('=') + it.value().toString());
        path += QLatin1Char('?') + query.join(QLatin1Char('&'));
        body.clear();
    }
    const auto r = call(method, path, body, {});
    QVERIFY2(r.status == status, r.body.constData());
    if (status >= 500) {
        QCOMPARE(r.json()[QLatin1String("code")].toString(), header);
        return;
    }
    QCOMPARE(r.json()[QLatin1String("done")].toBool(), true);
    if (!header.isEmpty()) {
        const qsizetype colon = header.indexOf(QLatin1Char(':'));
        QCOMPARE(r.header(header.left(colon).toLower().toUtf8()),
                 header.mid(colon + 1).trimmed().toUtf8());
    }
}

void RestSettingsTest::searchPath_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("profile"); // the schema asked for
    QTest::addColumn<QString>("expected");

    QTest::newRow("a name in the request's schema comes first")
        << QByteArray("POST") << "rpc/rs_label"
        << "rf_second"
        << R"("second")";
    QTest::newRow("the same function name in public") << QByteArray("POST") << "rpc/rs_label"
                                                      << "public"
                                                      << R"("public")";
    QTest::newRow("a name found through the extra search path")
        << QByteArray("POST") << "rpc/rs_extra_label"
        << "rf_second"
        << R"("extra")";
    QTest::newRow("a schema named in Arabic")
        << QByteArray("GET") << QStringLiteral("عناصر?select=اسم&id=eq.1")
        << QStringLiteral("رف_ثالث") << QStringLiteral(R"([{"اسم":"واحد"}])");
}

void RestSettingsTest::searchPath() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, profile);
    QFETCH(QString, expected);
    const QString header = (method == "GET" ? QStringLiteral("Accept-Profile: ")
                                            : QStringLiteral("Content-Profile: ")) +
                           profile;
    const auto r = call(method, path, method == "POST" ? QByteArray("{}") : QByteArray(), header);
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(QJsonDocument(QJsonArray{r.json()}).toJson(QJsonDocument::Compact),
             QByteArray("[" + expected.toUtf8() + "]"));
}

QTEST_GUILESS_MAIN(RestSettingsTest)
