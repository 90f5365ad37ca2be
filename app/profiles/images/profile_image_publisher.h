#pragma once

#include "app/accounts/profile_update.h"
#include "platform/supabase/request_owner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace halvio {

class MediaApi;

// Publishing a rendered profile picture or cover: the bytes go to storage under a name of
// their own in the user's folder (so older announcement posts keep showing their picture), the
// address goes into the profile row, which announces the change. The same picture published
// again while it is the current one changes nothing and announces nothing.
class ProfileImagePublisher {
public:
    struct Options {
        // Required: the root's uploads; its client is the session whose user publishes.
        MediaApi* media = nullptr;
        // Required: writes the new address into the profile row; the profile screen's writes
        // it through the management API, which records the change in the activity log.
        std::function<QCoro::Task<>(ProfileUpdate)> updateProfile;
    };
    struct Kind {
        QString folder;      // "avatars", "covers"
        QString extension;   // "jpg", "png"
        QString contentType; // "image/jpeg", "image/png"
        QString column;      // "avatar_url", "cover_url"
    };
    static Kind avatar();
    static Kind cover();

    explicit ProfileImagePublisher(Options options);
    ~ProfileImagePublisher();

    // The public address of the stored picture. Throws UserFacingError
    // "لم يتم العثور على المستخدم الحالي" without a session (nothing is uploaded); storage and
    // profile failures pass on.
    QCoro::Task<QString> publish(QByteArray bytes, Kind kind);

    // "<folder>/<user id>/<first 32 hex digits of the bytes' SHA-256>.<extension>".
    static QString objectPath(const Kind& kind, const QString& userId, const QByteArray& bytes);
    // Whether a stored address (with or without its query) names the object at `path`.
    static bool addressNames(const QString& address, const QString& path);

private:
    MediaApi& media() const { return *m_options.media; }

    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
