#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace halvio {

class GlowingAvatar;
class LoadingSpinner;
class StoryRingCache;
class SupabaseService;

// The signed-in user's own avatar in the main menu: read once when created (the profile row,
// else the account's metadata), drawn at radius 32 with the story ring.
class AppBarAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SupabaseService* service = nullptr; // null: the process's facade
        StoryRingCache* stories = nullptr;  // required: the root's
    };

    AppBarAvatar(const QString& userId, Options options, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString displayName() const { return m_displayName; }
    QString pictureAddress() const { return m_picture; }
    GlowingAvatar* glowingAvatar() const { return m_avatar; }

    static constexpr int kRadius = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SupabaseService& service() const;
    StoryRingCache& stories() const;
    QCoro::Task<> _loadUserData();
    void refresh();

    QString m_userId;
    Options m_options;
    QString m_picture;
    QString m_displayName;
    bool m_loading = true;
    LoadingSpinner* m_spinner;
    GlowingAvatar* m_avatar;
    // The client its requests go to (the facade's).
    supabase::SupabaseClient& requestClient() const;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{requestClient(), this};
};

} // namespace halvio
