#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_type.h"
#include "platform/stickers/gif_service_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTextDocument;
class QToolButton;

namespace halvio {

class CommentAttachmentStrip;
class SimpleMentionTextField;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media
namespace supabase {
class SupabaseClient;
}

// Where the composer bar takes its attachments from.
struct CommentComposerTools {
    // The gallery and file picker; required by the bar (the sheet gives the desktop's file
    // dialog when null).
    media::MediaPicker* picker = nullptr;
    // Makes the recorder of one voice comment; the microphone when empty.
    std::function<media::AudioRecorder*()> makeRecorder{};
    int voiceTickMs = 1000;
    // The sticker library; this machine's settings file when absent.
    std::optional<stickers::GifServiceSettings> stickers{};
};

// The bottom of the comments sheet: the pending attachment, the band of the comment being
// answered, and the bar with the writer's avatar, the mention field, the attachment buttons
// and send. It holds what the next send takes (after the attachment's checks); the sheet sends.
class CommentComposerBar : public QWidget {
    Q_OBJECT
public:
    // The pending attachment's preview opens its stored file under `storageUrl` through
    // `openUrl`.
    CommentComposerBar(supabase::SupabaseClient& client, CommentComposerTools tools,
                       const QUrl& storageUrl, std::function<bool(const QUrl&)> openUrl,
                       QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isSending() const { return m_sending; }
    const std::optional<Comment>& replyingTo() const { return m_replyingTo; }
    CommentType selectedType() const { return m_type; }
    const std::optional<QString>& selectedFilePath() const { return m_filePath; }
    const std::optional<QString>& selectedStickerUrl() const { return m_stickerUrl; }
    std::optional<int> voiceDuration() const { return m_voiceSeconds; }

    void replyTo(const Comment& comment);
    void cancelReply();
    // While a send runs the send button waits, and edits of the text are not the user's.
    void setSending(bool sending);
    // A send was stored: the text, the attachment and the reply target go.
    void clearAfterSend();
    void setPendingFile(const QString& path, CommentType type, std::optional<int> seconds = {});
    void setPendingSticker(const QString& url);
    void clearPending();

    QCoro::Task<> pickMedia(bool isVideo);
    QCoro::Task<> pickFile();
    void startVoiceRecording();
    QCoro::Task<> openStickerPicker();

Q_SIGNALS:
    // Send pressed, or Enter in the field while no person is being chosen.
    void sendRequested();
    void avatarPressed();
    void textEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildReplyBanner();
    QWidget* buildBar(supabase::SupabaseClient& client);
    void refresh();

    CommentComposerTools m_tools;
    std::optional<QString> m_filePath;
    std::optional<QString> m_stickerUrl;
    std::optional<int> m_voiceSeconds;
    CommentType m_type = CommentType::Text;
    std::optional<Comment> m_replyingTo;
    bool m_sending = false;

    CommentAttachmentStrip* m_strip = nullptr;
    QWidget* m_replyBanner = nullptr;
    QLabel* m_replyLabel = nullptr;
    QWidget* m_avatar = nullptr;
    // The comment field's text, owned here; the mention field edits it.
    QTextDocument* m_text = nullptr;
    SimpleMentionTextField* m_field = nullptr;
    QToolButton* m_send = nullptr;
};

} // namespace halvio
