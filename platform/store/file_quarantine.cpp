/*
 * Renames a damaged file within its own folder, to the first free timestamped name, and logs
 * either outcome.
 */
#include "platform/store/file_quarantine.h"

#include "platform/store/store_logging.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::StringLiterals;

namespace halvio {

QString FileQuarantine::moveAside(const QString& filePath) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString target = filePath % u".corrupt-"_s % stamp;
    // The stamp has whole seconds, so a second move within the same second ends in "Z-1" and a
    // third in "Z-2".
    for (int i = 1; QFile::exists(target); ++i)
        target = filePath % u".corrupt-"_s % stamp % u'-' % QString::number(i);
    if (!QFile::rename(filePath, target)) {
        qCWarning(lcStore) << "could not move damaged file aside:" << filePath;
        return {};
    }
    qCWarning(lcStore) << "damaged file moved aside:" << filePath << "->" << target;
    return target;
}

} // namespace halvio
