/*
 * Creates a separate QtBoxDatabase for each open() call, owned by the caller, and exports the C
 * entry that makes the factory itself.
 */
#include "platform/box_system/qt_box_database_system.h"

#include "platform/box_system/qt_box_database.h"

namespace halvio {

std::unique_ptr<BoxDatabaseSystem::Database>
QtBoxDatabaseSystem::open(const QString& filePath, const QString& connectionName) {
    return std::make_unique<QtBoxDatabase>(filePath, connectionName);
}

} // namespace halvio

extern "C" Q_DECL_EXPORT halvio::BoxDatabaseSystem* halvio_box_system() {
    return new halvio::QtBoxDatabaseSystem;
}
