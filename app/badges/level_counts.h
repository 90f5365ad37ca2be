#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The three counts a level is worked out from, read from the backend once per person and kept
// for a few minutes, so a list of a thousand names asks once per distinct person. The window's
// composition root attaches one; names under a window without it show no level.
class LevelCounts : public QObject {
    Q_OBJECT
public:
    struct Counts {
        qint64 followers = 0;
        qint64 posts = 0;
        qint64 views = 0;
    };

    explicit LevelCounts(supabase::SupabaseClient& client, QObject* parent = nullptr);

    static LevelCounts* of(QWidget* from);
    static void attach(QWidget* host, LevelCounts* counts);

    // The counts when read lately.
    std::optional<Counts> cached(const QString& userId) const;
    // Starts a read unless one runs or the counts are fresh; countsReady follows.
    void request(const QString& userId);
    int readsStarted() const { return m_reads; }

    // One read of the counts (get_user_level_stats); failures reach the caller.
    static QCoro::Task<Counts> getUserLevelStats(supabase::RequestOwner& owner, QString userId);
    // The counts of a reply; none when it is not an object of three numbers.
    static std::optional<Counts> fromReply(const QJsonValue& reply);

Q_SIGNALS:
    void countsReady(const QString& userId, bool ok);

private:
    QCoro::Task<> read(QString userId);

    supabase::RequestOwner m_requests;
    struct Entry {
        Counts counts;
        QDateTime at;
    };
    QHash<QString, Entry> m_known;
    QHash<QString, QDateTime> m_failed;
    QSet<QString> m_running;
    int m_reads = 0;
};

} // namespace halvio
