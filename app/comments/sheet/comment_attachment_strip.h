#pragma once

#include "app/comments/comment_type.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace halvio {

// The pending attachment above the composer: a sticker, an image, a voice recording's length,
// a video mark or a file row, with a close button that drops it. Hidden when nothing is pending.
class CommentAttachmentStrip : public QFrame {
    Q_OBJECT
public:
    explicit CommentAttachmentStrip(QWidget* parent = nullptr);

    void showPending(const std::optional<QString>& filePath,
                     const std::optional<QString>& stickerUrl, CommentType type,
                     std::optional<int> voiceDuration);

    // Where the open button of a file row may send `value`: an address of the project's
    // storage opens at once, any other web address only after the reader has seen it, a local
    // file in its application unless it is a program (never run from here); other schemes
    // never.
    enum class OpenRoute { Storage, AskFirst, LocalFile, Refused };
    static OpenRoute routeOf(const QString& value, const QUrl& storageUrl);

    // The storage addresses that open without a question, and how an address is opened (the
    // desktop's handler when empty).
    void setOpening(const QUrl& storageUrl, std::function<bool(const QUrl&)> openUrl);
    // The open button: asks where `routeOf` says so; a refusal or failure shows in a snack bar.
    QCoro::Task<> openFileRow(QString value);

Q_SIGNALS:
    void cleared();

private:
    QWidget* filePreview(const QString& value);

    bool openNow(const QUrl& url) const;

    QHBoxLayout* m_content;
    QUrl m_storageUrl;
    std::function<bool(const QUrl&)> m_openUrl;
    QWidget* m_preview = nullptr;
};

} // namespace halvio
