#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QObject>
#include <QString>

#include <memory>

// REST answers that would otherwise change data or results without an error: the single-row
// and max-affected guards on writes and functions, missing=default, key checks of bulk bodies,
// self-referencing embeds, function arguments against filters and the paging of functions that
// return sets. Rows are written under a tag of each test's own.
class RestDialectTest : public QObject {
    Q_OBJECT

private:
    QByteArray m_anon;
    QByteArray m_service;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    // As the service role; `path` is "relation?readable query".
    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QByteArray& body = {},
                                         halvio::test::RawHttp::Headers headers = {});
    // Inserts `names` under `tag` and returns their ids in order.
    QList<qint64> seedItems(const QString& tag, const QStringList& names);
    static QString newTag();
    // "name:qty …" of the tag's rd_items rows, by name.
    QString namesAndQty(const QString& tag);

private Q_SLOTS:
    void initTestCase();

    void singleRowGuardOnWrites_data();
    void singleRowGuardOnWrites();

    void missingDefault_data();
    void missingDefault();

    void selfReference_data();
    void selfReference();

    void rpcSets_data();
    void rpcSets();

    void putUpsert_data();
    void putUpsert();

    void rpcGuards_data();
    void rpcGuards();

    void rpcArguments_data();
    void rpcArguments();

    void rpcDomainRows();

    void patchDefaults_data();
    void patchDefaults();

    void resultShapes_data();
    void resultShapes();

    void keyOnlyUpsert();
};
