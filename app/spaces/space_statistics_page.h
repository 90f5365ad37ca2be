#pragma once

#include "app/spaces/space.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// A space's figures: followers, posts and views as the backend counts them, the likes of its
// posts read once, and what follows from them. A figure that cannot be read shows as "—".
class SpaceStatisticsPage : public QWidget {
    Q_OBJECT
public:
    SpaceStatisticsPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceStatisticsPage() override;

    // Views per post rounded half away from zero; 0 without posts.
    static qint64 averageViews(qint64 views, qint64 posts);
    // Likes per view in percent with one decimal; "—" without views or likes.
    static QString engagementText(std::optional<qint64> likes, qint64 views);
    static QString dateText(const QDateTime& t);

private:
    QCoro::Task<> loadLikes();

    Space m_space;
    std::unique_ptr<SpacesApi> m_api;
    QLabel* m_likes = nullptr;
    QLabel* m_engagement = nullptr;
};

} // namespace halvio
