#pragma once

#include <QLoggingCategory>
#include <QString>

namespace halvio {

// A module of this program that is loaded at run time, on its first use, so that the program
// starts without the libraries it links. It is looked for only where the installation puts it
// beside the program and, for a program of this build tree (the tests, the benches), where the
// build put it: never in the working folder, the environment's library path, or a build folder
// an installed program was once made in. A loaded module is never unloaded: its objects live as
// long as the process.
class RunTimeModule {
public:
    using Category = const QLoggingCategory& (*)();
    // The entry `entry` of the first copy that loads and has it, or null. `installedPath` is
    // relative to the program's folder; `buildPath` is absolute. Failures are logged under
    // `category`.
    static QFunctionPointer entry(const QString& installedPath, const QString& buildPath,
                                  const char* entry, Category category);
    // The object made by the module's entry `entry`, a C function returning a new T*, or null.
    template <typename T>
    static T* create(const QString& installedPath, const QString& buildPath, const char* entry,
                     Category category) {
        const auto make = reinterpret_cast<T* (*)()>(
            RunTimeModule::entry(installedPath, buildPath, entry, category));
        return make ? make() : nullptr;
    }
};

} // namespace halvio
