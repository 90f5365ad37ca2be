/*
 * Turns two string macros given at build time into QStrings.
 */
#include "bench/backend/bench_folders.h"

QString benchBackendProgram() {
    return QStringLiteral(HALVIO_BACKEND_EXE);
}

QString benchRestFixtureSql() {
    return QStringLiteral(HALVIO_REST_FIXTURE_SQL);
}
