/*
 * Checks the query string that match() produces by building a request and comparing everything
 * after the question mark; nothing is sent. Each data row sets a list of pairs against the exact
 * text expected, so a change in order, skipping or number format fails that row.
 */
#include "filter_builder_test.h"

#include "platform/supabase/postgrest_filter_builder.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QTest>

using namespace Qt::StringLiterals;

namespace halvio::supabase::test {

using MatchPairs = QList<QPair<QString, QJsonValue>>;

void FilterBuilderTest::matchKeepsCallerOrder_data() {
    // A QJsonObject could not carry these rows: it sorts its keys and keeps one value per key.
    QTest::addColumn<MatchPairs>("pairs");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("reverse alphabetical") << MatchPairs{{u"zeta"_s, u"u2"_s}, {u"alpha"_s, u"u1"_s}}
                                          << QByteArray("select=*&zeta=eq.u2&alpha=eq.u1");
    QTest::newRow("undefined skipped, other types as written")
        << MatchPairs{{u"b"_s, 4.5},
                      {u"skip"_s, QJsonValue(QJsonValue::Undefined)},
                      {u"a"_s, true},
                      {u"c"_s, QJsonValue(QJsonValue::Null)}}
        << QByteArray("select=*&b=eq.4.5&a=eq.true&c=eq.null");
    QTest::newRow("same key twice")
        << MatchPairs{{u"k"_s, 2}, {u"k"_s, 1}} << QByteArray("select=*&k=eq.2&k=eq.1");
}

void FilterBuilderTest::matchKeepsCallerOrder() {
    QFETCH(MatchPairs, pairs);
    QFETCH(QByteArray, query);
    PostgrestFilterBuilder q({}, u"http://127.0.0.1:1/rest/v1"_s, u"follows"_s, u"public"_s, "GET");
    q.select().match(pairs);
    const QByteArray url = q.buildRequest().url;
    // Without a '?' indexOf() gives -1, so the whole URL is compared and the check fails with it
    // in the message.
    QCOMPARE(url.mid(url.indexOf('?') + 1), query);
}

} // namespace halvio::supabase::test
