#pragma once

#include "app/communities/model/community.h"
#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

class QLineEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace halvio {

struct CommunityServices;

// Search inside one community: its posts whose text holds the words and its members whose name
// does, in two tabs. Every change of the trimmed text starts a search; the last one to end wins.
class CommunitySearchPage : public QWidget {
    Q_OBJECT
public:
    CommunitySearchPage(const Community& community, CommunityServices& services,
                        QWidget* parent = nullptr);

    void _onSearchChanged();
    QCoro::Task<> _performSearch(QString text);

    const QString& lastSearch() const { return _lastSearch; }
    bool isSearching() const { return _searching; }
    const QList<Post>& postResults() const { return _posts; }
    const QList<QJsonObject>& memberResults() const { return _members; }
    QLineEdit* field() const { return m_field; }

private:
    void rebuild();
    QWidget* memberCard(const QJsonObject& row, QWidget* parent) const;

    Community m_community;
    CommunityServices& m_services;
    QString _lastSearch;
    bool _searching = false;
    QList<Post> _posts;
    QList<QJsonObject> _members;

    QLineEdit* m_field = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_body = nullptr;
    QStackedWidget* m_results = nullptr;
    QVBoxLayout* m_postColumn = nullptr;
    QVBoxLayout* m_memberColumn = nullptr;
};

} // namespace halvio
