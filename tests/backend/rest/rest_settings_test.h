#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QObject>
#include <QString>

#include <memory>

// What a request's SQL reads back (request.method, request.path, request.headers,
// request.cookies, the claims and the search_path) and what it sets for the answer
// (response.status, response.headers); schemas named in any script.
class RestSettingsTest : public QObject {
    Q_OBJECT

private:
    QByteArray m_anon;
    QByteArray m_service;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    // `path` is "relation?readable query"; the headers are "Name: value|Name: value".
    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QByteArray& body, const QString& headers,
                                         bool asService = true);

private Q_SLOTS:
    void initTestCase();

    void requestSettings_data();
    void requestSettings();

    void responseSettings_data();
    void responseSettings();

    void searchPath_data();
    void searchPath();
};
