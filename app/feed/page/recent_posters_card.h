#pragma once

#include "app/posts/post.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <chrono>

namespace halvio {

struct PostCardContext;

// The header pill "تم النشر" with the overlapping avatars of people who posted lately, shown
// once five or more of them are among the feed's loaded posts. A tap opens their posts. The
// card reads nothing itself: the feed hands it the posts it holds.
class RecentPostersCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxAvatars = 5;
    static constexpr std::chrono::seconds kRecentWindow{48 * 3600};

    // `context` serves the page the tap opens.
    explicit RecentPostersCard(PostCardContext& context, QWidget* parent = nullptr);

    // The feed's loaded posts, newest first. `now` invalid: the clock's.
    void setPosts(const QList<Post>& posts, const QDateTime& now = {});

    // One post per author that posted within the window, walking from the oldest loaded post:
    // the first post met stands for its author.
    static QList<Post> recentAuthors(const QList<Post>& posts, const QDateTime& now,
                                     std::chrono::seconds window = kRecentWindow);

    const QList<Post>& authors() const { return m_authors; }
    bool isShown() const { return m_authors.size() >= kMaxAvatars; }
    // "+3" past five authors, empty otherwise.
    QString moreText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override {
        return isShown() ? QWidget::minimumSizeHint() : QSize();
    }

Q_SIGNALS:
    // The page of these authors was opened.
    void pageOpened(const QStringList& userIds);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();

    PostCardContext* m_context;
    QList<Post> m_authors;
    QWidget* m_pill = nullptr;
};

} // namespace halvio
