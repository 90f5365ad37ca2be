#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The information area's backend calls: the global download counter. Both operations
// swallow every failure and answer 0 when no count is known.
class InfoApi {
public:
    struct Options {
        QObject* requestOwner = nullptr;
    };
    // `client`: the session's, whose user it acts for.
    explicit InfoApi(supabase::SupabaseClient& client);
    InfoApi(supabase::SupabaseClient& client, Options options);

    QCoro::Task<qint64> getDownloadCount();
    // Counts one download; the new count, or 0.
    QCoro::Task<qint64> incrementDownloadCount();

    // A stored `value`: a number's integer part, a decimal text's value, else none.
    static std::optional<qint64> countOf(const QJsonValue& value);
    // The procedure's answer: the first usable value of a record, else 0.
    static qint64 countFromReply(const QJsonValue& reply);

    supabase::SupabaseClient& client() const { return m_client; }

private:
    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
