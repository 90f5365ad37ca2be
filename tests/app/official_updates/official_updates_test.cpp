// The official account's publisher of official updates against halvio-backend: the stored
// names and types of its files, the refusals before anything is sent, a picture streamed into
// the private bucket and removed again when its update cannot be published, and (only when
// asked for, alone: it writes to every account) a published text and picture update; the
// official chat's picture and video named by their stored paths, shown through signed addresses.
#include "app/chats/chat.h"
#include "app/chats/chat_media_addresses.h"
#include "app/chats/chat_message_row.h"
#include "app/chats/chat_page.h"
#include "app/chats/chats_api.h"
#include "app/core/app_theme.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/official_updates_admin_page.h"
#include "app/notifications/official_updates_api.h"
#include "app/notifications/system_messages_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using Kind = OfficialUpdatesApi::Kind;

namespace {
// Follows an official update from the naming of its file to what another account sees in its inbox
// and in the official chat. Who may publish hangs on one settings row shared by the whole backend,
// so its value is saved first, cases point it at a user of their own, and it is put back
// afterwards. Uploads are named by their time in milliseconds: a case notes the time, acts, and
// lists what was stored from then on to prove that nothing was left behind. The form cases share a
// helper that builds the page, and wait for its account check before acting.
constexpr int waitMs = 45000;
}

class OfficialUpdatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void storedNamesAndTypes_data();
    void storedNamesAndTypes();
    void refusalsBeforeAnythingIsSent();
    void formChecksAndAFailedPublishLeavesNoFile();
    void publishedUpdatesReachTheInbox();
    void officialChatShowsStoredMedia();

private:
    // Declared before the pool, which is built with it: members are constructed in this order and
    // destroyed in reverse.
    test::BackendHarness harness;
    test::SignedInPool users{harness, u"official-updates"_s};
    QTemporaryDir dir;
    // The settings value found at the start, kept as raw JSON so that it goes back with the type
    // it had.
    QJsonValue previousOfficial;

    // Changes the row for the whole backend, not for one user, so a case that calls this puts
    // previousOfficial back as soon as it no longer needs its own account there.
    void setOfficial(const QJsonValue& id) {
        harness.adminRest("PATCH", u"/rest/v1/app_settings?key=eq.official_user_id"_s,
                          QJsonObject{{u"value"_s, id}});
    }
    void makeAdministrator(const QString& id) {
        // A failed check here marks the case as failed but returns from this helper, not from the
        // case.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + id,
                                QJsonObject{{u"is_admin"_s, true}})
                     .isNull());
    }
    // Gives an empty path when the file cannot be opened or is written short. The file is closed
    // on return, so the caller can hand the path on at once.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // The stored objects under "updates/" named by their upload time, from `from` on.
    QStringList timedUploadsSince(qint64 from) {
        const auto listed =
            harness.admin("POST", u"/storage/v1/object/list/official_updates"_s,
                          QJsonObject{{u"prefix"_s, u"updates"_s}, {u"limit"_s, 1000}});
        // A failed listing returns one odd entry rather than an empty list. Callers check for
        // emptiness, and would otherwise take an unanswered request as proof that nothing was
        // stored.
        if (!listed.value || listed.value->status != 200)
            return {u"not listed"_s};
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(listed.value->body).array()) {
            const QString name = v[u"name"_s].toString();
            bool number = false;
            // "1700000000123.png" gives 1700000000123. Names that do not start with a plain number
            // before the first dot, such as random ones from other tests, are passed over.
            const qint64 ms = name.section(u'.', 0, 0).toLongLong(&number);
            // The listing gives names relative to its prefix, so the folder is put back to match
            // the paths the API returns. An upload in the very millisecond of `from` counts.
            if (number && ms >= from)
                out << u"updates/"_s + name;
        }
        return out;
    }
    // True for status 200; a request that fails reads the same as an object that is not there.
    bool stored(const QString& path) {
        const auto info =
            harness.admin("GET", u"/storage/v1/object/info/official_updates/"_s + path);
        return info.value && info.value->status == 200;
    }
    // A page of `who`'s, shown, its official-account read done.
    std::unique_ptr<OfficialUpdatesAdminPage> page(OfficialUpdatesApi& api,
                                                   std::function<QString()> pick = {}) {
        OfficialUpdatesAdminPage::Options options;
        // The page keeps a pointer to the API, so cases declare the API before the page and let
        // the page go first.
        options.api = &api;
        // Without a picker the hook answers with an empty path. Calling an empty std::function
        // would throw.
        options.pickFile = [pick](QWidget*, Kind) { return pick ? pick() : QString(); };
        auto p = std::make_unique<OfficialUpdatesAdminPage>(options);
        p->resize(500, 800);
        p->show();
        // The account check may still be running here, so callers wait for isChecked() before they
        // read isBroadcaster() or publish.
        return p;
    }
};

void OfficialUpdatesTest::initTestCase() {
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    QVERIFY(dir.isValid());
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/app_settings?key=eq.official_user_id"_s).toArray();
    // The row must already be there: the PATCH in setOfficial changes rows that match its filter
    // and does not add one.
    QVERIFY(!rows.isEmpty());
    previousOfficial = rows.first().toObject().value(u"value"_s);
}

void OfficialUpdatesTest::cleanupTestCase() {
    // Runs after the last case even when one has failed, and so covers a case that left early,
    // before its own restore.
    setOfficial(previousOfficial);
}

void OfficialUpdatesTest::storedNamesAndTypes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png in capitals")
        << u"photo.PNG"_s << Kind::Image << u"png"_s << u"image/png"_s << u".png"_s;
    QTest::newRow("gif keeps its type")
        << u"anim.gif"_s << Kind::Image << u"gif"_s << u"image/gif"_s << u".gif"_s;
    // With no extension the type falls back to JPEG and the name to ".bin", so the two need not
    // agree.
    QTest::newRow("no dot") << u"picture"_s << Kind::Image << QString() << u"image/jpeg"_s
                            << u".bin"_s;
    // The name keeps the extension the file had, while the type falls back to one that fits the
    // chosen kind: ".pdf" stored as image/jpeg. The unknown video below does the same with
    // video/mp4.
    QTest::newRow("not a picture type")
        << u"scan.pdf"_s << Kind::Image << u"pdf"_s << u"image/jpeg"_s << u".pdf"_s;
    QTest::newRow("mkv video") << u"clip.MKV"_s << Kind::Video << u"mkv"_s << u"video/x-matroska"_s
                               << u".mkv"_s;
    QTest::newRow("unknown video")
        << u"clip.xyz"_s << Kind::Video << u"xyz"_s << u"video/mp4"_s << u".xyz"_s;
}

void OfficialUpdatesTest::storedNamesAndTypes() {
    QFETCH(QString, file);
    QFETCH(Kind, kind);
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QFETCH(QString, suffix);
    // The folder has a dot of its own, so a search over the whole path would find "y/picture" for
    // the file without one. The last part of the path alone may count.
    QCOMPARE(OfficialUpdatesApi::extensionOf(u"/tmp/x.y/"_s + file), extension);
    QCOMPARE(OfficialUpdatesApi::contentTypeFor(kind, extension), type);
    QCOMPARE(OfficialUpdatesApi::objectPath(1700000000123, extension),
             u"updates/1700000000123"_s + suffix);
    // An extension passed in by hand is tidied too: spaces and dots go and capitals are lowered,
    // so " .P.N.G " becomes "png".
    QCOMPARE(OfficialUpdatesApi::objectPath(5, u" .P.N.G "_s), u"updates/5.png"_s);
}

void OfficialUpdatesTest::refusalsBeforeAnythingIsSent() {
    // Signed out: nothing is asked of the backend.
    auto signedOut = harness.makeClient();
    // The API borrows the messages service as well as the client, so the service is made first and
    // outlives it.
    SystemMessagesService noMessages(*signedOut);
    OfficialUpdatesApi noOne(*signedOut, noMessages);
    const auto outcome = await(noOne.publishOfficialUpdate(u"x"_s, std::nullopt, Kind::Text));
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.describe().contains(u"Not authenticated"_s), true);

    // An ordinary user: the warning, and a publish that uploads nothing.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    auto plain = users.take();
    QVERIFY(plain->ok());
    SystemMessagesService messages(plain->client());
    OfficialUpdatesApi api(plain->client(), messages);
    // Asked of the API directly, which shows that it refuses by itself and does not lean on the
    // page's check.
    const auto refused = await(api.publishOfficialUpdate(u"x"_s, std::nullopt, Kind::Text));
    QVERIFY(refused.describe().contains(u"Not allowed to publish official updates"_s));
    // A real picture, so that the refusal below can come from the account and not from the file.
    const QString png = writeFile(u"ordinary.png"_s, test::filledPng({16, 16}, Qt::red));
    auto p = page(api, [png] { return png; });
    QTRY_VERIFY_WITH_TIMEOUT(p->isChecked(), waitMs);
    QVERIFY(!p->isBroadcaster());
    QCOMPARE(test::findByName<QLabel>(p.get(), u"official_updates_note"_s)->text(),
             u"تنبيه: هذا الحساب ليس broadcaster حسب الإعدادات الحالية."_s);
    p->setKind(Kind::Image);
    p->_pickFile();
    // Old notices are cleared so that the text read next belongs to this publish.
    clearSnackBars(p.get());
    // The awaited call ends well even when publishing is refused: the page turns the refusal into
    // a notice, so the text compared next is what proves it.
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"هذا الحساب غير مخوّل لنشر التحديثات الرسمية"_s);
    QVERIFY(timedUploadsSince(started).isEmpty());

    // A file over the bucket's limit, by a byte or a 600 MB video, is refused before a byte is
    // sent (sparse files).
    for (const qint64 size : {OfficialUpdatesApi::maxFileBytes + 1, 600LL * 1024 * 1024}) {
        QFile big(dir.filePath(u"big.mp4"_s));
        // Opening for writing empties the file left by the first size, and resize then sets its
        // length without writing the content out.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(size));
        big.close();
        const auto tooBig =
            await(api.uploadOfficialUpdateBytes(big.fileName(), u"video/mp4"_s, u"mp4"_s));
        QVERIFY(tooBig.describe().contains(u"حجم الملف أكبر من الحد المسموح"_s));
    }
    // Covers the page's attempt and both large files, since the start time was taken before them.
    QVERIFY(timedUploadsSince(started).isEmpty());
    p.reset();
    QVERIFY(plain->settle());
}

void OfficialUpdatesTest::formChecksAndAFailedPublishLeavesNoFile() {
    auto official = users.take();
    QVERIFY(official->ok());
    makeAdministrator(official->userId());
    // The account needs to be named here before the page is built, because the page looks up the
    // setting as it opens.
    setOfficial(official->userId());
    SystemMessagesService messages(official->client());
    OfficialUpdatesApi api(official->client(), messages);
    const QString png = writeFile(u"photo.PNG"_s, test::filledPng({32, 24}, Qt::darkCyan));
    const QString fake = writeFile(u"fake.png"_s, QByteArray("not a picture at all"));
    QString next = png;
    // The picker reads `next` by reference, so assigning to it later changes what the following
    // pick returns on the same page.
    auto p = page(api, [&next] { return next; });
    QTRY_VERIFY_WITH_TIMEOUT(p->isChecked(), waitMs);
    QVERIFY(p->isBroadcaster());
    QCOMPARE(test::findByName<QLabel>(p.get(), u"official_updates_note"_s)->text(),
             u"ملاحظة: الملفات تُرفع إلى bucket خاص (Private) باسم official_updates."_s);
    // The page owns these widgets, so the pointers hold until it is reset.
    auto* text = test::findByName<QPlainTextEdit>(p.get(), u"official_updates_text"_s);
    auto* file = test::findByName<QPushButton>(p.get(), u"official_updates_file"_s);
    // A new form starts with the text kind, where there is no file to choose.
    QVERIFY(!file->isVisible());

    // Spaces alone count as no text.
    text->setPlainText(u"   "_s);
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"اكتب نص التحديث أولاً"_s);
    // A picked picture is forgotten when the kind changes.
    test::click(test::findByName<QPushButton>(p.get(), u"official_updates_kind_image"_s));
    QVERIFY(file->isVisible());
    QCOMPARE(file->text(), u"اختيار ملف"_s);
    // The click goes through the hook, so the path comes back with no file dialog; the label then
    // shows the name without its folder.
    test::click(file);
    QCOMPARE(p->pickedFile(), png);
    QCOMPARE(file->text(), u"تغيير الملف"_s);
    QCOMPARE(test::findByName<QLabel>(p.get(), u"official_updates_file_name"_s)->text(),
             u"الملف: photo.PNG"_s);
    for (int width : {500, 900, 1400})
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            p->resize(width, 800);
            QCoreApplication::processEvents();
            test::saveScreenshot(
                p.get(), u"official_updates_%1%2"_s.arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    test::click(test::findByName<QPushButton>(p.get(), u"official_updates_kind_video"_s));
    QVERIFY(p->pickedFile().isEmpty());
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"اختر ملفاً أولاً"_s);

    // Bytes that are no picture are refused before the upload.
    test::click(test::findByName<QPushButton>(p.get(), u"official_updates_kind_image"_s));
    next = fake;
    // The name ends in .png, so picking succeeds and the bytes are what give the file away at
    // publishing.
    p->_pickFile();
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"فشل النشر: الملف المختار ليس صورة صالحة"_s);

    // The setting moves to another account while the page is open: the picture goes up, the
    // message is refused, and the picture goes again; the form keeps what was entered.
    next = png;
    p->_pickFile();
    text->setPlainText(u"صورة لن تُنشر"_s);
    // The page has already been told that it may publish, so its own check passes and the refusal
    // comes from the later one, after the upload. That is the path on which the stored picture has
    // to be removed again.
    setOfficial(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    // Put back before the results are compared, so that a failed comparison does not leave the
    // setting on an account that does not exist.
    setOfficial(previousOfficial);
    // The page puts its Arabic opening before the API's own reason, which stays in English.
    QCOMPARE(lastSnackBarText(p.get()), u"فشل النشر: Not allowed to publish official updates"_s);
    QCOMPARE(p->pickedFile(), png);
    QCOMPARE(text->toPlainText(), u"صورة لن تُنشر"_s);
    // The button works again once publishing has ended, so the user can retry with what is still
    // entered.
    QVERIFY(file->isEnabled());
    // The listing is polled, so the removal need not have ended by the time publishing returns.
    QTRY_VERIFY_WITH_TIMEOUT(timedUploadsSince(before).isEmpty(), waitMs);
    // The upload itself, straight through the API: its name and type, and no second object
    // under that name.
    const auto up = await(api.uploadOfficialUpdateBytes(png, u"image/png"_s, u"png"_s));
    QVERIFY2(up.ok(), qPrintable(up.describe()));
    // The setting no longer names this user by now, so the upload has succeeded without asking for
    // it; the refusal above belongs to publishing.
    const QString path = *up.value;
    QVERIFY(path.startsWith(u"updates/"_s) && path.endsWith(u".png"_s));
    // Dropping the 8 characters of "updates/" and the 4 of ".png" leaves the upload time:
    // "updates/1700000000123.png" gives 1700000000123.
    QVERIFY(path.mid(8).chopped(4).toLongLong() >= before);
    const auto info = harness.admin("GET", u"/storage/v1/object/info/official_updates/"_s + path);
    QVERIFY(info.value && info.value->status == 200);
    QVERIFY2(info.value->body.contains("image/png"), info.value->body.constData());
    QVERIFY(await(api.removeOfficialUpdateFile(path)).ok());
    // The file is looked up again, since a removal that answers well is not yet proof that the
    // object has gone.
    QVERIFY(!stored(path));
    p.reset();
    QVERIFY(official->settle());
}

void OfficialUpdatesTest::publishedUpdatesReachTheInbox() {
    if (qEnvironmentVariableIsEmpty("HALVIO_TEST_BROADCAST"))
        QSKIP("writes to every account; run alone with HALVIO_TEST_BROADCAST=1");
    auto official = users.take();
    auto reader = users.take();
    QVERIFY(official->ok() && reader->ok());
    makeAdministrator(official->userId());
    setOfficial(official->userId());
    SystemMessagesService messages(official->client());
    OfficialUpdatesApi api(official->client(), messages);
    const QString png = writeFile(u"update.PNG"_s, test::filledPng({40, 30}, Qt::darkGreen));
    auto p = page(api, [png] { return png; });
    QTRY_VERIFY_WITH_TIMEOUT(p->isChecked(), waitMs);
    auto* text = test::findByName<QPlainTextEdit>(p.get(), u"official_updates_text"_s);
    // A text of its own lets this update be found among whatever else the inbox holds.
    const QString marker = u"تحديث "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The inbox is searched for the marker exactly, so the spaces around it must be trimmed before
    // publishing.
    text->setPlainText(u"  "_s + marker + u"  "_s);
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"تم نشر التحديث بنجاح"_s);
    // The text is not touched again, and the picture update is later expected with empty content:
    // the first publish must have cleared the field.
    test::click(test::findByName<QPushButton>(p.get(), u"official_updates_kind_image"_s));
    p->_pickFile();
    clearSnackBars(p.get());
    QVERIFY(await(p->_publish()).ok());
    QCOMPARE(lastSnackBarText(p.get()), u"تم نشر التحديث بنجاح"_s);
    // After a success the form goes back to its starting state, unlike after a refusal, where the
    // entries stay.
    QCOMPARE(p->kind(), Kind::Text);
    QVERIFY(p->pickedFile().isEmpty() && text->toPlainText().isEmpty());
    setOfficial(previousOfficial);

    SystemMessagesService inbox(reader->client());
    const auto seen = await(inbox.getUserSystemMessages());
    QVERIFY(seen.ok());
    // These point into the list held by `seen`, which stays in scope for as long as they are used.
    const SystemMessage* textUpdate = nullptr;
    const SystemMessage* pictureUpdate = nullptr;
    // The picture carries no marker, so the first fitting one is taken. The inbox lists newer
    // messages first, which makes it the one just published.
    for (const SystemMessage& m : *seen.value) {
        if (m.content == marker)
            textUpdate = &m;
        else if (m.type == u"update" && m.senderName == OfficialUpdatesApi::senderName &&
                 m.metadata && m.metadata->value(u"media_type"_s).toString() == u"image" &&
                 !pictureUpdate)
            pictureUpdate = &m;
    }
    QVERIFY(textUpdate && pictureUpdate);
    QCOMPARE(textUpdate->type, u"update"_s);
    QCOMPARE(textUpdate->senderName, u"Halvio Official"_s);
    QVERIFY(textUpdate->title.isEmpty());
    // A text update may come back with no metadata or with an empty object; both count as none.
    QVERIFY(!textUpdate->metadata || textUpdate->metadata->isEmpty());
    QVERIFY(pictureUpdate->content.isEmpty());
    QCOMPARE(pictureUpdate->metadata->value(u"media_bucket"_s).toString(), u"official_updates"_s);
    const QString path = pictureUpdate->metadata->value(u"media_path"_s).toString();
    // The picked file ended in .PNG, so the lower case here comes from the naming rule.
    QVERIFY(path.startsWith(u"updates/"_s) && path.endsWith(u".png"_s));
    QVERIFY(stored(path));
    p.reset();
    QVERIFY(official->settle() && reader->settle());
}

// The official account's picture and video in the official chat, named by their paths in the
// private bucket: a reader's screen signs each for itself, the picture loads, the video gets
// its still, and a later signing gives a fresh address.
void OfficialUpdatesTest::officialChatShowsStoredMedia() {
    auto official = users.take();
    auto reader = users.take();
    QVERIFY(official->ok() && reader->ok());
    makeAdministrator(official->userId());
    setOfficial(official->userId());
    SystemMessagesService messages(official->client());
    OfficialUpdatesApi api(official->client(), messages);
    const QString png = writeFile(u"chat.png"_s, test::filledPng({120, 80}, Qt::darkMagenta));
    // The clip is 16:9, which the size expected of its still further down depends on.
    const QString clip = test::makeClip(dir.path(), u"clip.mp4"_s, 160, 90, 1.0);
    QVERIFY2(!clip.isEmpty(), "no clip made");
    const auto image = await(api.uploadOfficialUpdateBytes(png, u"image/png"_s, u"png"_s));
    const auto video = await(api.uploadOfficialUpdateBytes(clip, u"video/mp4"_s, u"mp4"_s));
    QVERIFY2(image.ok() && video.ok(), qPrintable(image.describe() + video.describe()));
    ChatsApi broadcaster(official->client(), nullptr);
    const QString chat = Chat::officialChatId();
    // The upload's result is a path in the private bucket, and it goes into the message as it is.
    // A reader therefore needs an address signed separately.
    QVERIFY(await(broadcaster.forwardMessageToChat(chat, *image.value, MediaType::Image)).ok());
    QVERIFY(await(broadcaster.forwardMessageToChat(chat, *video.value, MediaType::Video)).ok());
    // Sending is over, and the reader's side does not need the setting.
    setOfficial(previousOfficial);
    // Finds a message by the path it carries, through administrator access, and gives an empty
    // string when there is none.
    const auto idOf = [&](const QString& path) {
        const QJsonArray rows = harness
                                    .adminRest("GET", u"/rest/v1/messages?select=id&chat_id=eq."_s +
                                                          chat + u"&media_url=eq."_s + path)
                                    .toArray();
        return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
    };
    const QString imageId = idOf(*image.value);
    const QString videoId = idOf(*video.value);
    QVERIFY(!imageId.isEmpty() && !videoId.isEmpty());

    ChatsApi chats(reader->client(), nullptr);
    SystemMessagesService inbox(reader->client());
    int signs = 0;
    ChatPage::Options options;
    options.api = &chats;
    // Counts each signing before passing it on to the reader's own service. The counter and the
    // service are declared before the window and so outlive the page that calls them.
    options.signOfficialMedia = [&inbox, &signs](QString path) {
        ++signs;
        return inbox.createOfficialUpdateSignedUrl(u"official_updates"_s, std::move(path),
                                                   ChatsApi::kSignedSeconds);
    };
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(500, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page =
        new ChatPage(chat, QString(), Chat::officialChatName(), QString(), options, &window);
    layout->addWidget(page);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(page->rowOf(imageId) && page->rowOf(videoId), waitMs);
    ChatMessageRow* imageRow = page->rowOf(imageId);
    // The messages were sent as plain image and video; being in the official chat is what gives
    // them these kinds.
    QCOMPARE(imageRow->content(), MessageBubbleRules::Content::OfficialImage);
    QCOMPARE(page->rowOf(videoId)->content(), MessageBubbleRules::Content::OfficialVideo);
    const QString signedPrefix =
        reader->client().url() + u"/storage/v1/object/sign/official_updates/"_s + *image.value;
    // The start alone is compared, because what follows the path differs from one signing to the
    // next.
    QTRY_VERIFY_WITH_TIMEOUT(imageRow->resolvedMediaUrl().startsWith(signedPrefix), waitMs);
    auto* picture = imageRow->findChild<NetworkImage*>(u"chatBubbleMediaImage"_s);
    QVERIFY(picture);
    QTRY_COMPARE_WITH_TIMEOUT(picture->state(), NetworkImage::State::Ready, waitMs);
    // The still fills the video's box; until then only the play icon shows.
    const auto still = [&] {
        // The row is looked up on each call, since bubbles are built again and an older pointer
        // could be left dangling. With no row or overlay the size is an invalid one that matches
        // nothing, so the wait goes on.
        ChatMessageRow* row = page->rowOf(videoId);
        auto* overlay = row ? row->findChild<QLabel*>(u"chatBubbleMediaOverlay"_s) : nullptr;
        return overlay ? overlay->pixmap().size() : QSize();
    };
    // 220 * 9 / 16 is 123 in whole numbers (123.75 cut down), so the still must measure 220 by
    // 123.
    QTRY_COMPARE_WITH_TIMEOUT(still(), QSize(220, 220 * 9 / 16), waitMs);
    const auto ready = [&] {
        // Finds the picture afresh as well: imageRow and picture above may be gone once a theme
        // has been applied.
        ChatMessageRow* row = page->rowOf(imageId);
        auto* shown = row ? row->findChild<NetworkImage*>(u"chatBubbleMediaImage"_s) : nullptr;
        return shown && shown->state() == NetworkImage::State::Ready &&
               still() == QSize(220, 220 * 9 / 16);
    };
    for (int width : {500, 900, 1400})
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            window.resize(width, 900);
            QCoreApplication::processEvents();
            // A new theme builds the bubbles again: their media load anew.
            QTRY_VERIFY_WITH_TIMEOUT(ready(), waitMs);
            test::saveScreenshot(&window, u"chat_official_media_%1%2"_s.arg(width).arg(
                                              dark ? u"_dark"_s : QString()));
        }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // Each resolving signs anew, so a tap after the hour still gets a working address.
    const int before = signs;
    QTest::qWait(1100);
    const auto again = await(page->mediaAddresses()->_resolveOfficialMediaUrl(*video.value));
    QVERIFY(again.ok() && again.value->startsWith(reader->client().url()));
    // A reused address would leave the counter where it was. More than one new signing is
    // accepted, as the page may sign by itself during the pause.
    QVERIFY(signs > before);
    // Deleting the page takes it out of the window, so it is not deleted twice, and ends its use
    // of the reader's client before the users settle.
    delete page;
    QVERIFY(official->settle() && reader->settle());
}

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it.
HALVIO_REGISTER_TEST(OfficialUpdatesTest)
#include "official_updates_test.moc"
