#pragma once

#include "app/posts/post.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace halvio {

class LazyList;
class VideosService;
namespace supabase {
class SupabaseClient;
}

// The videos tab: video posts one per page, newest first, further pages near the end, a view
// recorded once the reader stays on a video, and a reload when videos change elsewhere.
class VideosPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadMoreBefore = 3;

    struct Services {
        supabase::SupabaseClient* client = nullptr; // required
        // The reads; null: the page's own on the client.
        VideosService* videos = nullptr;
        // The reader's video mutes, for the page's own reads; unset: none.
        std::function<QCoro::Task<QSet<QString>>()> mutedUserIds;
        Notifier<int>* videosRefresh = nullptr;
    };

    explicit VideosPage(Services services, QWidget* parent = nullptr);
    ~VideosPage() override;

    const QList<Post>& videos() const { return m_videos; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }
    LazyList* pager() const { return m_pager; }
    // The ids the reader was counted as viewing in this page.
    const QSet<QString>& viewedIds() const { return m_viewed; }

    QCoro::Task<> _loadVideos();
    QCoro::Task<> loadMore();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onPageChanged(int page);
    QCoro::Task<> _recordVideoView(QString postId);
    QCoro::Task<> loadMoreNow();
    QWidget* buildItem(int index);
    void showView();

    Services m_services;
    std::unique_ptr<VideosService> m_own;
    VideosService* m_service = nullptr;
    QList<Post> m_videos;
    QSet<QString> m_viewed;
    bool m_loading = false;
    SingleFlight<> m_more;
    bool m_hasMore = true;
    bool m_error = false;
    bool m_started = false;
    int m_current = -1;
    QStackedLayout* m_stack = nullptr;
    LazyList* m_pager = nullptr;
};

} // namespace halvio
