#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace halvio {

class GlowingAvatar;
class LoadingSpinner;
class StoryRingCache;
namespace supabase {
class SupabaseClient;
}

// The signed-in user's own avatar in the main menu: read once when created (the profile row,
// else the account's metadata), drawn at radius 32 with the story ring.
class AppBarAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        StoryRingCache* stories = nullptr;  // required: the root's
    };

    // `client`: the session's, whose user it reads.
    AppBarAvatar(const QString& userId, supabase::SupabaseClient& client, Options options,
                 QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString displayName() const { return m_displayName; }
    QString pictureAddress() const { return m_picture; }
    GlowingAvatar* glowingAvatar() const { return m_avatar; }

    static constexpr int kRadius = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StoryRingCache& stories() const;
    QCoro::Task<> _loadUserData();
    void refresh();

    QString m_userId;
    supabase::SupabaseClient& m_client;
    Options m_options;
    QString m_picture;
    QString m_displayName;
    bool m_loading = true;
    LoadingSpinner* m_spinner;
    GlowingAvatar* m_avatar;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client, this};
};

} // namespace halvio
