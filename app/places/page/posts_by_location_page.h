#pragma once

#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;
class QStackedLayout;

namespace halvio {

class PlacesApi;

// The posts of one place, newest first: one row per post with its author and the start of its
// text. Loads once when it opens.
class PostsByLocationPage : public QWidget {
    Q_OBJECT
public:
    PostsByLocationPage(QString locationId, QString locationName, PlacesApi& api,
                        QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<Post>& posts() const { return _posts; }
    QListWidget* list() const { return m_list; }

    // The row's second line: the text, its first 120 characters and "...", or "صورة/وسائط".
    static QString subtitleFor(const Post& post);

    QCoro::Task<> _load();

Q_SIGNALS:
    void loaded();

private:
    void showState();

    QString m_locationId;
    QString m_locationName;
    PlacesApi& m_api;
    bool _loading = true;
    QList<Post> _posts;
    QStackedLayout* m_stack = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace halvio
