/*
 * Returns two folder paths fixed at compile time by preprocessor macros.
 */
#include "backend/server/main_folders.h"

namespace halvio::backend {

QString builtSchemaDir() {
    return QStringLiteral(HALVIO_SCHEMA_DIR);
}

QString builtSeedDir() {
    return QStringLiteral(HALVIO_SEED_DIR);
}

} // namespace halvio::backend
