// The owner's edits, the community pictures and the search inside a community through REST:
// owner A, member B, outsider C. Only A edits, archives, disables and stores pictures (in the
// community's own folder of community-images, of a picture type, never over an existing file);
// the storage permission answers for the caller alone; member search matches literally and
// stays inside a private community, and so do its posts.
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

namespace {

// Both uploads and listings go to this bucket; inside it the first path segment is a community id,
// which is what ties a stored picture to a community.
const QString kBucket = u"community-images"_s;

// Encodes a small red square in memory, so uploads carry real PNG bytes. The image is filled first
// because a new QImage holds uninitialised pixels, and the buffer writes straight into the array,
// which is declared before it and so outlives it.
QByteArray png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The fixture is started once and shared, while each test creates its own users and communities
// and so needs no rows from another test. Setup goes through the admin helpers, the action under
// test through a user's own client. In the edit test the outcome is read back as admin, so it does
// not depend on what that user may see.
class CommunityPicturesSearchPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    // Owner and name are inserted after copying the extra fields, so they win over the same keys
    // there. The id comes from the returned row and is an empty string if that row has none.
    QString community(const QString& owner, const QJsonObject& extra = {}) {
        QJsonObject row = extra;
        row.insert(u"owner_id"_s, owner);
        row.insert(u"name"_s, u"مجتمع الصور"_s);
        return h.adminInsert(u"communities"_s, row).value(u"id"_s).toString();
    }
    // Writes the membership as already approved, so no join request is involved. A failed QVERIFY
    // here is recorded against the running test but returns from this helper alone.
    void member(const QString& cid, const QString& user, const QString& role = u"member"_s) {
        QVERIFY(!h.adminInsert(u"community_members"_s, {{u"community_id"_s, cid},
                                                        {u"user_id"_s, user},
                                                        {u"role"_s, role},
                                                        {u"status"_s, u"approved"_s}})
                     .isEmpty());
    }
    // Takes the first row of the reply, so the filter should name a single row, as "id=eq." with a
    // community id does.
    QJsonObject adminRow(const QString& table, const QString& filter) {
        return h.admin("GET", u"/rest/v1/"_s + table + u"?"_s + filter)
            .data.toArray()
            .first()
            .toObject();
    }
    // The select makes the reply carry the rows that were written, which is what changed() counts.
    CallOutcome update(PolicyUser& u, const QString& cid, const QJsonObject& change) {
        return runCall(u.client->from(u"communities"_s)
                           .update(change)
                           .eq(u"id"_s, cid)
                           .select(u"id,name,is_archived,is_disabled"_s)
                           .execute());
    }
    // A refused write may come back as an error or as a success that touched no rows. Both count
    // as unchanged here; a success with at least one row counts as a change.
    static bool changed(const CallOutcome& o) { return o.ok() && !o.data.toArray().isEmpty(); }
    // The declared type travels separately from the bytes, so a test can vary one and keep the
    // other. The answer says whether the upload succeeded, not why it was refused.
    bool upload(PolicyUser& u, const QString& path, const QByteArray& bytes,
                const QString& type = u"image/png"_s, bool upsert = false) {
        halvio::supabase::FileOptions options;
        options.contentType = type;
        options.upsert = upsert;
        return await(u.client->storage().from(kBucket).upload(path, bytes, options)).ok();
    }
    CallOutcome rpc(PolicyUser& u, const QString& name, const RpcArguments& args) {
        return runCall(u.client->rpc(name, args).execute());
    }

private Q_SLOTS:
    // Qt Test runs this before the tests and skips them all if it fails.
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // The owner's writes come back with the row; nobody else's change anything.
    void onlyTheOwnerEdits_data() {
        // The same object is the request body and the expectation: its keys name the columns to
        // compare. Each row runs against a new community, so archiving in one row cannot affect
        // the next.
        QTest::addColumn<QJsonObject>("change");
        QTest::newRow("rename") << QJsonObject{{u"name"_s, u"اسم جديد"_s}};
        QTest::newRow("describe") << QJsonObject{{u"description"_s, u"وصف"_s}};
        QTest::newRow("archive") << QJsonObject{{u"is_archived"_s, true}};
        QTest::newRow("disable") << QJsonObject{{u"is_disabled"_s, true}};
        QTest::newRow("cover") << QJsonObject{{u"cover_url"_s, u"https://example.org/c.png"_s}};
    }
    void onlyTheOwnerEdits() {
        QFETCH(QJsonObject, change);
        PolicyUser a = h.createUser(u"pic-owner"_s);
        PolicyUser b = h.createUser(u"pic-member"_s);
        PolicyUser c = h.createUser(u"pic-outsider"_s);
        const QString cid = community(a.id);
        // The member is given a staff role on purpose: even a manager must not pass as the owner.
        member(cid, b.id, u"manager"_s);
        const QJsonObject before = adminRow(u"communities"_s, u"id=eq."_s + cid);
        // The refused callers go before the owner. After the owner's update the row would already
        // hold the new values, and a write that slipped through could not be told from it.
        QVERIFY(!changed(update(b, cid, change)));
        QVERIFY(!changed(update(c, cid, change)));
        const QJsonObject untouched = adminRow(u"communities"_s, u"id=eq."_s + cid);
        for (auto it = change.begin(); it != change.end(); ++it)
            QCOMPARE(untouched.value(it.key()), before.value(it.key()));
        const CallOutcome mine = update(a, cid, change);
        QVERIFY2(changed(mine), mine.error ? qPrintable(mine.error->message) : "");
        QCOMPARE(mine.data.toArray().first().toObject().value(u"id"_s).toString(), cid);
        // The reply to the update does not select description or cover_url, so for the "describe"
        // and "cover" rows this second read is what shows the new value.
        const QJsonObject after = adminRow(u"communities"_s, u"id=eq."_s + cid);
        for (auto it = change.begin(); it != change.end(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // Deleting stays the owner's procedure.
        QVERIFY(!rpc(b, u"delete_community"_s, {{u"p_community_id"_s, cid}}).ok());
        QVERIFY(!rpc(c, u"delete_community"_s, {{u"p_community_id"_s, cid}}).ok());
    }

    // Pictures: the owner's own folder, a picture name and type, a new name every time.
    void picturesStayTheOwners() {
        PolicyUser a = h.createUser(u"pic-owner"_s);
        PolicyUser b = h.createUser(u"pic-member"_s);
        PolicyUser c = h.createUser(u"pic-outsider"_s);
        const QString cid = community(a.id);
        // The second community really exists and belongs to C, so the later refusal in its folder
        // is about ownership and not about a missing community.
        const QString other = community(c.id);
        member(cid, b.id, u"admin"_s);
        const QByteArray bytes = png();
        const QString path = cid + u"/avatar_1700000000000.png"_s;
        // Both refusals are tried while the path is still free, so an existing file cannot be
        // their cause. The owner's success with the same path and bytes then shows that the caller
        // made the difference.
        QVERIFY(!upload(b, path, bytes));
        QVERIFY(!upload(c, path, bytes));
        QVERIFY(upload(a, path, bytes));
        // No overwrite, not even by the owner, and no other owner's folder.
        QVERIFY(!upload(a, path, bytes, u"image/png"_s, true));
        QVERIFY(!upload(a, other + u"/avatar_1.png"_s, bytes));
        // Only picture names and picture types.
        QVERIFY(!upload(a, cid + u"/notes.html"_s, bytes));
        // The name is acceptable here and the declared type is not; the upload before it is the
        // reverse, a PNG type under an .html name.
        QVERIFY(!upload(a, cid + u"/cover_2.png"_s, "<html>x</html>", u"text/html"_s));
        // A valid name and type one folder deeper is refused too: the file must sit directly in
        // the community's folder.
        QVERIFY(!upload(a, cid + u"/nested/avatar_3.png"_s, bytes));
        // PNG bytes declared as JPEG are accepted, so this case rests on the name and declared
        // type, not on how the bytes are encoded.
        QVERIFY(upload(a, cid + u"/cover_4.jpg"_s, bytes, u"image/jpeg"_s));
        const auto listed = await(a.client->storage().from(kBucket).list(cid));
        QVERIFY(listed.ok());
        // The two entries are the first avatar and cover_4.jpg. A refused upload that had still
        // been stored in this folder would raise the count.
        QCOMPARE(listed.value->size(), 2);
    }

    // The storage permission speaks for the caller only.
    void storagePermissionIsTheCallersOwn_data() {
        QTest::addColumn<bool>("self");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("answer");
        // Each later row changes one thing from this one, first the user asked about, then the
        // operation, so a false answer has a single cause.
        QTest::newRow("own upload") << true << u"upload"_s << true;
        QTest::newRow("another user's") << false << u"upload"_s << false;
        QTest::newRow("another operation") << true << u"delete"_s << false;
    }
    void storagePermissionIsTheCallersOwn() {
        QFETCH(bool, self);
        QFETCH(QString, operation);
        QFETCH(bool, answer);
        PolicyUser a = h.createUser(u"perm-asker"_s);
        PolicyUser b = h.createUser(u"perm-other"_s);
        const CallOutcome o =
            rpc(a, u"check_storage_permission"_s,
                {{u"p_user_id"_s, self ? a.id : b.id}, {u"p_operation"_s, operation}});
        // A denial is a successful call that answers false. Without this check a failed call,
        // whose data also reads as false, would pass the two negative rows.
        QVERIFY2(o.ok(), o.error ? qPrintable(o.error->message) : "");
        QCOMPARE(o.data.toBool(), answer);
        const CallOutcome anonymous =
            runCall(h.anonymousClient()
                        .rpc(u"check_storage_permission"_s,
                             RpcArguments{{u"p_user_id"_s, a.id}, {u"p_operation"_s, u"upload"_s}})
                        .execute());
        // An error and a plain false are both accepted. The question is the one A gets true for,
        // so only the missing sign-in differs.
        QVERIFY(!anonymous.ok() || !anonymous.data.toBool());
    }

    // Member search: literal text, name or user name, inside a private community only for its
    // members.
    void memberSearchIsLiteralAndInside() {
        PolicyUser a = h.createUser(u"search-owner"_s);
        PolicyUser b = h.createUser(u"search-member"_s);
        PolicyUser c = h.createUser(u"search-outsider"_s);
        PolicyUser d = h.createUser(u"search-percent"_s);
        const QString cid = community(a.id, {{u"is_private"_s, true}});
        member(cid, b.id);
        member(cid, d.id);
        // Eight random hex digits keep these names apart from others, and hex holds neither "%"
        // nor "_", so the marker cannot disturb the literal searches.
        const QString marker = QUuid::createUuid().toString(QUuid::Id128).left(8);
        h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + b.id,
                QJsonObject{{u"name"_s, QString(u"Sara "_s + marker)}});
        h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + d.id,
                QJsonObject{{u"name"_s, QString(u"50% off_"_s + marker)}});
        const auto search = [&](PolicyUser& who, const QString& text) {
            return rpc(who, u"search_community_members"_s,
                       {{u"p_community_id"_s, cid}, {u"p_query"_s, text}});
        };
        // The stored name is "Sara", so the upper-case query also shows that case is ignored.
        const CallOutcome sara = search(b, u"SARA "_s + marker);
        QVERIFY2(sara.ok(), sara.error ? qPrintable(sara.error->message) : "");
        QCOMPARE(sara.data.toArray().size(), 1);
        QCOMPARE(sara.data.toArray().first().toObject().value(u"user_id"_s).toString(), b.id);
        // "%" and "_" are themselves: they find only the name holding them.
        const CallOutcome percent = search(b, u"%"_s);
        QVERIFY(percent.ok());
        QCOMPARE(percent.data.toArray().size(), 1);
        // As a wildcard "%" would match the other members as well; one row, and that row D's,
        // shows it was taken as text.
        QCOMPARE(percent.data.toArray().first().toObject().value(u"user_id"_s).toString(), d.id);
        const CallOutcome underscore = search(a, u"f_"_s);
        QVERIFY(underscore.ok());
        QCOMPARE(underscore.data.toArray().size(), 1);
        // With "_" as a wildcard this would match the "Sar" in "Sara"; as text it occurs in no
        // name given here.
        QVERIFY(search(a, u"s_r"_s).data.toArray().isEmpty());
        // The outsider is refused, and reads no member rows the other way either.
        const CallOutcome outsider = search(c, u"Sara"_s);
        QVERIFY(!outsider.ok());
        // 42501 is PostgreSQL's insufficient privilege: the outsider gets a refusal, not an empty
        // result. The failure is checked first because the error is dereferenced here.
        QCOMPARE(outsider.error->code, u"42501"_s);
        QVERIFY(runCall(c.client->from(u"community_members"_s)
                            .select(u"user_id"_s)
                            .eq(u"community_id"_s, cid)
                            .execute())
                    .data.toArray()
                    .isEmpty());
    }

    // Post search inside a private community: nothing for outsiders; a pending post only for
    // its author and the staff.
    void postSearchStaysInside() {
        PolicyUser a = h.createUser(u"psearch-owner"_s);
        PolicyUser b = h.createUser(u"psearch-member"_s);
        PolicyUser c = h.createUser(u"psearch-outsider"_s);
        PolicyUser e = h.createUser(u"psearch-writer"_s);
        const QString cid =
            community(a.id, {{u"is_private"_s, true}, {u"require_approval"_s, true}});
        member(cid, b.id);
        member(cid, e.id);
        const QString marker = QUuid::createUuid().toString(QUuid::Id128).left(10);
        h.adminInsert(u"posts"_s, {{u"user_id"_s, a.id},
                                   {u"content"_s, QString(u"نشر "_s + marker)},
                                   {u"community_id"_s, cid}});
        // The writer posts through their own client and sends no status, so the "pending" read
        // back was set by the backend under the community's approval rule.
        const CallOutcome waiting =
            runCall(e.client->from(u"posts"_s)
                        .insert(QJsonObject{{u"user_id"_s, e.id},
                                            {u"content"_s, QString(u"انتظار "_s + marker)},
                                            {u"community_id"_s, cid}})
                        .select(u"status"_s)
                        .execute());
        QVERIFY2(waiting.ok(), waiting.error ? qPrintable(waiting.error->message) : "");
        QCOMPARE(waiting.data.toArray().first().toObject().value(u"status"_s).toString(),
                 u"pending"_s);
        // Counts with a plain table query, not a search procedure, so the row policies alone
        // decide what each caller finds.
        const auto found = [&](PolicyUser& who) {
            return runCall(who.client->from(u"posts"_s)
                               .select(u"id"_s)
                               .eq(u"community_id"_s, cid)
                               .ilike(u"content"_s, u"%"_s + marker + u"%"_s)
                               .execute())
                .data.toArray()
                .size();
        };
        // Two posts carry the marker, the owner's and the pending one. The outsider sees neither,
        // the member the owner's, the writer that and their own, and the owner both.
        QCOMPARE(found(c), 0);
        QCOMPARE(found(b), 1);
        QCOMPARE(found(e), 2);
        QCOMPARE(found(a), 2);
    }
};

// Runs under a QCoreApplication, so no display is needed; QImage works without a GUI application.
QTEST_GUILESS_MAIN(CommunityPicturesSearchPoliciesTest)
#include "community_pictures_search_policies_test.moc"
