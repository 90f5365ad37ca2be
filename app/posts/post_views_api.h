#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

class PreferenceStore;
namespace supabase {
class SupabaseClient;
}

// Views, hides and feed events of posts, and the hidden list kept on this device when the
// backend cannot take a hide.
class PostViewsApi {
public:
    PostViewsApi(supabase::SupabaseClient& client, PreferenceStore* preferences = nullptr);
    // A view: the same calls with their requests owned by `owner` (a page's reads).
    PostViewsApi(const PostViewsApi& shared, QObject* owner);
    std::unique_ptr<PostViewsApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    QCoro::Task<bool> recordPostView(QString postId);
    QCoro::Task<> hidePostPermanently(QString postId);
    QCoro::Task<> unhidePostPermanently(QString postId);
    QCoro::Task<> trackFeedEvent(QString eventKey, QJsonObject meta);
    // The ids the reader hid, on the backend and on this device.
    QCoro::Task<QSet<QString>> getUserHiddenPostIds();

    // The device's hidden list of the signed-in user (or of nobody).
    QStringList localHiddenPostIds() const;

private:
    QString localHiddenKey() const;

    supabase::SupabaseClient& m_client;
    PreferenceStore* m_preferences;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
