#pragma once

#include "app/social_graph/follow_person.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class FollowRequestService;
class SupabaseService;

// The followers of one user, or the people that user follows. People who joined the list in
// the last four days come first, marked new; each group is ordered by name.
class FollowListPage : public QWidget {
    Q_OBJECT

public:
    FollowListPage(const QString& userId, bool followers, FollowRequestService& follows,
                   QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The rows in screen order, with whether each is new.
    const QList<FollowPerson>& rows() const { return m_rows; }
    const QList<bool>& newFlags() const { return m_new; }

    // Whether a follow that began at `createdAt` is new at `now` (less than four whole days).
    static bool isNewFollow(const QString& createdAt, const QDateTime& now);
    // "انضم: " and the follow's local date as day/month/year, or empty when the time is
    // missing or unreadable; a time without a zone is the device's.
    static QString joinedLine(const QString& createdAt);
    // New first, then by name (code unit order), keeping each row's flag with it.
    static void sortRows(QList<FollowPerson>& rows, QList<bool>& isNew);

Q_SIGNALS:
    void profileRequested(const QString& userId);

private:
    QCoro::Task<> _load();
    void showRows();

    QString m_userId;
    bool m_followers;
    FollowRequestService& m_follows;
    QVBoxLayout* m_list = nullptr;
    QList<FollowPerson> m_rows;
    QList<bool> m_new;
    bool m_loading = true;
};

} // namespace halvio
