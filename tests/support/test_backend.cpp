/*
 * Takes the backend's address, keys and paths from the environment and a JSON file; nothing is
 * cached, so a later call sees changed values.
 */
#include "tests/support/test_backend.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvio::test {

TestBackend testBackend() {
    const QString dir = qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR");
    if (dir.isEmpty())
        return {};
    QFile f(dir + QStringLiteral("/backend.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Text that is not a JSON object parses to an empty one and missing keys become empty strings,
    // so valid() needs both url and anon_key in the file.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    return {o.value(QStringLiteral("url")).toString(),
            o.value(QStringLiteral("anon_key")).toString(),
            o.value(QStringLiteral("service_key")).toString(),
            o.value(QStringLiteral("live_dir")).toString(),
            o.value(QStringLiteral("live_http")).toString()};
}

QString backendProgram() {
    return qEnvironmentVariable("HALVIO_BACKEND_EXE");
}

QString backendSchemaDir() {
    return qEnvironmentVariable("HALVIO_SOURCE_DIR") + QStringLiteral("/backend/schema");
}

} // namespace halvio::test
