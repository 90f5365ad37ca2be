#pragma once

#include "app/media/full_screen_image_host.h"
#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace halvio {

class ChatDirectory;
class HeartBurstEffect;
class PageFlipController;
class PageFlipImage;
class PostWritesApi;

// The full-screen page of one post's pictures, opened from a profile's photo grid and a space's
// thumbnails: the pictures turn like book pages and zoom; over them the author, the time and the
// text, and a column to like, open the comments, share, and (for posts that are not videos) the
// view count. Menus save or share the shown picture and send it into a chat. The like is applied
// at once and undone when the backend refuses it.
class ImageViewer : public FullScreenImageHost {
    Q_OBJECT
public:
    struct Options {
        // Sends the like; when empty, PostWritesApi::toggleReaction of `posts`.
        std::function<QCoro::Task<>(QString postId, ReactionType reaction)> toggleReaction;
        PostWritesApi* posts = nullptr;
        // The comments sheet, with the callbacks run after a comment is added and removed.
        std::function<void(QWidget* context, const Post& post, std::function<void()> added,
                           std::function<void()> removed)>
            openComments;
        // The share sheet of the post.
        std::function<void(QWidget* context, const Post& post)> sharePost;
        // The root's; null: the send dialog says chats are not available.
        ChatDirectory* chats = nullptr;
    };

    ImageViewer(Post post, Options options, QWidget* parent = nullptr);

    // The post's mediaUrl, then its mediaUrls, each address once (the first kept).
    static QStringList imageUrlsOf(const Post& post);
    // 999 → "999", 1500 → "1.5K", 1,000,000 → "1.0M".
    static QString _formatCount(int n);

    const Post& post() const { return m_post; }
    QStringList imageUrls() const { return m_imageUrls; }
    int currentIndex() const { return m_currentIndex; }
    // Moves to a page; animated, the pages turn on the way.
    void setCurrentIndex(int index, bool animated = false);
    PageFlipImage* page(int index) const;
    PageFlipController* controller() const { return m_controller; }
    bool infoVisible() const { return m_infoVisible; }
    bool bursting() const { return m_burst; }
    // "2 / 5"; empty with one picture (no chip is shown).
    QString positionText() const;

    QCoro::Task<> _react();
    void _openComments();
    void _sharePost();
    void _handleMenuAction(const QString& value);
    QCoro::Task<> _saveCurrentImage(QString url);
    QCoro::Task<> _shareCurrentImage(QString url);
    void _openChatPickerAndForward(const QString& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void turnBy(int by) override { setCurrentIndex(m_currentIndex + by, true); }
    void layoutContent() override;
    void buildActions();
    void buildAuthor();
    void refreshActions();
    void toggleInfo();
    void layoutPages();
    void layoutOverlays();
    void setPost(Post post);

    Post m_post;
    Options m_options;
    QStringList m_imageUrls;
    int m_currentIndex = 0;
    bool m_infoVisible = true;
    bool m_burst = false;
    PageFlipController* m_controller;
    QVariantAnimation* m_turn;
    QWidget* m_stage;
    QList<PageFlipImage*> m_pages;
    QWidget* m_appBar;
    QToolButton* m_floatingMenu;
    QLabel* m_position;
    QWidget* m_actions;
    QWidget* m_author;
    HeartBurstEffect* m_burstEffect = nullptr;
    QLabel* m_heart = nullptr;
    QList<std::function<void()>> m_refreshers;
};

} // namespace halvio
