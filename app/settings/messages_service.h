#pragma once

#include "app/settings/space_message.h"
#include "app/settings/unread_count_stream.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Messages to the support inbox. The backend stamps the time, the sender (from the session)
// and the official account the inbox belongs to, and limits repeats; only an administrator
// reads, counts and marks them, so for anyone else the reads come back empty. No operation
// throws: a failure is a debug line and the fallback result.
class MessagesService {
public:
    struct Options {
        QObject* requestOwner = nullptr;
    };
    // What the inbox shows of a signed-in sender's account.
    struct SenderProfile {
        QString avatarUrl;
        QString displayName;
    };

    // `client`: the session's, whose user it acts for.
    explicit MessagesService(supabase::SupabaseClient& client);
    MessagesService(supabase::SupabaseClient& client, Options options);

    // True once the row is stored; false (and a debug line) when it is not. An empty e-mail
    // is stored as none.
    QCoro::Task<bool> sendMessage(QString content, QString page, QString senderEmail,
                                  QString senderName);
    // The messages of one form, newest first; empty on failure.
    QCoro::Task<QList<SpaceMessage>> fetchMessages(QString page);
    // True when a new message became read.
    QCoro::Task<bool> markAsRead(QString id);
    // Marks every new message of every form read; true when the update went through.
    QCoro::Task<bool> markAllAsRead();
    QCoro::Task<int> getUnreadMessagesCount();
    // The accounts of signed-in senders by id, read in one request; empty on failure.
    QCoro::Task<QHash<QString, SenderProfile>> fetchSenderProfiles(QStringList senderIds);

    // The unread count after each change made through this service (its client's, so an account
    // switch, which replaces the root, starts a stream of its own).
    UnreadCountStream& unreadCountStream() { return m_unread; }

    supabase::SupabaseClient& client() const { return m_client; }

private:
    QCoro::Task<bool> _emitCountAfterSend();

    supabase::SupabaseClient& m_client;
    Options m_options;
    UnreadCountStream m_unread;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
