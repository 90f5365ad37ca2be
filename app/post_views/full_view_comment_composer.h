#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_type.h"
#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace halvio {

struct PostViewsContext;

// The composer panel of the post's full view: the reply banner, the attachment buttons
// (image, video, voice, sticker, file), the text field and the send button. Text sends belong
// to the screen, which holds the tree they change; attachments go out from here, one at a
// time, and one that failed stays offered for another try.
class FullViewCommentComposer : public QWidget {
    Q_OBJECT
public:
    // What the panel needs of its screen.
    struct Host {
        std::function<Post()> post;
        // Reads the post again after a comment went out.
        std::function<QCoro::Task<>()> reloadPost;
    };

    // An attachment picked or recorded but not stored yet.
    struct Attachment {
        CommentType type = CommentType::File;
        QString localPath;  // empty for a sticker
        QString fileName;   // the comment's text for a file
        QString extension;  // as written in the file name
        QString stickerUrl; // a sticker's address
        int voiceSeconds = 0;
        // Picked with the file button, which words its own outcome whatever the kind.
        bool fromFileButton = false;
    };

    FullViewCommentComposer(PostViewsContext& context, Host host, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setReplyingTo(const std::optional<Comment>& comment);
    // The screen's word: text present and no send running.
    void setSendEnabled(bool enabled);
    void focusField();

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }
    bool isAttaching() const { return m_attaching; }
    // The attachment whose send failed, offered again; none when there is none.
    const std::optional<Attachment>& failedAttachment() const { return m_failed; }

    QCoro::Task<> _onAttachImage();
    QCoro::Task<> _onAttachVideo();
    QCoro::Task<> _onAttachFile();
    QCoro::Task<> _onOpenStickerPicker();
    QCoro::Task<> _onRecordVoice();
    // Sends an attachment as its own comment; true when it was stored.
    QCoro::Task<bool> sendAttachment(Attachment attachment);

Q_SIGNALS:
    void sendRequested();
    void replyCancelled();
    void textChanged();
    // An attachment send ended.
    void attachmentFinished(bool stored);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> pickAndSend(int kind);
    QWidget* buildAttachmentRow();
    void refreshFailedRow();
    void setAttaching(bool attaching);
    void fitFieldHeight();
    void showMessage(const QString& text);

    PostViewsContext& m_context;
    Host m_host;
    bool m_attaching = false;
    std::optional<Attachment> m_failed;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QWidget* m_failedRow;
    QLabel* m_failedText;
    QList<QToolButton*> m_attachButtons;
    QPlainTextEdit* m_field;
    QPushButton* m_send;
};

} // namespace halvio
