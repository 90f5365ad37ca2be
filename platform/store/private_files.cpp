#include "platform/store/private_files.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvio {

bool PrivateFiles::makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    // A folder someone else owns stays as it is: the files in it are still made private.
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return true;
}

bool PrivateFiles::restrictFile(const QString& path, bool create) {
    const QByteArray native = QFile::encodeName(path);
    if (create) {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    } else if (!QFile::exists(path)) {
        return true;
    }
    return ::chmod(native.constData(), 0600) == 0;
}

} // namespace halvio
