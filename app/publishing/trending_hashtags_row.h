#pragma once

#include "app/publishing/publishing_rules.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvio {

class Box;

// The main composer's trending hashtags: a row of chips that put a tag into the text, with a
// refresh. The last load shows at once from the box, whatever its age; the row hides while
// there is none.
class TrendingHashtagsRow : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Trending hashtags from the backend, ranked; empty when every source failed.
        std::function<QCoro::Task<QList<TrendingHashtag>>()> load;
        // The box of the last load, kept per user (null or no user: none kept).
        Box* box = nullptr;
        QString userId;
    };

    explicit TrendingHashtagsRow(Services services, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    const QList<TrendingHashtag>& _hashtags() const { return m_hashtags; }
    bool _loading() const { return m_loading; }
    // Builds the row again from what is loaded (once it is in the sheet).
    void refresh();

Q_SIGNALS:
    // A chip was tapped: its tag, cleaned.
    void tagPicked(const QString& tag);
    void loaded();

private:
    Services m_services;
    bool m_loading = false;
    QList<TrendingHashtag> m_hashtags;
};

} // namespace halvio
