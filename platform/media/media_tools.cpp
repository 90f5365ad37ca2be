/*
 * Inspects and converts media files by running ffprobe and ffmpeg as child processes. Each
 * operation first checks the file, then hands an argument list to run(), which waits without
 * blocking the event loop and collects both output channels. The results come back through
 * standard output as JSON, a PNG picture or raw samples, so no temporary files are needed. Errors
 * thrown inside these coroutines reach the caller when it awaits the task.
 */
#include "platform/media/media_tools.h"

#include "platform/media/media_error.h"

#include <QBuffer>
#include <QCoro/QCoroProcess>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {
Q_LOGGING_CATEGORY(lcMediaTools, "halvio.media.tools")

QString mediaToolsBadFile() {
    return u"الملف تالف أو غير مدعوم"_s;
}
} // namespace

// "file:" keeps ffmpeg from reading a name such as "concat:…" or "http:…" as a protocol.
QString MediaTools::localInput(const QString& path) {
    // With the prefix and an absolute path, a name that begins with a dash cannot be taken for an
    // option either.
    return u"file:"_s + QFileInfo(path).absoluteFilePath();
}

// Searches PATH on each call; an empty result becomes ToolMissing in run().
QString MediaTools::ffmpeg() {
    return QStandardPaths::findExecutable(u"ffmpeg"_s);
}

QString MediaTools::ffprobe() {
    return QStandardPaths::findExecutable(u"ffprobe"_s);
}

bool MediaTools::available() {
    return !ffmpeg().isEmpty() && !ffprobe().isEmpty();
}

void MediaTools::requireFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw MediaError(MediaError::Kind::BadInput, u"الملف غير موجود"_s, path);
    if (info.size() == 0)
        throw MediaError(MediaError::Kind::BadInput, u"الملف فارغ"_s, path);
}

// The program and arguments are taken by value because the coroutine outlives the call expression
// and needs its own copies across each suspension. Only a missing program throws here; the other
// failures come back as a Result for the caller to judge.
QCoro::Task<MediaTools::Result> MediaTools::run(QString program, QStringList arguments,
                                                int timeoutMs) {
    if (program.isEmpty())
        throw MediaError(MediaError::Kind::ToolMissing, MediaError::toolMissingMessage());
    QProcess process;
    // Standard output carries the data itself, so error text mixed into it would spoil the JSON,
    // picture or samples.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    Result result;
    auto awaitable = qCoro(process);
    if (!co_await awaitable.start(program, arguments, QIODevice::ReadOnly)) {
        result.err = process.errorString().toUtf8();
        co_return result;
    }
    const bool finished = co_await awaitable.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        // This wait does block the thread, for at most two seconds, so that the killed child is
        // gone before the QProcess is destroyed. Output gathered before the time limit is not
        // returned.
        process.waitForFinished(2000);
        result.err = "timed out";
        qCDebug(lcMediaTools) << QFileInfo(program).fileName() << "timed out";
        co_return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // An exit code means nothing after a crash, so -1 replaces it and callers need only compare
    // with 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return result;
}

QCoro::Task<MediaInfo> MediaTools::probe(QString path) {
    requireFile(path);
    const QStringList args{u"-v"_s,
                           u"error"_s,
                           u"-show_entries"_s,
                           u"format=duration:stream=codec_type,width,height"_s,
                           u"-of"_s,
                           u"json"_s,
                           localInput(path)};
    const Result r = co_await run(ffprobe(), args, 30000);
    if (r.exitCode != 0)
        throw MediaError(MediaError::Kind::BadInput, mediaToolsBadFile(), QString::fromUtf8(r.err));
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    MediaInfo info;
    // ffprobe writes the duration as a JSON string in seconds: "12.5" becomes 12500 ms. A missing
    // or unreadable value gives 0 and is not an error.
    info.durationMs = qint64(
        root.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble() * 1000.0);
    for (const QJsonValue& v : root.value(u"streams"_s).toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s.value(u"codec_type"_s).toString();
        // The first video stream sets the size; later ones are ignored.
        if (type == u"video"_s && !info.hasVideo) {
            info.hasVideo = true;
            info.videoSize = QSize(s.value(u"width"_s).toInt(), s.value(u"height"_s).toInt());
        } else if (type == u"audio"_s) {
            info.hasAudio = true;
        }
    }
    // Output that is not valid JSON also ends here, since it parses to an empty object without
    // streams.
    if (!info.hasVideo && !info.hasAudio)
        throw MediaError(MediaError::Kind::BadInput, mediaToolsBadFile(), path);
    co_return info;
}

// The time is passed in seconds, so 1500 ms becomes 1.500. Standing before the input, -ss seeks in
// the file instead of decoding everything up to that point.
QCoro::Task<QByteArray> MediaTools::thumbnail(QString path, int atMs, int quality, int maxWidth) {
    requireFile(path);
    // A PNG frame on stdout, then our own JPEG encoder so the quality means what Qt means.
    const QStringList args{u"-v"_s,
                           u"error"_s,
                           u"-nostdin"_s,
                           u"-ss"_s,
                           QString::number(atMs / 1000.0, 'f', 3),
                           u"-i"_s,
                           localInput(path),
                           u"-frames:v"_s,
                           u"1"_s,
                           u"-f"_s,
                           u"image2pipe"_s,
                           u"-vcodec"_s,
                           u"png"_s,
                           u"-"_s};
    const Result r = co_await run(ffmpeg(), args, 30000);
    QImage frame;
    // A zero exit code is not enough: empty output, with no frame written, fails to load as PNG
    // and is reported as a bad file.
    if (r.exitCode != 0 || !frame.loadFromData(r.out, "PNG"))
        throw MediaError(MediaError::Kind::BadInput, mediaToolsBadFile(), QString::fromUtf8(r.err));
    // Pictures are only ever made smaller, with their proportions kept: 1920x1080 with a limit of
    // 640 gives 640x360. A limit of 0 or less means none.
    if (maxWidth > 0 && frame.width() > maxWidth)
        frame = frame.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", quality);
    co_return jpeg;
}

// The samples have no header, so the caller must remember the rate. The whole sound is held in
// memory: at 16000 Hz one second takes 32000 bytes.
QCoro::Task<QByteArray> MediaTools::decodePcm(QString path, int sampleRate) {
    requireFile(path);
    const QStringList args{
        u"-v"_s,  u"error"_s, u"-nostdin"_s, u"-i"_s,        localInput(path),
        u"-vn"_s, u"-ac"_s,   u"1"_s,        u"-ar"_s,       QString::number(sampleRate),
        u"-f"_s,  u"s16le"_s, u"-acodec"_s,  u"pcm_s16le"_s, u"-"_s};
    const Result r = co_await run(ffmpeg(), args, 120000);
    if (r.exitCode != 0)
        throw MediaError(MediaError::Kind::BadInput, mediaToolsBadFile(), QString::fromUtf8(r.err));
    co_return r.out;
}

} // namespace halvio::media
