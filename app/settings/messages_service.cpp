#include "app/settings/messages_service.h"

#include "app/core/supabase_service.h"
#include "app/settings/settings_logging.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

MessagesService::MessagesService()
    : MessagesService(Options{}) {}

MessagesService::MessagesService(Options options)
    : m_options(options) {}

supabase::SupabaseClient& MessagesService::client() const {
    return m_options.client ? *m_options.client : SupabaseService::instance().client();
}

QCoro::Task<bool> MessagesService::sendMessage(QString content, QString page, QString senderEmail,
                                               QString senderName) {
    QJsonObject row{{u"page"_s, page}, {u"sender_name"_s, senderName}, {u"content"_s, content}};
    row.insert(u"sender_email"_s, senderEmail.isEmpty() ? QJsonValue() : QJsonValue(senderEmail));
    try {
        co_await m_requests->from(u"support_messages"_s).insert(row);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "support message not sent:" << e.what();
    }
    co_return false;
}

} // namespace halvio
