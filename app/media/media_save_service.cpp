/*
 * Downloads a picture or video to a temporary file, then either stores it in the gallery folder or
 * hands it to the system for sharing. Saving first asks for access to the gallery folder and
 * deletes the temporary file at the end; sharing skips the access step and keeps the file. Errors
 * met while downloading, saving or sharing are logged and turned into false, so callers learn
 * whether it worked but not why. The two show functions turn that result into a snack bar.
 */
#include "app/media/media_save_service.h"

#include "platform/media/media_error.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_save_targets.h"
#include "platform/media/temp_files.h"
#include "platform/ui/snack_bar.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>
#include <exception>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcMediaSave, "halvio.media.save")

using media::MediaSaveTargets;

QString nowMsText() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// Adds the detail of a MediaError, which what() alone might leave out: the message "x" with the
// detail "a.png" gives "x a.png". Other exceptions give their what() text, read as UTF-8.
QString describe(const std::exception& error) {
    if (const auto* media = dynamic_cast<const media::MediaError*>(&error))
        return media->message() + u' ' + media->detail();
    return QString::fromUtf8(error.what());
}
} // namespace

// Takes the kind as a plain int and casts it back, so callers must pass the value of a
// MediaSaveTargets::Kind. Nothing is awaited inside.
QCoro::Task<bool> MediaSaveService::_requestStoragePermission(int kind) {
    // A desktop asks nothing: access is whether the gallery folder exists or can be made.
    const bool ok = MediaSaveTargets::hasAccess(MediaSaveTargets::Kind(kind));
    if (!ok)
        qCDebug(lcMediaSave) << "خطأ في طلب صلاحيات التخزين: "
                             << MediaSaveTargets::galleryFolder(MediaSaveTargets::Kind(kind));
    co_return ok;
}

QCoro::Task<bool> MediaSaveService::saveImageFromUrl(QString url) {
    const QString temp = media::TempFiles::instance().create(QStringLiteral("save_image_"), {});
    // Stays false unless the last step succeeds, so refused access, a failed download and an
    // unreadable file all end in the same answer.
    bool ok = false;
    try {
        if (co_await _requestStoragePermission(int(MediaSaveTargets::Kind::Image))) {
            co_await media::MediaFileCache::instance().download(QUrl(url), temp);
            QFile file(temp);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                // Closed as soon as the bytes are in memory, because some systems refuse to delete
                // a file that is still open.
                file.close();
                // The result of saving counts as a failure when it is empty. The name has no
                // extension here, unlike the video's.
                ok = !MediaSaveTargets::saveBytes(bytes, MediaSaveTargets::Kind::Image,
                                                  u"halvio_image_"_s + nowMsText())
                          .isEmpty();
            }
        }
    } catch (const std::exception& error) {
        qCDebug(lcMediaSave) << "خطأ في حفظ الصورة: " << describe(error);
    }
    // Placed after the catch so that it runs on success, on refused access and after a caught
    // error alike.
    media::TempFiles::instance().remove(temp);
    co_return ok;
}

// Differs from the image path in handing the file over by its path, so a long video is not read
// into memory here.
QCoro::Task<bool> MediaSaveService::saveVideoFromUrl(QString url, Progress onProgress) {
    const QString name = u"halvio_video_"_s + nowMsText() + u".mp4"_s;
    const QString temp = media::TempFiles::instance().create(QStringLiteral("halvio_video_"),
                                                             QStringLiteral(".mp4"));
    bool ok = false;
    try {
        if (co_await _requestStoragePermission(int(MediaSaveTargets::Kind::Video))) {
            const media::MediaFileCache::Progress progress = [onProgress](qint64 received,
                                                                          qint64 total) {
                // An unknown or zero total would give a meaningless fraction or a division by
                // zero, so nothing is reported then. With 500 of 2000 bytes received the callback
                // gets 0.25.
                if (onProgress && total > 0)
                    onProgress(double(received) / double(total));
            };
            co_await media::MediaFileCache::instance().download(QUrl(url), temp, progress);
            ok = !MediaSaveTargets::saveFile(temp, MediaSaveTargets::Kind::Video, name).isEmpty();
        }
    } catch (const std::exception& error) {
        qCDebug(lcMediaSave) << "خطأ في حفظ الفيديو: " << describe(error);
    }
    // Also after a failure: a half-downloaded copy is of no use.
    media::TempFiles::instance().remove(temp);
    co_return ok;
}

// True means that shareFiles() accepted the file, not that anyone received it. Creating the
// temporary file is inside the try, so a failure there also gives false.
QCoro::Task<bool> MediaSaveService::shareImageFromUrl(QString url, QString text) {
    try {
        const QString temp = media::TempFiles::instance().create(
            u"shared_image_"_s + nowMsText() + u'_', QStringLiteral(".jpg"));
        co_await media::MediaFileCache::instance().download(QUrl(url), temp);
        // The file stays while the clipboard may point at it; TempFiles removes it at exit.
        co_return MediaSaveTargets::shareFiles({temp}, text);
    } catch (const std::exception& error) {
        qCDebug(lcMediaSave) << "خطأ في مشاركة الصورة: " << describe(error);
    }
    co_return false;
}

// Works like shareImageFromUrl(), but the accompanying text is fixed instead of coming from the
// caller.
QCoro::Task<bool> MediaSaveService::shareVideoFromUrl(QString url) {
    try {
        const QString temp = media::TempFiles::instance().create(
            u"shared_video_"_s + nowMsText() + u'_', QStringLiteral(".mp4"));
        co_await media::MediaFileCache::instance().download(QUrl(url), temp);
        co_return MediaSaveTargets::shareFiles({temp}, u"شاهد هذا الفيديو من تطبيق هالفيو"_s);
    } catch (const std::exception& error) {
        qCDebug(lcMediaSave) << "خطأ في مشاركة الفيديو: " << describe(error);
    }
    co_return false;
}

// `kind` is the Arabic noun for what was saved and is set into the middle of the sentence, so it
// must read correctly after the verb. A null context shows nothing.
void MediaSaveService::showSaveResult(QWidget* context, bool ok, const QString& kind) {
    if (!context)
        return;
    if (ok) {
        SnackBarOptions options;
        options.background = QColor(0x4C, 0xAF, 0x50);
        options.textColor = Qt::white;
        options.actionLabel = u"عرض"_s;
        // The product is 86,400,000 ms, one day, which fits in a 32-bit int; about 24 days would
        // be the most that does.
        options.action = [] {};
        // With an action the bar stays until the user closes it.
        options.durationMs = 24 * 60 * 60 * 1000;
        showSnackBar(context, u"تم حفظ "_s + kind + u" بنجاح في المعرض"_s, options);
        return;
    }
    SnackBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    options.textColor = Qt::white;
    options.durationMs = 3000;
    showSnackBar(context, u"فشل في حفظ "_s + kind, options);
}

// Success stays silent and only a failure is announced, whereas showSaveResult() reports both.
void MediaSaveService::showShareResult(QWidget* context, bool ok, const QString& kind) {
    if (!context || ok)
        return;
    SnackBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    options.textColor = Qt::white;
    options.durationMs = 2000;
    showSnackBar(context, u"فشل في مشاركة "_s + kind, options);
}

} // namespace halvio
