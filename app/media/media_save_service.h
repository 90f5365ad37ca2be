#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace halvio {

// Saves a media address into the user's gallery folders or hands it to the share target, and
// words the outcome in a snack bar. The operations never throw: a failure is a debug line and
// false.
class MediaSaveService {
public:
    using Progress = std::function<void(double)>;

    static QCoro::Task<bool> saveImageFromUrl(QString url);
    // `onProgress` sees received ÷ total for every report with a known total.
    static QCoro::Task<bool> saveVideoFromUrl(QString url, Progress onProgress = {});
    static QCoro::Task<bool> shareImageFromUrl(QString url, QString text);
    static QCoro::Task<bool> shareVideoFromUrl(QString url);

    // `kind` is the noun shown: "الصورة" or "الفيديو".
    static void showSaveResult(QWidget* context, bool ok, const QString& kind);
    static void showShareResult(QWidget* context, bool ok, const QString& kind);

private:
    static QCoro::Task<bool> _requestStoragePermission(int kind);
};

} // namespace halvio
