#pragma once

#include <QString>

namespace halvio::backend {

// The migrations and seed folders of the clone the program was built from: the defaults of
// --schema-dir and --seed-dir. Kept out of main.cpp, whose compile would otherwise hold the
// clone's path and miss the cache in every other clone.
QString builtSchemaDir();
QString builtSeedDir();

} // namespace halvio::backend
