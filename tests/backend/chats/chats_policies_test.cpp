// What the backend lets each user do with a direct chat between A and B: only the two members
// read and write it, each in their own name, every new message passes the receiver's blocks and
// message privacy, only the sender changes a text and only the receiver marks it read; a third
// user C gets nothing of it over REST or realtime; only the official account writes in the
// official chat, which every user reads.
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;
using halvio::test::waitFor;

namespace {
// Every test run shares this one chat row, unlike the direct chats that trio() opens, so whatever
// a test writes here can be seen by the others and has to be undone.
const QString kOfficialChat = u"00000000-0000-0000-0000-000000000777"_s;
}

// Each slot asks the harness for its own users, acts through their clients and then checks the
// result twice where it matters: in the reply the user got, and in the row as the admin call sees
// it. A refused write shows up either as an error or only as an unchanged row, so some calls
// assert on the error while others drop the reply and compare the stored row. The harness h is the
// only state the slots share, and initTestCase must have started it first.
class ChatsPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // a and b are the two members of chatId and c is the outsider. An empty chatId means that
    // opening the chat failed.
    struct Trio {
        PolicyUser a, b, c;
        QString chatId;
    };

    // Creates the users "<tag>-a", "<tag>-b" and "<tag>-c" and lets A open the chat with B. C's id
    // is never passed to the backend here, which is what keeps C outside the chat. QVERIFY cannot
    // leave a function that returns a value, so a failure is only passed on as an empty chatId,
    // and the calling slot has to check it before relying on the chat.
    Trio trio(const QString& tag) {
        Trio t{h.createUser(tag + u"-a"_s),
               h.createUser(tag + u"-b"_s),
               h.createUser(tag + u"-c"_s),
               {}};
        const CallOutcome chat = runCall(
            t.a.client
                ->rpc(u"get_or_create_chat"_s, RpcArguments().add(u"p_other_user_id"_s, t.b.id))
                .execute());
        if (chat.ok())
            t.chatId = chat.data.toString();
        return t;
    }
    // Inserts a message in the user's own name and asks for the whole row back, so the reply
    // carries the id and the columns that the server filled in. Since sender_id is always the
    // caller's, a test that forges a sender has to build its row by hand.
    CallOutcome send(PolicyUser& user, const QString& chatId, const QString& text,
                     const QJsonObject& extra = {}) {
        // The extra columns go in first and the three fixed ones after them. QJsonObject::insert
        // replaces an existing key, so extra can add reply_to_id but cannot override the chat, the
        // sender or the text.
        QJsonObject row = extra;
        row.insert(u"chat_id"_s, chatId);
        row.insert(u"sender_id"_s, user.id);
        row.insert(u"content"_s, text);
        return runCall(user.client->from(u"messages"_s).insert(row).select(u"*"_s).execute());
    }
    // Takes the row from either reply shape, an array or a bare object. An empty array or a reply
    // without data gives an empty object, so the id read from a failed send is an empty string,
    // which the callers test with isEmpty().
    static QJsonObject first(const CallOutcome& o) {
        return o.data.isArray() ? o.data.toArray().first().toObject() : o.data.toObject();
    }
    // Reads the message through the admin call, so the answer does not depend on what some user
    // may see. A missing row gives an empty object, and a key looked up in it is undefined, not
    // null: a check such as value("read_at").isNull() therefore fails when the message is gone
    // instead of passing by accident.
    QJsonObject stored(const QString& messageId) {
        const CallOutcome o = h.admin("GET", u"/rest/v1/messages?id=eq."_s + messageId);
        const QJsonArray rows = o.data.toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // Counts the rows the user can see where column equals value. A failed request gives -1, so a
    // comparison with 0 holds only if the query was accepted and simply showed nothing; a refused
    // select does not pass for an empty one.
    int rowsOf(PolicyUser& user, const QString& table, const QString& column,
               const QString& value) {
        const CallOutcome o =
            runCall(user.client->from(table).select(u"*"_s).eq(column, value).execute());
        return o.ok() ? int(o.data.toArray().size()) : -1;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots and skips them all if it fails, so none of
    // them has to check the harness again.
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // C reads nothing of the chat, writes nothing into it and changes nothing of it.
    void onlyMembersReadAndWrite() {
        Trio t = trio(u"chat-members"_s);
        QVERIFY(!t.chatId.isEmpty());
        const CallOutcome sent = send(t.a, t.chatId, u"مرحبا"_s);
        QVERIFY2(sent.ok(), sent.error ? qPrintable(sent.error->message) : "");
        const QString messageId = first(sent).value(u"id"_s).toString();
        // send() never sets receiver_id, so finding B's id here shows that the backend derives it
        // from the chat and the sender.
        QCOMPARE(first(sent).value(u"receiver_id"_s).toString(), t.b.id);
        // B's reaction and A's theme exist so that C's reads below have something to miss.
        QVERIFY(
            runCall(t.b.client
                        ->rpc(u"toggle_message_reaction"_s, RpcArguments()
                                                                .add(u"p_message_id"_s, messageId)
                                                                .add(u"p_user_id"_s, t.b.id)
                                                                .add(u"p_type"_s, u"love"_s))
                        .execute())
                .ok());
        QVERIFY(
            runCall(t.a.client
                        ->rpc(u"upsert_chat_theme"_s,
                              RpcArguments()
                                  .add(u"p_chat_id"_s, t.chatId)
                                  .add(u"p_theme"_s, QJsonObject{{u"background"_s, u"#000000"_s}}))
                        .execute())
                .ok());

        // The members' own counts come first: B sees A's one message and A sees B's one reaction.
        // Without them, the zeros for C could just as well come from empty tables.
        QCOMPARE(rowsOf(t.b, u"messages"_s, u"chat_id"_s, t.chatId), 1);
        QCOMPARE(rowsOf(t.a, u"message_reactions"_s, u"message_id"_s, messageId), 1);
        QCOMPARE(rowsOf(t.c, u"chats"_s, u"id"_s, t.chatId), 0);
        QCOMPARE(rowsOf(t.c, u"messages"_s, u"chat_id"_s, t.chatId), 0);
        QCOMPARE(rowsOf(t.c, u"message_reactions"_s, u"message_id"_s, messageId), 0);
        QCOMPARE(rowsOf(t.c, u"chat_themes"_s, u"chat_id"_s, t.chatId), 0);
        // The reading functions do not refuse C with an error; they succeed with nothing in them.
        // Here that is a null theme, and below it is an empty list of reactions.
        const CallOutcome theme = runCall(
            t.c.client->rpc(u"get_chat_theme"_s, RpcArguments().add(u"p_chat_id"_s, t.chatId))
                .execute());
        QVERIFY(theme.ok() && theme.data.isNull());
        const CallOutcome reactors = runCall(
            t.c.client
                ->rpc(u"get_message_reactions"_s, RpcArguments().add(u"p_message_id"_s, messageId))
                .execute());
        QVERIFY(reactors.ok() && reactors.data.toArray().isEmpty());
        // C's list need not be empty, because the official chat is reported by the same function,
        // so the rows are searched for this chat's id instead of being counted.
        const CallOutcome summaries = runCall(t.c.client->rpc(u"get_chat_summaries"_s).execute());
        for (const QJsonValue& row : summaries.data.toArray())
            QVERIFY(row.toObject().value(u"chat_id"_s).toString() != t.chatId);

        // Writes: a message, in C's name or A's; an edit; a reaction; a theme; a read mark.
        QVERIFY(send(t.c, t.chatId, u"دخيل"_s).error);
        // Built by hand because send() would put C's own id in sender_id; here C's client claims
        // to be A.
        QVERIFY(runCall(t.c.client->from(u"messages"_s)
                            .insert(QJsonObject{{u"chat_id"_s, t.chatId},
                                                {u"sender_id"_s, t.a.id},
                                                {u"content"_s, u"باسم غيري"_s}})
                            .execute())
                    .error);
        // The reply is left unchecked on purpose: an update whose filter matches no row the user
        // may change can succeed with zero rows touched. Only the stored text tells whether the
        // edit went through.
        runCall(t.c.client->from(u"messages"_s)
                    .update(QJsonObject{{u"content"_s, u"تغيير"_s}})
                    .eq(u"id"_s, messageId)
                    .execute());
        QCOMPARE(stored(messageId).value(u"content"_s).toString(), u"مرحبا"_s);
        QVERIFY(
            runCall(t.c.client
                        ->rpc(u"toggle_message_reaction"_s, RpcArguments()
                                                                .add(u"p_message_id"_s, messageId)
                                                                .add(u"p_user_id"_s, t.c.id)
                                                                .add(u"p_type"_s, u"like"_s))
                        .execute())
                .error);
        // The table is a second way to the same reaction, past the function tried above, and each
        // way needs its own refusal.
        QVERIFY(runCall(t.c.client->from(u"message_reactions"_s)
                            .insert(QJsonObject{{u"message_id"_s, messageId},
                                                {u"user_id"_s, t.c.id},
                                                {u"type"_s, u"like"_s}})
                            .execute())
                    .error);
        QVERIFY(
            runCall(t.c.client
                        ->rpc(u"upsert_chat_theme"_s,
                              RpcArguments()
                                  .add(u"p_chat_id"_s, t.chatId)
                                  .add(u"p_theme"_s, QJsonObject{{u"background"_s, u"#FF0000"_s}}))
                        .execute())
                .error);
        QVERIFY(runCall(t.c.client
                            ->rpc(u"mark_chat_read"_s, RpcArguments().add(u"p_chat_id"_s, t.chatId))
                            .execute())
                    .error);
        // Looks at the row as well as the error, so a call that reported a failure after marking
        // the message would still be caught.
        QVERIFY(stored(messageId).value(u"read_at"_s).isNull());
        QVERIFY(runCall(t.c.client->from(u"chat_reports"_s)
                            .insert(QJsonObject{{u"chat_id"_s, t.chatId},
                                                {u"reporter_id"_s, t.c.id},
                                                {u"reason"_s, u"x"_s}})
                            .execute())
                    .error);
        // A's own report is stored, yet not even A reads it back.
        QVERIFY(runCall(t.a.client->from(u"chat_reports"_s)
                            .insert(QJsonObject{{u"chat_id"_s, t.chatId},
                                                {u"reporter_id"_s, t.a.id},
                                                {u"reason"_s, u"سبب"_s}})
                            .execute())
                    .ok());
        QCOMPARE(rowsOf(t.a, u"chat_reports"_s, u"chat_id"_s, t.chatId), 0);
    }

    // The sender changes the text, the receiver only the read mark, and times are the server's.
    void sendersEditReceiversMarkRead() {
        Trio t = trio(u"chat-edits"_s);
        QVERIFY(!t.chatId.isEmpty());
        const QString messageId = first(send(t.a, t.chatId, u"الأصل"_s)).value(u"id"_s).toString();
        QVERIFY(!messageId.isEmpty());
        // B cannot change A's text, nor A mark their own message read.
        QVERIFY(runCall(t.b.client->from(u"messages"_s)
                            .update(QJsonObject{{u"content"_s, u"مزور"_s}})
                            .eq(u"id"_s, messageId)
                            .execute())
                    .error);
        // Whether the server refuses this or quietly keeps the old value is left open; the test
        // only requires that read_at is still null afterwards.
        runCall(t.a.client->from(u"messages"_s)
                    .update(QJsonObject{{u"read_at"_s, u"2020-01-01T00:00:00Z"_s}})
                    .eq(u"id"_s, messageId)
                    .execute());
        QJsonObject row = stored(messageId);
        QCOMPARE(row.value(u"content"_s).toString(), u"الأصل"_s);
        QVERIFY(row.value(u"read_at"_s).isNull());
        // A edits; the edit time is the server's.
        QVERIFY(runCall(t.a.client->from(u"messages"_s)
                            .update(QJsonObject{{u"content"_s, u"معدلة"_s},
                                                {u"edited_at"_s, u"2020-01-01T00:00:00Z"_s}})
                            .eq(u"id"_s, messageId)
                            .execute())
                    .ok());
        row = stored(messageId);
        QCOMPARE(row.value(u"content"_s).toString(), u"معدلة"_s);
        // The edit asked for 2020-01-01, so a stored time beginning with 2020 would mean that the
        // client's value had been kept.
        QVERIFY(!row.value(u"edited_at"_s).toString().startsWith(u"2020"_s));
        // The chat's label follows the newest message.
        const CallOutcome chat = h.admin("GET", u"/rest/v1/chats?id=eq."_s + t.chatId);
        // The label must follow an edit of the newest message too, not just a new one: it was set
        // by the original text and now has to equal the edited one.
        QCOMPARE(chat.data.toArray().first().toObject().value(u"last_message"_s).toString(),
                 u"معدلة"_s);
        // B marks it read; the time is the server's.
        QVERIFY(runCall(t.b.client
                            ->rpc(u"mark_chat_read"_s, RpcArguments().add(u"p_chat_id"_s, t.chatId))
                            .execute())
                    .ok());
        const QString readAt = stored(messageId).value(u"read_at"_s).toString();
        QVERIFY(!readAt.isEmpty());
        // mark_chat_read is given no time at all. The only 2020 value in play is the one A tried
        // to write earlier, and it must not turn up here either.
        QVERIFY(!readAt.startsWith(u"2020"_s));
        // A reply must name a message of the same chat.
        Trio other = trio(u"chat-edits-other"_s);
        // This is the id of a real message, only from another chat, so the refusal below is about
        // the chat and not about an unknown id. The second reply differs from the first in nothing
        // but reply_to_id and has to pass.
        const QString foreign =
            first(send(other.a, other.chatId, u"غريبة"_s)).value(u"id"_s).toString();
        QVERIFY(send(t.b, t.chatId, u"رد"_s, {{u"reply_to_id"_s, foreign}}).error);
        QVERIFY(send(t.b, t.chatId, u"رد"_s, {{u"reply_to_id"_s, messageId}}).ok());
        // Toggling a reaction twice: on, then off; in another's name, refused.
        auto toggle = [&](PolicyUser& user, const QString& as) {
            // The calling client and the user id in the arguments are separate, so the helper can
            // act both honestly (B as B) and in another's name (B as A).
            return runCall(
                user.client
                    ->rpc(u"toggle_message_reaction"_s, RpcArguments()
                                                            .add(u"p_message_id"_s, messageId)
                                                            .add(u"p_user_id"_s, as)
                                                            .add(u"p_type"_s, u"fire"_s))
                    .execute());
        };
        // The function answers with the new state: true when the reaction was put on, false when
        // the same call took it off again. The two lines depend on their order.
        QCOMPARE(toggle(t.b, t.b.id).data, QJsonValue(true));
        QCOMPARE(toggle(t.b, t.b.id).data, QJsonValue(false));
        QVERIFY(toggle(t.b, t.a.id).error);
    }

    // After a block or a change of the receiver's message privacy, the existing chat takes no
    // new message from A, nor an edit of an old one or a reaction.
    void existingChatsFollowTheReceiversRules_data() {
        // "block" and "blocked-by-sender" pick a row in blocks, "off" turns allow_direct_messages
        // to false, and "none" and "followers" are written into privacy_messages as they stand, so
        // their spelling here must be one the backend accepts.
        QTest::addColumn<QString>("change");
        QTest::newRow("B blocks A") << u"block"_s;
        QTest::newRow("A blocks B") << u"blocked-by-sender"_s;
        QTest::newRow("B takes messages from nobody") << u"none"_s;
        QTest::newRow("B takes messages from followers, A not one") << u"followers"_s;
        QTest::newRow("B turns direct messages off") << u"off"_s;
    }
    void existingChatsFollowTheReceiversRules() {
        QFETCH(QString, change);
        Trio t = trio(u"chat-rules"_s);
        QVERIFY(!t.chatId.isEmpty());
        // Both messages have to be sent before the rule changes, since A's sends are refused after
        // it. They leave one message of A's and one of B's to try edits and reactions on.
        const QString before = first(send(t.a, t.chatId, u"قبل"_s)).value(u"id"_s).toString();
        QVERIFY(!before.isEmpty());
        const QString theirs = first(send(t.b, t.chatId, u"رد"_s)).value(u"id"_s).toString();
        QVERIFY(!theirs.isEmpty());
        if (change == u"block"_s || change == u"blocked-by-sender"_s) {
            const bool byB = change == u"block"_s;
            // user_id is the one who blocks and blocked_user_id the one blocked. For "block" that
            // is B blocking A; for "blocked-by-sender" the two are swapped, and A must still be
            // stopped although the block is A's own.
            h.adminInsert(u"blocks"_s, {{u"user_id"_s, byB ? t.b.id : t.a.id},
                                        {u"blocked_user_id"_s, byB ? t.a.id : t.b.id}});
        } else {
            // The settings are B's in all three remaining cases, because it is the receiver's
            // privacy that decides. Nothing makes A a follower of B, so "followers" shuts A out.
            QJsonObject settings{{u"user_id"_s, t.b.id}};
            if (change == u"off"_s)
                settings.insert(u"allow_direct_messages"_s, false);
            else
                settings.insert(u"privacy_messages"_s, change);
            QVERIFY(h.admin("POST", u"/rest/v1/user_settings"_s, settings).ok());
        }
        QVERIFY(send(t.a, t.chatId, u"بعد"_s).error);
        // The two messages from before the change are still there and readable by B; a third would
        // be the refused one.
        QCOMPARE(rowsOf(t.b, u"messages"_s, u"chat_id"_s, t.chatId), 2);
        runCall(t.a.client->from(u"messages"_s)
                    .update(QJsonObject{{u"content"_s, u"معدلة بعد"_s}})
                    .eq(u"id"_s, before)
                    .execute());
        QCOMPARE(stored(before).value(u"content"_s).toString(), u"قبل"_s);
        // Goes over A's own message and B's, so the rule is shown to cover a reaction to either.
        // Each is tried through the function, which must answer with an error, and then by a
        // direct insert, whose reply is dropped because the count after the loop decides.
        for (const QString& message : {before, theirs}) {
            QVERIFY(
                runCall(t.a.client
                            ->rpc(u"toggle_message_reaction"_s, RpcArguments()
                                                                    .add(u"p_message_id"_s, message)
                                                                    .add(u"p_user_id"_s, t.a.id)
                                                                    .add(u"p_type"_s, u"fire"_s))
                            .execute())
                    .error);
            runCall(t.a.client->from(u"message_reactions"_s)
                        .insert(QJsonObject{{u"message_id"_s, message},
                                            {u"user_id"_s, t.a.id},
                                            {u"type"_s, u"fire"_s}})
                        .execute());
        }
        // Filtering by A's id alone covers both messages and both ways of adding a reaction in one
        // count.
        const CallOutcome reactions =
            h.admin("GET", u"/rest/v1/message_reactions?user_id=eq."_s + t.a.id);
        QCOMPARE(reactions.data.toArray().size(), 0);
    }

    // A refused new chat and a statement over the row cap are the caller's to mend: 4xx, with
    // the codes the client words them by.
    void refusalsAnswer4xxWithTheirCodes_data() {
        // A chat with nobody and a chat across a block expect the same 403 and HV001, so neither
        // the status nor the code tells the caller that a block exists. The followers-only refusal
        // has its own code, HV002, which lets the client word it differently.
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("a chat with no one") << u"nobody"_s << 403 << u"HV001"_s;
        QTest::newRow("a chat across a block") << u"block"_s << 403 << u"HV001"_s;
        QTest::newRow("a chat with a followers-only user") << u"followers"_s << 403 << u"HV002"_s;
        QTest::newRow("too many rows at once") << u"rows"_s << 413 << u"54000"_s;
    }
    void refusalsAnswer4xxWithTheirCodes() {
        QFETCH(QString, attempt);
        QFETCH(int, status);
        QFETCH(QString, code);
        PolicyUser a = h.createUser(u"refusal-a"_s);
        PolicyUser b = h.createUser(u"refusal-b"_s);
        const auto chatWith = [&](const QString& other) {
            return runCall(
                a.client
                    ->rpc(u"get_or_create_chat"_s, RpcArguments().add(u"p_other_user_id"_s, other))
                    .execute());
        };
        CallOutcome refused;
        if (attempt == u"nobody"_s) {
            // A well-formed random id that belongs to no user, so the refusal is about the absent
            // person and not about a malformed argument.
            refused = chatWith(QUuid::createUuid().toString(QUuid::WithoutBraces));
        } else if (attempt == u"block"_s) {
            // The chat is opened first and the block comes after it, so the function must refuse
            // even though a chat to return already exists. B is the blocker here and A the caller.
            QVERIFY(chatWith(b.id).ok());
            h.adminInsert(u"blocks"_s, {{u"user_id"_s, b.id}, {u"blocked_user_id"_s, a.id}});
            refused = chatWith(b.id);
        } else if (attempt == u"followers"_s) {
            QVERIFY(
                h.admin("POST", u"/rest/v1/user_settings"_s,
                        QJsonObject{{u"user_id"_s, b.id}, {u"privacy_messages"_s, u"followers"_s}})
                    .ok());
            refused = chatWith(b.id);
        } else {
            const CallOutcome chat = chatWith(b.id);
            QVERIFY(chat.ok());
            // A may write in this chat, so only the number of rows can be at fault. They go out as
            // one insert, i from 0 to 100 making 101 rows in a single statement; sent one by one
            // they would be 101 statements of one row each and would not reach the cap.
            QJsonArray rows;
            for (int i = 0; i < 101; ++i)
                rows.append(QJsonObject{{u"chat_id"_s, chat.data.toString()},
                                        {u"sender_id"_s, a.id},
                                        {u"content"_s, QString::number(i)}});
            refused = runCall(a.client->from(u"messages"_s).insert(rows).execute());
        }
        // This has to stand before the next two lines: a failed QVERIFY leaves the slot, so an
        // empty error is never dereferenced.
        QVERIFY(refused.error);
        QCOMPARE(refused.error->status, status);
        QCOMPARE(refused.error->code, code);
    }

    // Every user reads the official chat; only the official account writes in it; reads are
    // each user's own, and it can be neither archived nor hidden.
    void theOfficialChatIsReadOnly() {
        PolicyUser official = h.createUser(u"chat-official"_s);
        PolicyUser reader = h.createUser(u"chat-official-reader"_s);
        // The reader was never added to this chat by the test and still sees its row.
        QCOMPARE(rowsOf(reader, u"chats"_s, u"id"_s, kOfficialChat), 1);
        QVERIFY(send(reader, kOfficialChat, u"ليس لي"_s).error);

        // The backend takes the official account from this setting. Its current value is kept so
        // that it can be put back after the one message is sent.
        const CallOutcome setting =
            h.admin("GET", u"/rest/v1/app_settings?key=eq.official_user_id"_s);
        const QJsonValue previous = setting.data.toArray().first().toObject().value(u"value"_s);
        h.admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
                QJsonObject{{u"value"_s, official.id}});
        const CallOutcome sent = send(official, kOfficialChat, u"تحديث رسمي"_s);
        // Restored before the send is checked, not after: a failed QVERIFY would leave the slot at
        // once, and the test's account would stay the official one for whatever runs next.
        h.admin("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
                QJsonObject{{u"value"_s, previous}});
        QVERIFY2(sent.ok(), sent.error ? qPrintable(sent.error->message) : "");
        const QString messageId = first(sent).value(u"id"_s).toString();
        QVERIFY(
            runCall(
                reader.client->from(u"messages"_s).select(u"id"_s).eq(u"id"_s, messageId).execute())
                .data.toArray()
                .size() == 1);
        // Returns -1 when the official chat is not in the user's summaries or carries no whole
        // number, so a missing chat cannot be mistaken for one with nothing unread.
        auto unread = [&](PolicyUser& user) {
            const CallOutcome o = runCall(user.client->rpc(u"get_chat_summaries"_s).execute());
            for (const QJsonValue& v : o.data.toArray())
                if (v.toObject().value(u"chat_id"_s).toString() == kOfficialChat)
                    return v.toObject().value(u"unread_count"_s).toInt(-1);
            return -1;
        };
        // At least 1 and not exactly 1, because the chat is shared and may hold other messages the
        // reader has not read.
        const int before = unread(reader);
        QVERIFY(before >= 1);
        QVERIFY(runCall(reader.client
                            ->rpc(u"mark_chat_read"_s,
                                  RpcArguments().add(u"p_chat_id"_s, kOfficialChat))
                            .execute())
                    .ok());
        QCOMPARE(unread(reader), 0);
        // The shared row stays unread: nobody's read is another's.
        QVERIFY(stored(messageId).value(u"read_at"_s).isNull());
        // The official chat is every user's: its message goes, so that other tests' counts
        // see none of it.
        h.admin("DELETE", u"/rest/v1/messages?id=eq."_s + messageId);
        // The row is in the reader's own name, so the refusal cannot be about touching another
        // user's settings; it has to come from the chat being the official one.
        QVERIFY(runCall(reader.client->from(u"chat_visibility"_s)
                            .upsert(QJsonObject{{u"chat_id"_s, kOfficialChat},
                                                {u"user_id"_s, reader.id},
                                                {u"archived"_s, true}})
                            .execute())
                    .error);
    }

    // The realtime side: C's streams receive nothing of the chat, C cannot join its typing
    // channel, and B hears A's typing stamped with A's verified id.
    void realtimeReachesOnlyMembers() {
        Trio t = trio(u"chat-realtime"_s);
        QVERIFY(!t.chatId.isEmpty());
        QObject context;
        // Each listener replaces its array with the rows it was handed, so these hold the latest
        // state of a stream and not a history of it.
        QJsonArray bMessages, cMessages, cReactions, cChats;
        // C's three streams share one counter: one emission from each makes the 3 that is waited
        // for below.
        int cEmits = 0, bEmits = 0;
        (*t.b.client)
            .from(u"messages"_s)
            .stream({u"id"_s})
            .eq(u"chat_id"_s, t.chatId)
            .listen(&context, [&](const QJsonArray& rows) {
                bMessages = rows;
                ++bEmits;
            });
        (*t.c.client)
            .from(u"messages"_s)
            .stream({u"id"_s})
            .eq(u"chat_id"_s, t.chatId)
            .listen(&context, [&](const QJsonArray& rows) {
                cMessages = rows;
                ++cEmits;
            });
        (*t.c.client)
            .from(u"message_reactions"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& rows) {
                cReactions = rows;
                ++cEmits;
            });
        (*t.c.client)
            .from(u"chats"_s)
            .stream({u"id"_s})
            .listen(&context, [&](const QJsonArray& rows) {
                cChats = rows;
                ++cEmits;
            });

        // Typing: B listens privately, C tries to join.
        halvio::supabase::RealtimeChannelConfig config;
        // A private channel is authorised by the server when a client joins, and that is the step
        // where C has to be turned away. With broadcastSelf off, a sender does not hear its own
        // typing.
        config.isPrivate = true;
        config.broadcastSelf = false;
        QList<QJsonObject> heardByB;
        QStringList bStatus, cStatus;
        const QString topic = u"chat_typing:"_s + t.chatId;
        auto* bChannel = t.b.client->channel(topic, config);
        // The handler is attached before subscribing, so no broadcast can arrive between joining
        // and listening.
        bChannel->onBroadcast(u"typing"_s, [&](const QJsonObject& m) { heardByB.append(m); })
            .subscribe([&](halvio::supabase::RealtimeSubscribeStatus s, const QString&) {
                bStatus << halvio::supabase::toString(s);
            });
        auto* cChannel = t.c.client->channel(topic, config);
        int heardByC = 0;
        cChannel->onBroadcast(u"typing"_s, [&](const QJsonObject&) { ++heardByC; })
            .subscribe([&](halvio::supabase::RealtimeSubscribeStatus s, const QString&) {
                cStatus << halvio::supabase::toString(s);
            });
        auto* aChannel = t.a.client->channel(topic, config);
        QStringList aStatus;
        aChannel->subscribe([&](halvio::supabase::RealtimeSubscribeStatus s, const QString&) {
            aStatus << halvio::supabase::toString(s);
        });
        // The callbacks write into local variables by reference. The guard is declared after those
        // variables and so runs before they are destroyed, even when a failed QVERIFY returns
        // early; a channel left open could otherwise call into variables that no longer exist.
        const auto cleanup = qScopeGuard([&] {
            t.a.client->removeChannel(aChannel);
            t.b.client->removeChannel(bChannel);
            t.c.client->removeChannel(cChannel);
        });
        // Nothing is sent until the streams have answered and A and B have joined. A broadcast
        // reaches those already on the channel, so sending sooner could lose it for B, and C's
        // silence would prove little.
        QVERIFY(waitFor([&] { return bEmits > 0 && cEmits >= 3; }, 20000));
        QVERIFY(waitFor([&] { return bStatus.contains(u"SUBSCRIBED"_s); }, 20000));
        QVERIFY(waitFor([&] { return aStatus.contains(u"SUBSCRIBED"_s); }, 20000));
        QVERIFY(waitFor([&] { return cStatus.contains(u"CHANNEL_ERROR"_s); }, 20000));
        // The list keeps every status C was given, so this also rules out a join that succeeded
        // first and failed afterwards.
        QVERIFY(!cStatus.contains(u"SUBSCRIBED"_s));

        // The message and B's reaction to it are the changes that C's streams would show if they
        // leaked.
        const CallOutcome sent = send(t.a, t.chatId, u"مباشر"_s);
        QVERIFY(sent.ok());
        const QString messageId = first(sent).value(u"id"_s).toString();
        QVERIFY(
            runCall(t.b.client
                        ->rpc(u"toggle_message_reaction"_s, RpcArguments()
                                                                .add(u"p_message_id"_s, messageId)
                                                                .add(u"p_user_id"_s, t.b.id)
                                                                .add(u"p_type"_s, u"like"_s))
                        .execute())
                .ok());
        // A speaks for B in the payload; the server stamps A.
        halvio::test::await(aChannel->sendBroadcast(u"typing"_s, QJsonObject{{u"uid"_s, t.b.id}}));
        // B receiving both the message and the typing shows that they were delivered, so the watch
        // over C starts only once there was something to leak. The sender_id B hears is A's
        // although the payload's uid names B.
        QVERIFY(waitFor([&] { return bMessages.size() == 1 && !heardByB.isEmpty(); }, 20000));
        QCOMPARE(heardByB.first().value(u"sender_id"_s).toString(), t.a.id);
        // That something does not arrive cannot be waited for, so the condition is watched for
        // 1500 ms and fails as soon as it turns false.
        QVERIFY(halvio::test::staysTrue(
            [&] {
                // C's streams of chats and reactions have no filter and may rightly hold other
                // rows, so they are searched for this chat and this message. The message stream is
                // filtered by the chat's id and therefore has to stay empty altogether.
                for (const QJsonValue& v : cChats)
                    if (v.toObject().value(u"id"_s).toString() == t.chatId)
                        return false;
                for (const QJsonValue& v : cReactions)
                    if (v.toObject().value(u"message_id"_s).toString() == messageId)
                        return false;
                return cMessages.isEmpty() && heardByC == 0;
            },
            std::chrono::milliseconds(1500)));
    }
};

// Runs the slots under a QCoreApplication, which gives the network and realtime code its event
// loop without needing a display.
QTEST_GUILESS_MAIN(ChatsPoliciesTest)
#include "chats_policies_test.moc"
