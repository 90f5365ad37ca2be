/*
 * Saves a network file under a cleaned, unused name. fetchTo() asks freePath() for the target,
 * which first runs the name through safeFileName(), then streams the reply into a QSaveFile as
 * data arrives. That class writes to a temporary file and renames it on commit, so the final path
 * appears only after a complete download. Failures are thrown as MediaError from the coroutine.
 */
#include "platform/media/safe_download.h"

#include "platform/media/media_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {
bool isReservedDeviceName(const QString& name) {
    // Windows also reads the superscript digits ¹²³ as port numbers, so "COM¹" is reserved like
    // "COM1".
    static const QRegularExpression reserved(
        u"^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³]|conin\\$|conout\\$)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    // "nul.txt" names the device too: only the part before the first dot counts.
    return reserved.match(name.section(u'.', 0, 0).trimmed()).hasMatch();
}
} // namespace

QString SafeDownload::safeFileName(const QString& name) {
    QString base = name;
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    // A drive ("C:") or an alternate stream ("a.txt:hidden") is no part of a file name.
    if (const qsizetype colon = base.lastIndexOf(u':'); colon >= 0) {
        // A dot before the colon marks a file name with a stream: "a.txt:hidden" keeps "a.txt".
        // Otherwise the left part counts as a drive: "C:report.pdf" keeps "report.pdf".
        const QString before = base.left(colon);
        const QString after = base.mid(colon + 1);
        base = before.contains(u'.') || after.isEmpty() ? before : after;
    }
    QString clean;
    for (const QChar c : std::as_const(base))
        if (c.unicode() >= 0x20 && c != u'<' && c != u'>' && c != u'"' && c != u'|' && c != u'?' &&
            c != u'*')
            clean.append(c);
    // Windows drops trailing dots and blanks, so a name kept with them would refer to a different
    // file there.
    while (!clean.isEmpty() && (clean.endsWith(u'.') || clean.endsWith(u' ')))
        clean.chop(1);
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == u"."_s || clean == u".."_s)
        return u"download"_s;
    if (isReservedDeviceName(clean))
        clean.prepend(u'_');
    return clean.left(200);
}

QString SafeDownload::freePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString safe = safeFileName(name);
    if (!QFileInfo::exists(dir.filePath(safe)))
        return dir.filePath(safe);
    // Only the last suffix stays behind the number: "archive.tar.gz" becomes "archive.tar (1).gz",
    // then "archive.tar (2).gz".
    const QFileInfo info(safe);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(base + u" ("_s + QString::number(n) + u')' + suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString SafeDownload::downloadsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

QCoro::Task<QString> SafeDownload::fetchTo(QUrl url, QString folder, QString name, Limits limits) {
    static auto* network = new QNetworkAccessManager();
    QSaveFile file(freePath(folder, name));
    if (!file.open(QIODevice::WriteOnly))
        throw MediaError(MediaError::Kind::Failed, u"فشل في فتح الملف"_s, u"cannot write"_s);
    QNetworkRequest request(url);
    request.setTransferTimeout(limits.timeoutMs);
    QNetworkReply* reply = network->get(request);
    QPointer<QNetworkReply> guard = reply;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Checked before the waiting bytes are written: with a limit of 1000, 900 written and 200
        // waiting make 1100, so the reply is aborted. The abort finishes the reply, which also
        // ends the wait below.
        if (file.size() + reply->bytesAvailable() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        file.write(reply->readAll());
    });
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = tooLarge || reply->error() != QNetworkReply::NoError || status != 200;
    const QString detail = reply->errorString();
    // Picks up what arrived after the last readyRead was handled.
    if (!failed)
        file.write(reply->readAll());
    reply->deleteLater();
    if (failed) {
        file.cancelWriting();
        throw MediaError(MediaError::Kind::Failed, u"فشل في فتح الملف"_s,
                         u"status "_s + QString::number(status) + u": "_s + detail);
    }
    // QSaveFile remembers an earlier write error and fails here, which is why the results of the
    // single writes are not looked at.
    if (!file.commit())
        throw MediaError(MediaError::Kind::Failed, u"فشل في فتح الملف"_s, u"not committed"_s);
    co_return file.fileName();
}

} // namespace halvio::media
