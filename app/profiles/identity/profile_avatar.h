#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

namespace halvio {

class AccountsApi;
class GlowingAvatar;
class StoryRingCache;

// The avatar of a user known by id alone: picture, name and gender come from the process's
// profile cache (fetched once per user and process when the cache has no picture), the ring
// from the story answers. It follows the cache for the rest of its life.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        AccountsApi& accounts;             // the session's profile cache
        StoryRingCache* stories = nullptr; // required: the root's
    };

    ProfileAvatar(const QString& userId, int radius, const QString& fallbackAddress,
                  Options options, QWidget* parent = nullptr);

    QString userId() const { return m_userId; }
    GlowingAvatar* glowingAvatar() const { return m_avatar; }

    // Ids fetched by some ProfileAvatar in this process (never emptied).
    static const QSet<QString>& requestedIds() { return _requested; }

private:
    AccountsApi& accounts() const { return m_options.accounts; }
    StoryRingCache& stories() const;
    void refresh();
    QCoro::Task<> fetchOnce();

    static QSet<QString> _requested;

    QString m_userId;
    QString m_fallback;
    const Options m_options;
    GlowingAvatar* m_avatar;
};

} // namespace halvio
