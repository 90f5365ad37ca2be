#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Messages to the support inbox. The backend stamps the time, the sender (from the session)
// and the official account the inbox belongs to, and limits repeats.
class MessagesService {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // null: the process's client
        QObject* requestOwner = nullptr;
    };
    MessagesService();
    explicit MessagesService(Options options);

    // True once the row is stored; false (and a debug line) when it is not.
    QCoro::Task<bool> sendMessage(QString content, QString page, QString senderEmail,
                                  QString senderName);

    supabase::SupabaseClient& client() const;

private:
    Options m_options;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
