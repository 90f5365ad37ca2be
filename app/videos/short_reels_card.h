#pragma once

#include "app/posts/post.h"
#include "app/videos/reel_card.h"
#include "app/videos/videos_page.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QHBoxLayout;

namespace halvio {

class LazyList;
class VideosService;
namespace supabase {
class SupabaseClient;
}

// The block of short videos in the home feed: a strip of the six best-scoring videos as still
// pictures, a title row with a close button, and a pager of the newest 15 reels ending with a
// view-more card. A tap opens the videos tab at that post. Only the reels on screen are built,
// so at most a few hold a decoder, and one plays at a time.
class ShortReelsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReels = 15;
    static constexpr int kTop = 6;

    struct Services {
        supabase::SupabaseClient* client = nullptr; // required
        // The reads; null: the card's own on the client.
        VideosService* videos = nullptr;
        std::function<QCoro::Task<QSet<QString>>()> mutedUserIds;
        // A still picture of a video (JPEG, at most 512 wide); unset: the card's own.
        std::function<QCoro::Task<QByteArray>(QString url)> thumbnail;
        // A videos page opened at a post, outside the home shell; unset: "not available".
        std::function<QWidget*(VideosPage::Open open)> videosPage;
        ReelCard::Options reel;
    };

    explicit ShortReelsCard(Services services, QWidget* parent = nullptr);
    ~ShortReelsCard() override;

    const QList<Post>& reels() const { return m_reels; }
    const QList<Post>& top() const { return m_top; }
    bool isLoading() const { return m_loading; }
    bool isShownBlock() const { return m_visible; }
    LazyList* pager() const { return m_pager; }
    const QHash<QString, std::optional<QByteArray>>& thumbnails() const { return m_thumbnails; }

    QCoro::Task<> _loadVideos();
    QCoro::Task<std::optional<QByteArray>> _getOrGenerateThumb(QString url);
    void closeBlock();
    void removeReel(const QString& postId);

    // The strip's order: views + 10 × likes + 5 × comments, highest first, the first 6.
    static QList<Post> topByScore(const QList<Post>& pool);
    // Card width and pager height for a window size.
    static int cardWidth(const QSize& window);
    static int pagerHeight(const QSize& window);
    // Opens the videos tab at a post: the home shell's tab through the open request, else a
    // videos page of its own.
    static void _openVideosSectionWithPost(QWidget* context, const QString& postId, bool unmuted,
                                           const std::function<QWidget*(VideosPage::Open)>& page);
    // The view-more card: the home shell's videos tab, else a videos page of its own.
    static void _openVideosSection(QWidget* context,
                                   const std::function<QWidget*(VideosPage::Open)>& page);

Q_SIGNALS:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildStrip();
    QWidget* buildPage(int index);
    QSize windowSize() const;

    Services m_services;
    std::unique_ptr<VideosService> m_own;
    VideosService* m_service = nullptr;
    QList<Post> m_reels;
    QList<Post> m_top;
    QHash<QString, std::optional<QByteArray>> m_thumbnails;
    bool m_visible = true;
    bool m_loading = true;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_box = nullptr;
    LazyList* m_pager = nullptr;
};

} // namespace halvio
