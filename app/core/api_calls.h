#pragma once

#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_options.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/supabase_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QLoggingCategory>
#include <QUuid>

#include <exception>
#include <optional>
#include <utility>

// The request shapes every area API repeats, so that an area call reads as its query.
namespace halvio::api {

// Options of a select that asks only for the exact number of matching rows.
inline supabase::SelectOptions exactCount() {
    return {.count = supabase::Count::Exact, .head = true};
}

// The signed-in user's id in its canonical form; none when signed out. It goes into filter
// expressions, so only a well-formed id is ever used.
inline std::optional<QString> canonicalUserId(const SupabaseService& service) {
    const auto uid = service.getCurrentUserId();
    if (!uid)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*uid);
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

// The id of the user of the client's current session as the session has it; none when signed
// out.
inline std::optional<QString> currentUserId(supabase::SupabaseClient& client) {
    const auto session = client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

// The same for the session of one client (an area API built on a client of its own).
inline std::optional<QString> canonicalUserId(supabase::SupabaseClient& client) {
    const auto session = client.auth().currentSession();
    const QUuid id = session ? QUuid::fromString(session->user.id) : QUuid();
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

// The start of "the last 24 hours" before `now`, in UTC with "Z": the backend never reads the
// device's zone into it.
inline QString countsSince(const QDateTime& now) {
    return now.toUTC().addSecs(-86400).toString(Qt::ISODateWithMs);
}

// The number of rows an answer to a counting select (exactCount) reports.
inline int countOf(const supabase::PostgrestResponse& response) {
    return int(response.count.value_or(0));
}

// The number of rows a counting select (exactCount) matched.
inline QCoro::Task<int> countRows(supabase::PostgrestFilterBuilder query) {
    co_return countOf(co_await query);
}

// The one row of a query as a model; none when there is no row or the model refuses it.
template <typename Model>
QCoro::Task<std::optional<Model>> maybeOne(supabase::PostgrestFilterBuilder query) {
    const supabase::PostgrestResponse response = co_await query.maybeSingle();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return Model::fromMap(response.data.toObject());
}

// The rows of a query as models; unreadable rows are left out (and counted in `skipped`).
template <typename Model>
QCoro::Task<QList<Model>> listOf(supabase::PostgrestFilterBuilder query, int* skipped = nullptr) {
    const supabase::PostgrestResponse response = co_await query;
    co_return listFromRows<Model>(response.data, skipped);
}

// The rows of a query as they come, for an answer read by columns rather than as a model.
inline QCoro::Task<QJsonArray> rowsOf(supabase::PostgrestFilterBuilder query) {
    const supabase::PostgrestResponse response = co_await query;
    co_return response.data.toArray();
}

// Whether a write that selects its rows back touched any row: none means no row matched (or the
// row's rules refused it), which the backend answers without an error.
inline QCoro::Task<bool> touchedAny(supabase::PostgrestFilterBuilder query) {
    const supabase::PostgrestResponse response = co_await query;
    co_return !response.data.toArray().isEmpty();
}

// A call whose failure costs only its value: the fallback, with a debug line naming `what`. A
// cancellation is no failure and passes on: the call's owner is gone, and the caller may be too.
template <typename T>
QCoro::Task<T> softly(QCoro::Task<T> call, T fallback, const QLoggingCategory& (*category)(),
                      const char* what) {
    try {
        co_return co_await std::move(call);
    } catch (const std::exception& e) {
        qCDebug(category) << what << "failed:" << ErrorUtils::errorText(e);
    }
    co_return fallback;
}

} // namespace halvio::api
