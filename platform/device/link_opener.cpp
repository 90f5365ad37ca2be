/*
 * Decides whether a link may go to the desktop and hands it over. open() runs canOpen() itself, so
 * callers need not ask first.
 */
#include "platform/device/link_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio {

LinkOpener::~LinkOpener() = default;

bool LinkOpener::allowedScheme(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"tel"_s);
}

bool LinkOpener::canOpen(const QUrl& url) const {
    if (!allowedScheme(url))
        return false;
    // Accepted without asking the desktop; only tel gets as far as the query below.
    if (url.scheme() == u"https"_s)
        return true;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // The desktop's handler of the scheme; the scheme is one of ours, never outside text.
    const QString tool = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (tool.isEmpty())
        return false;
    QProcess query;
    query.start(tool, {u"query"_s, u"default"_s, u"x-scheme-handler/"_s + url.scheme()});
    // Blocks the calling thread for up to two seconds; a tool that fails to start or answer counts
    // as no handler.
    if (!query.waitForFinished(2000))
        return false;
    // Empty output means no default application is registered.
    return !query.readAllStandardOutput().trimmed().isEmpty();
#endif
}

bool LinkOpener::open(const QUrl& url) {
    if (!canOpen(url))
        return false;
    return QDesktopServices::openUrl(url);
}

LinkOpener& LinkOpener::desktop() {
    static LinkOpener opener;
    return opener;
}

} // namespace halvio
