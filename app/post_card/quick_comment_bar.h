#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace halvio {

class PostCard;
struct PostCardContext;

// The last row of a post card: the reader's avatar and a pill that opens a text comment
// dialog, with buttons for a picture, a video, a GIF sticker and a voice comment. A reader who
// may not comment sees a short notice in its place (or nothing), chosen anew whenever the
// card learns the reader's right.
class QuickCommentBar : public QWidget {
    Q_OBJECT

public:
    enum class Form { Empty, Bar, Locked, FollowersOnly };

    QuickCommentBar(PostCard* card, PostCardContext& context, QWidget* parent = nullptr);

    // The reader's right as the card knows it (none while it is being asked).
    void setRights(bool signedIn, std::optional<bool> canComment);
    Form form() const { return m_form; }

    // Signed out: nothing; allowed: the bar; else by the post's permission ("none" and
    // "disabled" lock, "followers" names the followers), letter case and spaces ignored.
    static Form formFor(bool signedIn, std::optional<bool> canComment, const QString& permission);
    // The letter on the avatar without a picture: the name's first, else "م".
    static QString avatarLetter(const QJsonObject& userMetadata);

    void _showQuickCommentDialog();
    // kind "image" picks a picture, any other a video.
    QCoro::Task<> _showQuickCommentWithMedia(QString kind);
    QCoro::Task<> _openStickerPicker();
    void _startVoiceRecording();

private:
    void build();
    QWidget* buildContent();
    QWidget* buildNotice(const QString& icon, const QString& text);

    QPointer<PostCard> m_card;
    PostCardContext& m_context;
    bool m_signedIn = false;
    std::optional<bool> m_canComment;
    Form m_form = Form::Empty;
};

} // namespace halvio
