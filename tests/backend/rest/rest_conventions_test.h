#pragma once

#include "tests/backend/rest/raw_http.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

// Write answers (ranges, statuses, headers), PUT and PATCH bodies, calling conventions of
// functions, the query grammar and which relation an embed reaches, each against rows of its
// own tag.
class RestConventionsTest : public QObject {
    Q_OBJECT

private:
    QByteArray m_anon;
    QByteArray m_service;
    std::unique_ptr<halvio::test::RawHttp> m_http;

    halvio::test::RawHttp::Response call(const QByteArray& method, const QString& path,
                                         const QByteArray& body,
                                         const halvio::test::RawHttp::Headers& headers,
                                         bool asAnon = false);
    // Rows a, b, c in rd_items and one rc_odd row under a new tag; placeholders to fill in.
    QHash<QString, QString> seed();
    // Clients c1, c2 with projects p1, p2 (a task t1 of p1) and a site with a visit v1, under
    // a new tag; the placeholders of their ids.
    QHash<QString, QString> seedEmbedTargets();
    static void addColumns();
    void runCase();

private Q_SLOTS:
    void initTestCase();

    void writeAnswers_data();
    void writeAnswers();

    void putAndPatchBodies_data();
    void putAndPatchBodies();

    void functions_data();
    void functions();

    void grammar_data();
    void grammar();

    void parseErrors_data();
    void parseErrors();

    void viewEmbeds_data();
    void viewEmbeds();

    void hints_data();
    void hints();

    void errorTexts_data();
    void errorTexts();

    void bodiesAndRecords_data();
    void bodiesAndRecords();

    void raisedAnswers_data();
    void raisedAnswers();

    void partitionedEmbeds_data();
    void partitionedEmbeds();

    void embedTargets_data();
    void embedTargets();

    void columnPrivileges_data();
    void columnPrivileges();

    void allowedMethods_data();
    void allowedMethods();

    void mediaTypes_data();
    void mediaTypes();
};
