/*
 * Reads and writes property chats and their messages in Supabase for the signed-in user. Opening a
 * chat, sending and ending are actions of the user: they throw with an Arabic prefix that says
 * what failed. Reading and marking as read run in the background and give an empty list or only a
 * log line instead. Rows become PropertyMessage objects both in the single read and in the live
 * stream, so a caller can treat the two lists alike.
 */
#include "app/real_estate/property_chat_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_errors.h"
#include "app/real_estate/real_estate_logging.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_stream_builder.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kMessages = u"property_messages"_s;
const QString kChats = u"property_chats"_s;

} // namespace

PropertyChatService::PropertyChatService(supabase::SupabaseClient& client)
    : m_client(client) {}

PropertyChatService::~PropertyChatService() = default;

QString PropertyChatService::greeting() {
    return u"مرحباً، أنا مهتم بهذا العقار. هل يمكنني الحصول على مزيد من المعلومات؟"_s;
}

// An empty string means nobody is signed in; the methods below test for it before they send a
// request.
QString PropertyChatService::currentUserId() const {
    return api::canonicalUserId(m_client).value_or(QString());
}

// Success returns from inside the try. After it, an empty failure means the backend answered
// without an id, and a filled one means an exception. The end has no co_return, so the code relies
// on refuse and raise to throw.
QCoro::Task<QString> PropertyChatService::createOrGetPropertyChat(QString propertyId,
                                                                  QString sellerId) {
    Q_UNUSED(sellerId) // the backend reads the seller from the listing
    const QString prefix = u"فشل في إنشاء المحادثة: "_s;
    if (currentUserId().isEmpty())
        real_estate::refuse(prefix, real_estate::kSignInFirst);
    QString failure;
    try {
        // canonicalId can throw, so it is called inside the try and a bad id ends as an ordinary
        // prefixed failure.
        const auto args =
            supabase::RpcArguments().add(u"p_property_id"_s, real_estate::canonicalId(propertyId));
        supabase::PostgrestFilterBuilder call =
            m_requests->rpc(u"get_or_create_property_chat"_s, args);
        const supabase::PostgrestResponse answer = co_await call;
        const QString id = answer.data.toString();
        if (!id.isEmpty())
            co_return id;
    } catch (const std::exception&) {
        failure = real_estate::failureText(prefix);
    }
    // Refused outside the try; inside, the handler would catch it and run it through failureText
    // with the prefix again.
    if (failure.isEmpty())
        real_estate::refuse(prefix, u"المحادثة غير موجودة"_s);
    real_estate::raise(failure);
}

QCoro::Task<QList<PropertyMessage>> PropertyChatService::getChatMessages(QString chatId) {
    if (currentUserId().isEmpty())
        co_return QList<PropertyMessage>();
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kMessages).select(u"*"_s);
        // The results of eq and order are dropped, so this relies on them changing query itself.
        // Oldest first is the order in which the page lays out its bubbles.
        query.eq(u"chat_id"_s, real_estate::canonicalId(chatId))
            .order(u"created_at"_s, {.ascending = true});
        const supabase::PostgrestResponse rows = co_await query;
        co_return listFromRows<PropertyMessage>(rows.data);
    } catch (const std::exception& e) {
        qCDebug(lcRealEstate) << "chat messages not read:" << ErrorUtils::errorText(e);
    }
    co_return QList<PropertyMessage>();
}

// Stores the text as given; the page trims it beforehand. The message rule is checked here as
// well, so it also holds for callers that do not check it themselves.
QCoro::Task<PropertyMessage> PropertyChatService::sendMessage(QString chatId, QString text) {
    const QString prefix = u"فشل في إرسال الرسالة: "_s;
    const QString me = currentUserId();
    if (me.isEmpty())
        real_estate::refuse(prefix, real_estate::kSignInFirst);
    if (const QString problem = property_rules::messageProblem(text); !problem.isEmpty())
        real_estate::refuse(prefix, problem);
    QString failure;
    try {
        const QJsonObject row{{u"chat_id"_s, real_estate::canonicalId(chatId)},
                              {u"sender_id"_s, me},
                              {u"content"_s, text},
                              {u"message_type"_s, u"text"_s}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kMessages).insert(row);
        // Asks for the inserted row back as one object, so the caller gets the id it needs to
        // recognise the same message in the live list.
        insert.select(u"*"_s).single();
        const supabase::PostgrestResponse answer = co_await insert;
        const auto message = PropertyMessage::fromMap(answer.data.toObject());
        if (message)
            co_return *message;
    } catch (const std::exception&) {
        failure = real_estate::failureText(prefix);
    }
    if (failure.isEmpty())
        real_estate::refuse(prefix, u"المحادثة غير موجودة"_s);
    real_estate::raise(failure);
}

// Leaves the user's own messages alone, since their read mark belongs to the other party.
QCoro::Task<> PropertyChatService::markMessagesAsRead(QString chatId) {
    const QString me = currentUserId();
    if (me.isEmpty())
        co_return;
    try {
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kMessages).update(QJsonObject{{u"is_read"_s, true}});
        // The last filter skips rows already read. The page calls this after each live list, and
        // once all are read the update changes nothing, so it causes no further list.
        update.eq(u"chat_id"_s, real_estate::canonicalId(chatId))
            .neq(u"sender_id"_s, me)
            .eq(u"is_read"_s, false);
        co_await update;
    } catch (const std::exception& e) {
        qCDebug(lcRealEstate) << "chat not marked read:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> PropertyChatService::endChat(QString chatId) {
    QString failure;
    // Success does not return from the try here, so a flag tells failure apart, even if its text
    // were empty.
    bool failed = false;
    const QString prefix = u"فشل في إنهاء المحادثة: "_s;
    const QString me = currentUserId();
    if (me.isEmpty())
        real_estate::refuse(prefix, real_estate::kSignInFirst);
    try {
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kChats).update(QJsonObject{{u"is_active"_s, false}});
        // Matches the chat by id and only if the user is one of its parties: for user A the second
        // filter is "buyer_id.eq.A,seller_id.eq.A". The row stays and only becomes inactive.
        update.eq(u"id"_s, real_estate::canonicalId(chatId))
            .or_(u"buyer_id.eq."_s + me + u",seller_id.eq."_s + me);
        co_await update;
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(prefix);
    }
    if (failed)
        real_estate::raise(failure);
}

// Hands onList the complete list, oldest first, not just the new rows, so the receiver replaces
// what it has. An id that canonicalId rejects starts no listening, and the caller is not told.
void PropertyChatService::listenToMessages(const QString& chatId, QObject* context,
                                           std::function<void(QList<PropertyMessage>)> onList) {
    QString key;
    try {
        key = real_estate::canonicalId(chatId);
    } catch (const std::exception&) {
        return;
    }
    // onList is moved into the stored callback because the stream goes on after this method
    // returns. The column id tells the stream which rows are the same.
    m_client.from(kMessages)
        .stream({u"id"_s})
        .eq(u"chat_id"_s, key)
        .order(u"created_at"_s, {.ascending = true})
        .listen(context, [onList = std::move(onList)](const QJsonArray& rows) {
            onList(listFromRows<PropertyMessage>(rows));
        });
}

} // namespace halvio
