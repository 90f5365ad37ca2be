#pragma once

#include "platform/store/box_database_system.h"

namespace halvio {

// BoxDatabaseSystem on Qt SQL's SQLite driver.
class QtBoxDatabaseSystem : public BoxDatabaseSystem {
public:
    std::unique_ptr<Database> open(const QString& filePath, const QString& connectionName) override;
};

} // namespace halvio
