#pragma once

#include "app/communities/model/community.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace halvio {

class CommunitiesApi;
class LazyList;

// The members of one community: all rows read in one request, shown 25 at a time, filtered by
// a search text over the rows shown so far; each card with its picture, name, a "جديد" badge
// for the last days' members and the founder's mark.
class CommunityMembersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;

    CommunityMembersPage(const Community& community, CommunitiesApi* api,
                         QWidget* parent = nullptr);

    QCoro::Task<> _loadMembers();
    void _loadMore();
    QList<QJsonObject> _filteredMembers() const;
    void setQuery(const QString& text);

    // The rows of `rows` whose name, user name or id holds `query` (lower-cased).
    static QList<QJsonObject> filterRows(const QList<QJsonObject>& rows, const QString& query);
    // Joined at most 3 whole days before `now` (a later time counts too).
    static bool isNewMember(const QJsonObject& row, const QDateTime& now);
    static QString displayName(const QJsonObject& row);
    static QString rowId(const QJsonObject& row);
    static QString pictureOf(const QJsonObject& row);

    bool isLoading() const { return _isLoading; }
    int shownCount() const { return _shownCount; }
    const QList<QJsonObject>& allMembers() const { return _allMembers; }
    const std::optional<QString>& loadError() const { return _loadError; }
    LazyList* list() const { return m_list; }

private:
    void rebuild();
    QWidget* buildCard(const QJsonObject& row) const;

    Community m_community;
    CommunitiesApi* m_api;
    QList<QJsonObject> _allMembers;
    QList<QJsonObject> _shownMembers;
    int _shownCount = 0;
    std::optional<QString> _loadError;
    bool _isLoading = true;
    QString _query;
    QList<QJsonObject> m_filtered;

    QStackedWidget* m_body = nullptr;
    QLabel* m_error = nullptr;
    QLineEdit* m_searchField = nullptr;
    LazyList* m_list = nullptr;
};

} // namespace halvio
