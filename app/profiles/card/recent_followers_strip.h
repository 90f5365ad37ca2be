#pragma once

#include "app/profiles/card/recent_follower.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

namespace halvio {

class ProfileCardApi;

// Pictures of some followers of a user as overlapping circles with a bubble counting the
// others, or the follower count as text when none has a picture. It reads the followers once
// for each user and follower count it is given, not each time the card is rebuilt; while a
// new read runs the previous result stays.
class RecentFollowersStrip : public QWidget {
    Q_OBJECT
public:
    // `api` (required) reads the followers.
    explicit RecentFollowersStrip(ProfileCardApi* api, QWidget* parent = nullptr);

    // Reads again only when the user or the count differ from the last call.
    void setSource(const QString& userId, const QJsonValue& followersCount);
    const QList<RecentFollower>& entries() const { return m_entries; }
    bool hasResult() const { return m_hasResult; }
    int readsStarted() const { return m_reads; }
    // What the strip shows now: "" (nothing), the count text, or "circles".
    QString shownForm() const;

    static QColor followerColor(int index);

Q_SIGNALS:
    void loaded();
    void followersRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> load(QString userId, int generation);
    void rebuild();

    ProfileCardApi* m_api;
    QString m_userId;
    QJsonValue m_count;
    qint64 m_followers = 0;
    bool m_hasSource = false;
    bool m_hasResult = false;
    int m_generation = 0;
    int m_reads = 0;
    QList<RecentFollower> m_entries;
};

} // namespace halvio
