#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace halvio::supabase::test {

// Runs every recorded call of a wire-vector file through our client and compares what it
// sends (method, address with its query, headers, body, realtime frames) with the recording.
class WireVectorsTest : public QObject {
    Q_OBJECT
public:
    explicit WireVectorsTest(QString vectorsPath);

private Q_SLOTS:
    void initTestCase();
    void vector_data();
    void vector();

private:
    QString m_path;
    QByteArray m_raw;
    QJsonObject m_file;
};

} // namespace halvio::supabase::test
