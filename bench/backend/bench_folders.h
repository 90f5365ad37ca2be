#pragma once

#include <QString>

// The server program and the REST fixture migrations of the build the bench comes from. Kept in
// a source of their own, so that only it holds the clone's paths and misses the cache elsewhere.
QString benchBackendProgram();
QString benchRestFixtureSql();
