/*
 * Finds an entry point in a shared library by trying a short list of paths: the installed place
 * first, then the build folder if the program itself runs from the build tree. A copy that fails
 * to load or lacks the entry is logged and the next one is tried.
 */
#include "platform/modules/run_time_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace halvio {

QFunctionPointer RunTimeModule::entry(const QString& installedPath, const QString& buildPath,
                                      const char* entry, Category category) {
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList paths{QDir::cleanPath(QDir(programDir).absoluteFilePath(installedPath))};
    const QString buildTree = QFileInfo(QStringLiteral(HALVIO_BUILD_TREE)).canonicalFilePath();
    // The added slash keeps siblings out: with a tree /a/build, a program in /a/build2 does not
    // match. The canonical path is empty when the tree does not exist.
    if (!buildTree.isEmpty() &&
        (programDir == buildTree || programDir.startsWith(buildTree + u'/')))
        paths << buildPath;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        // QLibrary's destructor does not unload, so the returned pointer stays valid after this
        // local is gone.
        QLibrary library(path);
        if (!library.load()) {
            qCWarning(category) << "module not loaded:" << library.errorString();
            continue;
        }
        if (QFunctionPointer found = library.resolve(entry))
            return found;
        qCWarning(category) << "module without its entry:" << path;
    }
    return nullptr;
}

} // namespace halvio
