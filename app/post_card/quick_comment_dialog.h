#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class LoadingSpinner;
class PostCard;
struct PostCardContext;

// One comment from a card's quick bar, confirmed in a small dialog: a text, a picked picture or
// video with an optional caption, a GIF sticker or a finished voice recording. It sends through
// the comments area and has the card bring its post up to date. While a send runs both actions
// are disabled, so a second press never stores a second comment; a failed send keeps the dialog
// open with what was typed.
class QuickCommentDialog : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Text, Image, Video, Sticker, Voice };
    struct Request {
        Kind kind = Kind::Text;
        // Image and video: the picked file; voice: the recording.
        QString filePath{};
        QString stickerUrl{};
        // Voice: the recording's length in whole seconds.
        int seconds = 0;
    };

    QuickCommentDialog(PostCard* card, PostCardContext& context, Request request,
                       QWidget* parent = nullptr);

    // Shows the dialog over the card's window.
    static QuickCommentDialog* open(PostCard* card, PostCardContext& context, Request request);
    // The quick comment dialog shown over the window of `context`, if any.
    static QuickCommentDialog* shownOn(QWidget* context);

    Kind kind() const { return m_request.kind; }
    bool isSending() const { return m_sending; }
    QString text() const;
    void setText(const QString& text);

    QCoro::Task<> send();

    // "comments/" + post + "/" + ms + "." + the text after the file path's last ".".
    static QString mediaStoragePath(const QString& postId, qint64 ms, const QString& filePath);
    // "comments/voice/voice_comment_" + ms + ".m4a".
    static QString voiceStoragePath(qint64 ms);

Q_SIGNALS:
    // The comment was stored (before the dialog closes).
    void sent();
    // The send failed with this message; the dialog stays.
    void sendFailed(const QString& message);

private:
    QWidget* buildPreview();
    void setSending(bool sending);
    QString fallbackMessage() const;

    QPointer<PostCard> m_card;
    PostCardContext& m_context;
    Request m_request;
    QString m_postId;
    bool m_sending = false;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    LoadingSpinner* m_spinner = nullptr;
};

} // namespace halvio
