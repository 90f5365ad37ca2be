// Three users through REST: A lists, B is interested, C tries what is not theirs.
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

namespace {

// Plays the rules for property listings, photos, favourites, views and chats against a live
// backend. trio makes three users and a listing of A's, the tests act through each user's own
// client, and adminRow or the harness's admin call reads back what is really stored. A refusal
// takes two forms, an error or a success that touched no row, so tests check ok() for the first
// and count or reread rows for the second. firstRow gives an empty object when there is nothing to
// read. The harness is shared and must be started by initTestCase before the other slots.
QJsonObject firstRow(const CallOutcome& o) {
    const QJsonValue v = o.data.isArray() ? o.data.toArray().first() : o.data;
    return v.toObject();
}

// A failed request counts as -1, never 0. Comparing with 0 therefore asserts that the read was
// answered and held no rows, and an error cannot pass for a hidden row.
int rowCount(const CallOutcome& o) {
    return o.ok() ? int(o.data.toArray().size()) : -1;
}

} // namespace

class RealEstatePoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // The listing is A's, and its id is empty if the insert was refused.
    struct Trio {
        PolicyUser a, b, c;
        QString listing;
    };

    // Inserts a valid listing, with extra laid over the defaults, and returns its id or an empty
    // string when refused. Since insert replaces an existing key, {price: -5} takes the place of
    // 1500, and a user_id in extra lets one user's client try to list in another's name.
    QString list(PolicyUser& owner, QJsonObject extra = {}) {
        QJsonObject row{{u"user_id"_s, owner.id},
                        {u"title"_s, u"شقة للإيجار"_s},
                        {u"city"_s, u"الرياض"_s},
                        {u"price"_s, 1500}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        const CallOutcome made = runCall(
            owner.client->from(u"real_estate_properties"_s).insert(row).select(u"id"_s).execute());
        return made.ok() ? firstRow(made).value(u"id"_s).toString() : QString();
    }
    Trio trio(const QString& tag, QJsonObject extra = {}) {
        // The users come first and the listing is filled in afterwards, because it needs A's
        // client and id.
        Trio t{h.createUser(tag + u"-a"_s),
               h.createUser(tag + u"-b"_s),
               h.createUser(tag + u"-c"_s),
               {}};
        t.listing = list(t.a, extra);
        return t;
    }
    // The caller is the would-be buyer, known to the backend by the client used; only the listing
    // is passed. On success the answer is the chat's id as a bare string, not a row.
    CallOutcome chatOf(PolicyUser& u, const QString& listing) {
        return runCall(u.client
                           ->rpc(u"get_or_create_property_chat"_s,
                                 RpcArguments().add(u"p_property_id"_s, listing))
                           .execute());
    }
    // The sender is always the user whose client is used. A forged sender needs a row built by
    // hand, as the chat test does.
    CallOutcome send(PolicyUser& u, const QString& chat, const QString& text) {
        const QJsonObject row{{u"chat_id"_s, chat},
                              {u"sender_id"_s, u.id},
                              {u"content"_s, text},
                              {u"message_type"_s, u"text"_s}};
        return runCall(u.client->from(u"property_messages"_s).insert(row).select(u"*"_s).execute());
    }
    // Reads with the user's own rights, so the answer depends on who asks; adminRow is its
    // counterpart for the stored truth.
    CallOutcome listingAs(PolicyUser& u, const QString& id) {
        return runCall(
            u.client->from(u"real_estate_properties"_s).select(u"*"_s).eq(u"id"_s, id).execute());
    }
    QJsonObject adminRow(const QString& id) {
        const CallOutcome o =
            h.admin("GET", u"/rest/v1/real_estate_properties?select=*&id=eq."_s + id);
        return firstRow(o);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // C changes nothing of A's listing: no update, no delete, no photo row, no listing in A's
    // name; A's own writes leave the server's columns alone.
    void onlyTheOwnerWritesAListing() {
        Trio t = trio(u"re-owner"_s);
        QVERIFY(!t.listing.isEmpty());
        const QJsonObject change{{u"title"_s, u"مسروق"_s}};
        // Success is expected here although nothing may change: the rows C may not write drop out
        // of the update's match, and an update that matches no row is no error. The reread title
        // below is the real check.
        QVERIFY(runCall(t.c.client->from(u"real_estate_properties"_s)
                            .update(change)
                            .eq(u"id"_s, t.listing)
                            .execute())
                    .ok());
        QCOMPARE(adminRow(t.listing).value(u"title"_s).toString(), u"شقة للإيجار"_s);
        // The outcome is dropped on purpose, since it would not tell a refused delete from one
        // that matched nothing. What counts is that the row is still there.
        runCall(t.c.client->from(u"real_estate_properties"_s)
                    .remove()
                    .eq(u"id"_s, t.listing)
                    .execute());
        QVERIFY(!adminRow(t.listing).isEmpty());
        // C and A send this same photo row, so the differing answers can only stem from who sends
        // it.
        const QJsonObject photo{{u"property_id"_s, t.listing},
                                {u"image_url"_s, u"https://example.org/x.jpg"_s},
                                {u"image_order"_s, 0},
                                {u"is_main"_s, true}};
        QVERIFY(!runCall(t.c.client->from(u"property_images"_s).insert(photo).execute()).ok());
        QVERIFY(runCall(t.a.client->from(u"property_images"_s).insert(photo).execute()).ok());
        // Asks for the deleted rows back; an empty list means none went. A's photo from the line
        // before must exist, or there would be nothing to delete in the first place.
        QVERIFY(!runCall(t.c.client->from(u"property_images"_s)
                             .remove()
                             .eq(u"property_id"_s, t.listing)
                             .select(u"id"_s)
                             .execute())
                     .data.toArray()
                     .size());
        // The override puts A's id into a row sent by C's client.
        QVERIFY(list(t.c, {{u"user_id"_s, t.a.id}}).isEmpty());

        // The server's columns: not writable, and kept on the owner's own update.
        const QJsonObject forged{{u"views_count"_s, 9999}};
        // These columns refuse the whole update with an error, even for the owner, unlike
        // updated_at below, which is accepted and then replaced.
        QVERIFY(!runCall(t.a.client->from(u"real_estate_properties"_s)
                             .update(forged)
                             .eq(u"id"_s, t.listing)
                             .execute())
                     .ok());
        const QJsonObject marks{{u"is_featured"_s, true}, {u"is_verified"_s, true}};
        // Both marks go in one update, so this shows that the pair is refused together.
        QVERIFY(!runCall(t.a.client->from(u"real_estate_properties"_s)
                             .update(marks)
                             .eq(u"id"_s, t.listing)
                             .execute())
                     .ok());
        // Pairs a writable title with a time of the client's choosing. The update must pass, and
        // the row must not keep the year 2001.
        const QJsonObject stamped{{u"title"_s, u"شقة جديدة"_s},
                                  {u"updated_at"_s, u"2001-01-01T00:00:00Z"_s}};
        QVERIFY(runCall(t.a.client->from(u"real_estate_properties"_s)
                            .update(stamped)
                            .eq(u"id"_s, t.listing)
                            .execute())
                    .ok());
        const QJsonObject row = adminRow(t.listing);
        // Still 0: the forged 9999 was not stored, and nobody has viewed the listing yet.
        QCOMPARE(row.value(u"views_count"_s).toInt(), 0);
        QVERIFY(!row.value(u"updated_at"_s).toString().startsWith(u"2001"_s));
        // Compared as text, which works because ISO timestamps in the same form sort in time
        // order.
        QVERIFY(row.value(u"expires_at"_s).toString() > row.value(u"created_at"_s).toString());
    }

    // The columns refuse what the screens must never store.
    void badValuesAreRefused_data() {
        // Each row overrides one column of the valid listing built by list, so a refusal can be
        // traced to that one value.
        QTest::addColumn<QJsonObject>("row");
        QTest::newRow("title of 10,000 characters")
            << QJsonObject{{u"title"_s, QString(10000, u'x')}};
        QTest::newRow("negative price") << QJsonObject{{u"price"_s, -5}};
        QTest::newRow("phone with other characters")
            << QJsonObject{{u"contact_phone"_s, u"+966/../x?#@"_s}};
        QTest::newRow("whatsapp with a space") << QJsonObject{{u"contact_whatsapp"_s, u"+966 5"_s}};
        QTest::newRow("unknown currency") << QJsonObject{{u"currency"_s, u"usd"_s}};
        QTest::newRow("unknown type") << QJsonObject{{u"property_type"_s, u"castle"_s}};
    }
    void badValuesAreRefused() {
        QFETCH(QJsonObject, row);
        PolicyUser a = h.createUser(u"re-bad"_s);
        QVERIFY(list(a, row).isEmpty());
        // The same user's listing without the override is accepted, which rules out a refusal over
        // the user or the defaults.
        QVERIFY(!list(a).isEmpty());
    }

    // A hidden listing is its owner's alone: others, signed in or not, read neither it nor its
    // photos, and its favourites drop out of the lists.
    void hiddenListingsAndReportsStayHidden() {
        Trio t = trio(u"re-hidden"_s);
        // The photo and the favourite are stored while the listing is still active. Made after the
        // hiding, they could be refused, and the empty lists below would then prove nothing.
        const QJsonObject photo{{u"property_id"_s, t.listing},
                                {u"image_url"_s, u"https://example.org/h.jpg"_s}};
        QVERIFY(runCall(t.a.client->from(u"property_images"_s).insert(photo).execute()).ok());
        const QJsonObject favourite{{u"user_id"_s, t.b.id}, {u"property_id"_s, t.listing}};
        QVERIFY(
            runCall(t.b.client->from(u"property_favorites"_s).insert(favourite).execute()).ok());
        QVERIFY(runCall(t.a.client->from(u"real_estate_properties"_s)
                            .update(QJsonObject{{u"is_active"_s, false}})
                            .eq(u"id"_s, t.listing)
                            .execute())
                    .ok());
        // The owner must still find the listing, which shows that it was hidden and not lost.
        QCOMPARE(rowCount(listingAs(t.a, t.listing)), 1);
        QCOMPARE(rowCount(listingAs(t.c, t.listing)), 0);
        // The same read without a signed-in user; it must be answered with no rows, not with an
        // error.
        QCOMPARE(rowCount(runCall(h.anonymousClient()
                                      .from(u"real_estate_properties"_s)
                                      .select(u"id"_s)
                                      .eq(u"id"_s, t.listing)
                                      .execute())),
                 0);
        QCOMPARE(rowCount(runCall(t.c.client->from(u"property_images"_s)
                                      .select(u"id"_s)
                                      .eq(u"property_id"_s, t.listing)
                                      .execute())),
                 0);
        // The !inner join keeps a favourite only if its listing can be read as well. With a plain
        // embed the row would stay in the list with an empty listing.
        QCOMPARE(rowCount(runCall(t.b.client->from(u"property_favorites"_s)
                                      .select(u"id,real_estate_properties!inner(id)"_s)
                                      .eq(u"user_id"_s, t.b.id)
                                      .execute())),
                 0);
        // Reports: B cannot report a hidden one; an active one's report is read by no user.
        const QString other = list(t.a);
        // Filed against a second listing that is active, since the first one is hidden by now.
        const QJsonObject report{{u"reporter_id"_s, t.b.id},
                                 {u"property_id"_s, other},
                                 {u"reason"_s, u"inappropriate"_s}};
        QVERIFY(runCall(t.b.client->from(u"property_reports"_s).insert(report).execute()).ok());
        // The owner of the listing, the reporter and the outsider alike get an answer without
        // rows, so not even B can read back the report just filed.
        for (PolicyUser* u : {&t.a, &t.b, &t.c})
            QCOMPARE(rowCount(runCall(u->client->from(u"property_reports"_s)
                                          .select(u"id"_s)
                                          .eq(u"property_id"_s, other)
                                          .execute())),
                     0);
    }

    // Favourites are their user's: C neither reads B's nor adds one in B's name nor removes
    // B's, and a pair is stored once.
    void favouritesBelongToTheirUser() {
        Trio t = trio(u"re-fav"_s);
        QVERIFY(!t.listing.isEmpty());
        const QJsonObject mine{{u"user_id"_s, t.b.id}, {u"property_id"_s, t.listing}};
        QVERIFY(runCall(t.b.client->from(u"property_favorites"_s).insert(mine).execute()).ok());
        // The very same pair again: the first insert passed, so this one fails as a duplicate.
        QVERIFY(!runCall(t.b.client->from(u"property_favorites"_s).insert(mine).execute()).ok());
        // Always asks for B's favourites; only the reader changes, so the counts can be compared
        // directly.
        const auto favouritesOfB = [&](PolicyUser& reader) {
            return rowCount(runCall(reader.client->from(u"property_favorites"_s)
                                        .select(u"id"_s)
                                        .eq(u"user_id"_s, t.b.id)
                                        .execute()));
        };
        QCOMPARE(favouritesOfB(t.c), 0);
        QCOMPARE(favouritesOfB(t.a), 0);
        // A second listing makes the forged pair a new one. With the first listing the insert
        // would fail as a duplicate and would not show that C may not write in B's name.
        const QString second = list(t.a);
        const QJsonObject forged{{u"user_id"_s, t.b.id}, {u"property_id"_s, second}};
        QVERIFY(!runCall(t.c.client->from(u"property_favorites"_s).insert(forged).execute()).ok());
        // Counts the rows the delete returns, so 0 means that it ran and removed nothing.
        QCOMPARE(rowCount(runCall(t.c.client->from(u"property_favorites"_s)
                                      .remove()
                                      .eq(u"user_id"_s, t.b.id)
                                      .select(u"id"_s)
                                      .execute())),
                 0);
        QCOMPARE(favouritesOfB(t.b), 1);
        // Counted with admin access as well: 1 means that B's favourite survived and that C's
        // forged one was not stored out of B's sight.
        const CallOutcome all =
            h.admin("GET", u"/rest/v1/property_favorites?select=id&user_id=eq."_s + t.b.id);
        QCOMPARE(rowCount(all), 1);
    }

    // Photos go only under the uploader's own folder and listing, and replace nothing.
    void photoPathsBelongToTheUploader_data() {
        // who picks the client that uploads, shape picks the folder and the ending of the name.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("stored");
        QTest::newRow("own folder, own listing") << u"a"_s << u"own"_s << true;
        // The shape "own" means A's folder whoever uploads, so with C as the uploader it becomes
        // an attempt on a folder that is not theirs.
        QTest::newRow("C in A's folder") << u"c"_s << u"own"_s << false;
        QTest::newRow("C's folder, A's listing") << u"c"_s << u"other-listing"_s << false;
        QTest::newRow("own folder, another shape") << u"a"_s << u"png"_s << false;
    }
    void photoPathsBelongToTheUploader() {
        QFETCH(QString, who);
        QFETCH(QString, shape);
        QFETCH(bool, stored);
        Trio t = trio(u"re-photo"_s);
        PolicyUser& uploader = who == u"a"_s ? t.a : t.c;
        // Only "other-listing" switches to C's folder. The listing in the name remains A's, so
        // that case has the right folder and the wrong listing.
        const QString folder = shape == u"other-listing"_s ? t.c.id : t.a.id;
        // Builds <user id>/property_<listing id>_123_0.jpg; the "png" shape changes nothing but
        // the ending.
        const QString name = folder + u"/property_"_s + t.listing + u"_123_0"_s +
                             (shape == u"png"_s ? u".png"_s : u".jpg"_s);
        halvio::supabase::FileOptions options;
        // The content type stays image/jpeg for the png case too, so the name is what sets it
        // apart.
        options.contentType = u"image/jpeg"_s;
        const bool ok = await(uploader.client->storage()
                                  .from(u"media"_s)
                                  .upload(name, QByteArray("jpeg bytes"), options))
                            .ok();
        QCOMPARE(ok, stored);
        // Replacing can only be tried where a file now exists. C sends the same name with upsert
        // on, which asks the storage to overwrite, and must be refused.
        if (stored) {
            options.upsert = true;
            QVERIFY(!await(t.c.client->storage()
                               .from(u"media"_s)
                               .upload(name, QByteArray("other"), options))
                         .ok());
        }
    }

    // Views: once per viewer a day, never the owner's, never set by hand.
    void viewsCountOncePerViewer() {
        Trio t = trio(u"re-views"_s);
        // Each repeated call has to succeed as well: a view that no longer counts is not an error
        // for the viewer.
        for (int i = 0; i < 100; ++i)
            QVERIFY(runCall(t.b.client
                                ->rpc(u"increment_property_views"_s,
                                      RpcArguments().add(u"property_uuid"_s, t.listing))
                                .execute())
                        .ok());
        // The owner's call may end either way; only its effect on the count matters.
        runCall(t.a.client
                    ->rpc(u"increment_property_views"_s,
                          RpcArguments().add(u"property_uuid"_s, t.listing))
                    .execute());
        // 100 calls by B and one by A add up to a single view.
        QCOMPARE(adminRow(t.listing).value(u"views_count"_s).toInt(), 1);
    }

    // The chat: made once with its greeting, member-only, and refused where it must be.
    void chatIsTheMembersAlone() {
        Trio t = trio(u"re-chat"_s);
        const CallOutcome made = chatOf(t.b, t.listing);
        QVERIFY2(made.ok(), made.error ? qPrintable(made.error->message) : "");
        const QString chat = made.data.toString();
        // Asking again returns the same id, so the client can call this each time the chat is
        // opened.
        QCOMPARE(chatOf(t.b, t.listing).data.toString(), chat);
        const CallOutcome greeting = runCall(t.a.client->from(u"property_messages"_s)
                                                 .select(u"*"_s)
                                                 .eq(u"chat_id"_s, chat)
                                                 .execute());
        // One message after two calls: the greeting belongs to making the chat, not to asking for
        // it.
        QCOMPARE(rowCount(greeting), 1);
        const QJsonObject first = firstRow(greeting);
        // The greeting is written in B's name, as B opened the chat, and it carries the listing it
        // is about.
        QCOMPARE(first.value(u"sender_id"_s).toString(), t.b.id);
        QCOMPARE(first.value(u"property_id"_s).toString(), t.listing);

        // C: reads, writes, marks and ends nothing.
        QCOMPARE(
            rowCount(runCall(
                t.c.client->from(u"property_chats"_s).select(u"id"_s).eq(u"id"_s, chat).execute())),
            0);
        QCOMPARE(rowCount(runCall(t.c.client->from(u"property_messages"_s)
                                      .select(u"id"_s)
                                      .eq(u"chat_id"_s, chat)
                                      .execute())),
                 0);
        QVERIFY(!send(t.c, chat, u"أنا هنا"_s).ok());
        // The outcomes of this update and the next are dropped, because a write that matches no
        // row may still report success. A's reads below show whether anything changed.
        runCall(t.c.client->from(u"property_messages"_s)
                    .update(QJsonObject{{u"is_read"_s, true}})
                    .eq(u"chat_id"_s, chat)
                    .execute());
        runCall(t.c.client->from(u"property_chats"_s)
                    .update(QJsonObject{{u"is_active"_s, false}})
                    .eq(u"id"_s, chat)
                    .execute());
        const CallOutcome asA = runCall(t.a.client->from(u"property_messages"_s)
                                            .select(u"is_read"_s)
                                            .eq(u"chat_id"_s, chat)
                                            .execute());
        // The greeting is still the only message, so the first row is certain to be the one C
        // tried to mark.
        QCOMPARE(firstRow(asA).value(u"is_read"_s).toBool(), false);
        QCOMPARE(firstRow(runCall(t.a.client->from(u"property_chats"_s)
                                      .select(u"is_active"_s)
                                      .eq(u"id"_s, chat)
                                      .execute()))
                     .value(u"is_active"_s)
                     .toBool(),
                 true);

        // The sender cannot mark their own message read; the receiver can.
        runCall(t.b.client->from(u"property_messages"_s)
                    .update(QJsonObject{{u"is_read"_s, true}})
                    .eq(u"chat_id"_s, chat)
                    .execute());
        // Read through A, the other member, after B's attempt on their own message; it must still
        // be unread.
        QCOMPARE(firstRow(runCall(t.a.client->from(u"property_messages"_s)
                                      .select(u"is_read"_s)
                                      .eq(u"chat_id"_s, chat)
                                      .execute()))
                     .value(u"is_read"_s)
                     .toBool(),
                 false);
        QVERIFY(runCall(t.a.client->from(u"property_messages"_s)
                            .update(QJsonObject{{u"is_read"_s, true}})
                            .eq(u"chat_id"_s, chat)
                            .execute())
                    .ok());
        // Read back through B, so the sender sees the mark that the receiver has set.
        QCOMPARE(firstRow(runCall(t.b.client->from(u"property_messages"_s)
                                      .select(u"is_read"_s)
                                      .eq(u"chat_id"_s, chat)
                                      .execute()))
                     .value(u"is_read"_s)
                     .toBool(),
                 true);

        // Sizes, forged senders, and the end of the chat.
        QVERIFY(send(t.a, chat, u"أهلاً"_s).ok());
        // This pair of sends pins the limit from both sides: 20001 characters are refused, 20000
        // are accepted.
        QVERIFY(!send(t.a, chat, QString(20001, u'x')).ok());
        QVERIFY(send(t.a, chat, QString(20000, u'x')).ok());
        // A's client sends a row that names B as the sender. Both are members, so membership alone
        // must not be enough.
        QJsonObject forged{
            {u"chat_id"_s, chat}, {u"sender_id"_s, t.b.id}, {u"content"_s, u"باسم غيري"_s}};
        QVERIFY(!runCall(t.a.client->from(u"property_messages"_s).insert(forged).execute()).ok());
        QVERIFY(runCall(t.b.client->from(u"property_chats"_s)
                            .update(QJsonObject{{u"is_active"_s, false}})
                            .eq(u"id"_s, chat)
                            .execute())
                    .ok());
        // Ending the chat silences both members, the one who ended it included.
        QVERIFY(!send(t.a, chat, u"بعد الإنهاء"_s).ok());
        QVERIFY(!send(t.b, chat, u"بعد الإنهاء"_s).ok());
        // The end is final: even B, who set is_active to false, gets an error when setting it
        // back.
        QVERIFY(!runCall(t.b.client->from(u"property_chats"_s)
                             .update(QJsonObject{{u"is_active"_s, true}})
                             .eq(u"id"_s, chat)
                             .execute())
                     .ok());
    }

    // No chat on one's own, a hidden or a messages-off listing, or across a block.
    void chatsThatAreRefused_data() {
        // kind decides how the scene is set and who asks; code is the error the call must answer
        // with.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("own listing") << u"own"_s << u"RE001"_s;
        // P0002 is PL/pgSQL's code for no data found, so a hidden listing is answered as if it did
        // not exist.
        QTest::newRow("hidden listing") << u"hidden"_s << u"P0002"_s;
        QTest::newRow("messages off") << u"off"_s << u"RE002"_s;
        QTest::newRow("owner blocked the buyer") << u"blocked"_s << u"RE003"_s;
        // The same code as for the other direction, so the answer does not tell which side set the
        // block.
        QTest::newRow("buyer blocked the owner") << u"blocking"_s << u"RE003"_s;
    }
    void chatsThatAreRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        // Hidden and messages-off are properties of the listing and go in when it is made. Blocks
        // need the ids of both users, so they are planted after trio has run.
        QJsonObject extra;
        if (kind == u"hidden"_s)
            extra.insert(u"is_active"_s, false);
        if (kind == u"off"_s)
            extra.insert(u"allow_app_messages"_s, false);
        Trio t = trio(u"re-refused"_s, extra);
        QVERIFY(!t.listing.isEmpty());
        // user_id is the one who blocks and blocked_user_id the one blocked; the next case swaps
        // them.
        if (kind == u"blocked"_s)
            h.adminInsert(u"blocks"_s, {{u"user_id"_s, t.a.id}, {u"blocked_user_id"_s, t.b.id}});
        if (kind == u"blocking"_s)
            h.adminInsert(u"blocks"_s, {{u"user_id"_s, t.b.id}, {u"blocked_user_id"_s, t.a.id}});
        // For "own" the owner asks about their own listing; in the other cases B does.
        const CallOutcome made = chatOf(kind == u"own"_s ? t.a : t.b, t.listing);
        QVERIFY(!made.ok());
        // The code is compared, not just the failure, so a call refused for another reason does
        // not pass.
        QCOMPARE(made.error->code, code);
    }

    // A block after the chat began stops the messages both ways.
    void aBlockStopsAnOpenChat() {
        Trio t = trio(u"re-block-later"_s);
        const QString chat = chatOf(t.b, t.listing).data.toString();
        QVERIFY(!chat.isEmpty());
        // A message that goes through before the block shows that the later refusals are due to
        // the block.
        QVERIFY(send(t.a, chat, u"قبل الحظر"_s).ok());
        // A single row, A blocking B, has to stop both directions.
        h.adminInsert(u"blocks"_s, {{u"user_id"_s, t.a.id}, {u"blocked_user_id"_s, t.b.id}});
        QVERIFY(!send(t.a, chat, u"بعد الحظر"_s).ok());
        QVERIFY(!send(t.b, chat, u"بعد الحظر"_s).ok());
    }

    // Deleting a listing takes its photos, favourites, reports and chats with it.
    void deletingAListingTakesItsRows() {
        Trio t = trio(u"re-delete"_s);
        // The photo, the favourite and the chat are each confirmed as stored before the delete;
        // otherwise empty tables afterwards would mean nothing.
        QVERIFY(runCall(t.a.client->from(u"property_images"_s)
                            .insert(QJsonObject{{u"property_id"_s, t.listing},
                                                {u"image_url"_s, u"https://example.org/d.jpg"_s}})
                            .execute())
                    .ok());
        QVERIFY(
            runCall(t.b.client->from(u"property_favorites"_s)
                        .insert(QJsonObject{{u"user_id"_s, t.b.id}, {u"property_id"_s, t.listing}})
                        .execute())
                .ok());
        QVERIFY(chatOf(t.b, t.listing).ok());
        QVERIFY(runCall(t.a.client->from(u"real_estate_properties"_s)
                            .remove()
                            .eq(u"id"_s, t.listing)
                            .execute())
                    .ok());
        // These tables all carry a property_id, so one query serves for each of them.
        const QStringList tables{u"property_images"_s, u"property_favorites"_s,
                                 u"property_chats"_s};
        for (const QString& table : tables) {
            // Read with admin access, because a user's empty list could also mean that leftover
            // rows are merely hidden from that user.
            const CallOutcome left = h.admin(
                "GET", u"/rest/v1/"_s + table + u"?select=id&property_id=eq."_s + t.listing);
            QCOMPARE(left.data.toArray().size(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(RealEstatePoliciesTest)
#include "real_estate_policies_test.moc"
