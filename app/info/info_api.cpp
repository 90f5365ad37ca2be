/*
 * Reads and raises one stored counter, the one keyed by kDownloads, and converts the JSON replies
 * to integers. Reading selects a table row and uses countOf(); raising calls a procedure and
 * passes its reply to countFromReply(). A standard exception is logged at debug level and becomes
 * 0, so callers cannot tell a failure from a true zero.
 */
#include "app/info/info_api.h"

#include "platform/supabase/supabase_client.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcInfo, "halvio.info")

const QString kDownloads = u"downloads"_s;

} // namespace

InfoApi::InfoApi(supabase::SupabaseClient& client)
    : InfoApi(client, Options{}) {}

// m_requests is built from client() and m_options by its default initializer, so both must stay
// declared before it.
InfoApi::InfoApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

std::optional<qint64> InfoApi::countOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // NaN and infinity have no integer value, so they are refused before the cast.
        if (!std::isfinite(d))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.isString()) {
        bool ok = false;
        // " 42 " gives 42, while "4.2" or an empty text gives none.
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

qint64 InfoApi::countFromReply(const QJsonValue& reply) {
    if (!reply.isObject())
        return 0;
    const QJsonObject record = reply.toObject();
    // QJsonObject iterates in key order, so "first" means the smallest key: {"a": true, "b": "7"}
    // skips a and returns 7.
    for (auto it = record.begin(); it != record.end(); ++it)
        if (const std::optional<qint64> n = countOf(it.value()))
            return *n;
    return 0;
}

QCoro::Task<qint64> InfoApi::getDownloadCount() {
    try {
        const supabase::PostgrestFilterBuilder query = m_requests->from(u"app_counters"_s)
                                                           .select(u"value"_s)
                                                           .eq(u"key"_s, kDownloads)
                                                           .maybeSingle();
        const auto resp = co_await query;
        // With no matching row the lookup ends in an undefined value, which countOf() rejects,
        // giving 0.
        co_return countOf(resp.data.toObject().value(u"value"_s)).value_or(0);
    } catch (const std::exception& e) {
        qCDebug(lcInfo) << "download count not read:" << e.what();
    }
    co_return 0;
}

QCoro::Task<qint64> InfoApi::incrementDownloadCount() {
    try {
        const QString function = u"increment_counter"_s;
        const supabase::RpcArguments args{{u"counter_key"_s, kDownloads}};
        const auto resp = co_await m_requests->rpc(function, args);
        co_return countFromReply(resp.data);
    } catch (const std::exception& e) {
        qCDebug(lcInfo) << "download not counted:" << e.what();
    }
    co_return 0;
}

} // namespace halvio
