#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

// The REST dialect's paging, counts, embeds, column forms, calling conventions and schemas,
// each a table of requests against rows of its own tag: people a, b, c; groups g1 (owned by
// c, members a and b) and g2 (member a); notes n1, n2 of a and n3 of b; in schema rf_second a
// thing with one part, linked from the default schema ("link") and a label "la" of a there;
// swatches red (a), green (b) and none, whose colour domain reads and writes "#rrggbb".
class RestFeaturesTest : public QObject {
    Q_OBJECT

private:
    QByteArray m_anon;
    QByteArray m_service;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    // As the service role; `path` is "relation?readable query".
    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QByteArray& body = {},
                                         halvio::test::RawHttp::Headers headers = {});
    // Writes the rows above under a new tag; {tag} and {id:name} expand to them.
    QHash<QString, QString> seed();
    static void addCaseColumns();
    // Sends the row's request and checks status, body (or error code) and Content-Range.
    void runCase();

private Q_SLOTS:
    void initTestCase();

    void ranges_data();
    void ranges() { runCase(); }

    void counts_data();
    void counts() { runCase(); }

    void embeds_data();
    void embeds() { runCase(); }

    void columnForms_data();
    void columnForms() { runCase(); }

    void callingConventions_data();
    void callingConventions() { runCase(); }

    void profiles_data();
    void profiles() { runCase(); }

    void crossSchemaEmbeds_data();
    void crossSchemaEmbeds() { runCase(); }

    void representations_data();
    void representations() { runCase(); }

    // Accept: text/csv on reads: the body as CSV text.
    void csvAnswers_data();
    void csvAnswers();

    void errors_data();
    void errors() { runCase(); }
    // The body and headers a function chose, and the text kept back on internal failures.
    void raisedAnswer();
};
