#pragma once

#include "app/comments/comment_type.h"

#include <QFrame>
#include <QString>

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

    // The open button of a file row: web addresses open in the browser; a local file opens
    // in its application unless it is a program (never run from here). Throws on refusal.
    static void openValue(const QString& value);

Q_SIGNALS:
    void cleared();

private:
    QWidget* filePreview(const QString& value);

    QHBoxLayout* m_content;
    QWidget* m_preview = nullptr;
};

} // namespace halvio
