#pragma once

#include "app/communities/model/community.h"
#include "platform/supabase/request_scope.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace halvio::supabase {
class BackendError;
}

// What the community APIs share: how they read a row's values and ids, word the backend's
// refusals, and the two steps more than one of them takes (reading the record, telling the
// owner of a new member).
namespace halvio::community_rows {

using namespace Qt::StringLiterals;

inline const QString kSignedOut = u"المستخدم غير مسجل دخول"_s;
inline const QString kNotFound = u"المجتمع غير موجود"_s;

QString textOf(const QJsonValue& v);
std::optional<QString> optionalTextOf(const QJsonValue& v);
// An id that goes into a filter: canonical, or none.
std::optional<QString> uuidOf(const QString& text);
// The refusals our procedures raise carry their user text; everything else is the backend's.
[[noreturn]] void rethrowWorded(const supabase::BackendError& e);
// The display name of a member: full name, name, user name, else "مستخدم".
QString displayName(const QJsonObject& profile);
// id, display name, user name and avatar of a profile row; empty for none.
QJsonObject profileSummary(const QJsonObject& p);

// The community of `communityId`; none for an id that is not one or a community not found.
QCoro::Task<std::optional<Community>> readCommunity(supabase::RequestScope requests,
                                                    QString communityId);

// Tells the owner of a new member: community id, its name, its owner, the member.
using JoinNotice = std::function<QCoro::Task<>(QString communityId, QString name, QString ownerId,
                                               QString senderId)>;
// Tells the owner of `communityId` that the signed-in user joined; nothing for the owner or
// without a notice.
QCoro::Task<> notifyJoin(supabase::RequestScope requests, JoinNotice notice, QString communityId);

} // namespace halvio::community_rows
