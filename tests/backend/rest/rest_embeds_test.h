#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

// Which relation an embed reaches: a key column or constraint as the target while views show
// the key it references, views that show one key twice, and the blocked users' profiles. Rows
// live under each test's own tag.
class RestEmbedsTest : public QObject {
    Q_OBJECT

private:
    QByteArray m_anon;
    QByteArray m_service;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QByteArray& body = {});
    // Clients c1, c2 with projects p1, p2 and a site with a visit, under a new tag; the
    // placeholders of their ids.
    QHash<QString, QString> seed();

private Q_SLOTS:
    void initTestCase();

    void targets_data();
    void targets();
};
