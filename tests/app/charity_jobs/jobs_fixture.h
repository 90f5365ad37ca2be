#pragma once

// What the jobs tests against halvio-backend share: profiles saved through a user's own
// client, job offers seeded with the service key (no client writes one), and follows.
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace halvio::test::jobs {

inline QString token() {
    return QStringLiteral("tok") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The user's profile as the editor would save it; its id, empty on failure.
inline QString saveProfile(SignedInClient& who, QJsonObject row) {
    row.insert(QStringLiteral("user_id"), who.userId());
    if (!row.contains(QStringLiteral("full_name")))
        row.insert(QStringLiteral("full_name"), QStringLiteral("سعاد"));
    if (!row.contains(QStringLiteral("job_title")))
        row.insert(QStringLiteral("job_title"), QStringLiteral("مهندسة"));
    const auto out = await(who->from(QStringLiteral("professional_profiles"))
                               .upsert(row, {.onConflict = QStringLiteral("user_id")})
                               .select(QStringLiteral("id"))
                               .single()
                               .execute());
    return out.ok() ? out.value->data.toObject().value(QStringLiteral("id")).toString() : QString();
}

inline QString seedRequest(const BackendHarness& harness, QJsonObject row) {
    const QJsonValue out =
        harness.adminRest("POST", QStringLiteral("/rest/v1/contact_requests"), row);
    return out.toArray().first().toObject().value(QStringLiteral("id")).toString();
}

inline bool follow(const BackendHarness& harness, const QString& follower,
                   const QString& following) {
    return harness
        .admin("POST", QStringLiteral("/rest/v1/follows"),
               QJsonObject{{QStringLiteral("follower_id"), follower},
                           {QStringLiteral("following_id"), following}})
        .ok();
}

inline QJsonArray adminRows(const BackendHarness& harness, const QString& query) {
    return harness.adminRest("GET", QStringLiteral("/rest/v1/") + query).toArray();
}

// The first category (the larger sort order first) whose name is `name`.
inline QString categoryId(const BackendHarness& harness, const QString& name) {
    const QJsonArray rows = adminRows(harness, QStringLiteral("job_categories?select=id,name_ar"));
    for (const QJsonValue& r : rows)
        if (r.toObject().value(QStringLiteral("name_ar")).toString() == name)
            return r.toObject().value(QStringLiteral("id")).toString();
    return {};
}

} // namespace halvio::test::jobs
