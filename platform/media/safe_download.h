#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

namespace halvio::media {

// Downloads that other users chose the address of: a name that stays inside the target folder
// on every system, never over an existing file, bytes bounded in size and time, and written in
// full or not at all. Nothing here opens what it saved.
class SafeDownload {
public:
    // The last segment of `name` without folder or drive parts, alternate streams (":…"),
    // control characters and trailing dots or blanks; a reserved device name ("CON", "nul.txt",
    // "COM1", …) gets a leading "_". "download" when nothing is left.
    static QString safeFileName(const QString& name);
    // The folder's path for the safe name, numbered ("name (1).ext", …) when it is taken.
    static QString freePath(const QString& folder, const QString& name);
    // The user's downloads folder (the home folder when there is none).
    static QString downloadsFolder();

    struct Limits {
        qint64 maxBytes = qint64(1000) * 1024 * 1024;
        int timeoutMs = 30000; // without progress
    };
    // GETs the address into a free path of `folder` and gives that path. Throws MediaError
    // Failed on a status other than 200, a network error, a timeout or a body over the limit;
    // nothing is left behind then.
    static QCoro::Task<QString> fetchTo(QUrl url, QString folder, QString name, Limits limits);
};

} // namespace halvio::media
