/*
 * Drives the composer sheet against a test backend, from a filled-in draft to the stored post, and
 * checks what arrives in the database, in file storage and in another account's feed. A test signs
 * in its accounts, builds a rig on the author's client, opens a sheet, queues the file picker's
 * answers and then publishes. Order matters: picked files must have reached the sheet before
 * publishing starts, and listeners for stored files must be connected before the job exists. The
 * broken-picture cases check both sides of a failure, that no post was created and that the file
 * stored first is gone again.
 */
#include "app/composer/composer_publisher.h"
#include "app/composer/composer_rules.h"
#include "app/home/app_services.h"
#include "app/posts/new_post.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_sheet_fixture.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ComposerRules;
using halvio::NewPostSheet;
using halvio::Post;
using halvio::PostType;
using halvio::test::ComposerRig;
using halvio::test::OpenComposer;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Presses the publish button and waits for the publish's end; the new id or empty.
QString publish(OpenComposer& open) {
    // The spy has to be connected before the click. Its wait() counts only emissions that arrive
    // while it is waiting, so the publish is expected to end later, from the event loop.
    QSignalSpy finished(open.sheet, &NewPostSheet::publishFinished);
    halvio::test::click(open.sheet->publishButton());
    // A timeout gets its own text, because an empty string already means that the publish ended
    // without a post. Callers expecting success rule out both values; callers expecting failure
    // compare with the empty string, so a hang fails them too.
    if (!finished.wait(30000))
        return u"(no answer)"_s;
    return finished.first().first().toString();
}

} // namespace

// The harness is shared by the test functions, while accounts, rigs and sheets are locals, so a
// data row starts with its own author and its own sheet.
class ComposerPublishTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // The post's row as stored.
    QJsonObject storedRow(const QString& postId) {
        // Reads the table through the harness instead of the author's client, so the checks see
        // the raw columns and not what the feed's reader makes of them. When no row matches, the
        // result is an empty object. Its values are then undefined, which is not the same as null,
        // so a check such as isNull() on media_url still fails for a missing row.
        const QJsonArray rows = harness
                                    .adminRest("GET", u"/rest/v1/posts?select=media_url,media_urls,"
                                                      "slider_images,is_slider&id=eq."_s +
                                                          postId)
                                    .toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

private Q_SLOTS:
    // Runs once before the tests. Test mode redirects the standard paths away from the user's own
    // files, and the in-memory backend keeps secrets out of the system's store; both must be set
    // before a client signs in. A failure here makes Qt Test skip the test functions.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // The kind column selects two matching branches in the test: one that prepares the sheet
    // before publishing and one that checks the post afterwards. A new row needs both, or it is
    // tested as plain text.
    void publishedPostsReadBackThroughTheFeed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("coloured") << u"coloured"_s;
        QTest::newRow("gradient") << u"gradient"_s;
        QTest::newRow("three images and a link") << u"images"_s;
        QTest::newRow("one image") << u"image"_s;
        QTest::newRow("anonymous") << u"anonymous"_s;
    }
    void publishedPostsReadBackThroughTheFeed() {
        QFETCH(QString, kind);
        SignedInClient author(harness, harness.createUser(u"composer-author"_s));
        // A second account reads the post back, so the test covers what others can see and not
        // what the author's own client may hold.
        SignedInClient reader(harness, harness.createUser(u"composer-reader"_s));
        QVERIFY2(author.ok() && reader.ok(), qPrintable(author.error() + reader.error()));
        ComposerRig rig(author.client(), author.userId());
        // The link's page comes from this local server, which gives the title and description
        // checks known values to compare with.
        halvio::test::PageServer pages;
        pages.serve(u"article"_s, halvio::test::linkPage(u"صفحة المقال"_s, u"وصف المقال"_s,
                                                         u"https://cdn.example/cover.png"_s));

        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        // The random id makes the text unique to this run. The spaces and newline added on the
        // next line are missing from the expected content further down, so publishing has to trim
        // them.
        const QString text = u"منشور من المسودة "_s + QUuid::createUuid().toString();
        open.sheet->setText(text + u"  \n"_s);
        if (kind == u"coloured") {
            open.sheet->textSection()->_applySolidBackground(QColor::fromRgba(0xFF4267B2));
        } else if (kind == u"gradient") {
            open.sheet->textSection()->_applyGradientBackground(ComposerRules::gradients().at(11));
        } else if (kind == u"images") {
            // One queued answer holding three paths, so a single pick adds all three pictures.
            rig.picker->queue = {{rig.picture(u"a.png"_s, Qt::red),
                                  rig.picture(u"b.jpg"_s, Qt::green),
                                  rig.picture(u"c.png"_s, Qt::blue)}};
            // spawn starts the pick without waiting for it. The list is therefore polled until it
            // has its full size; publishing earlier could send a post with fewer pictures.
            halvio::spawn(open.sheet->attachments()->_pickImage());
            QVERIFY(
                waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 3; }));
            QVERIFY(
                halvio::test::addLinkThroughSheet(open, u"اقرأ المقال"_s, pages.url(u"article"_s)));
            // The link's details arrive after the page was fetched. The optional is tested first
            // in the condition, since it is read on each poll and may still be empty.
            QVERIFY(waitFor([&] {
                return open.sheet->attachments()->_linkMeta() &&
                       open.sheet->attachments()->_linkMeta()->value(u"title"_s).toString() ==
                           u"صفحة المقال";
            }));
        } else if (kind == u"image") {
            rig.picker->queue = {{rig.picture(u"only.png"_s, Qt::red)}};
            halvio::spawn(open.sheet->attachments()->_pickImage());
            QVERIFY(
                waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 1; }));
        } else if (kind == u"anonymous") {
            open.sheet->audience()->setAnonymous(true);
        }

        const QString postId = publish(open);
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        // Polled, so the test does not depend on whether the counter is raised before or after
        // publishFinished.
        QTRY_COMPARE(open.posted, 1);
        QVERIFY(open.result.isDone());
        // The draft's text is emptied by the publish.
        QCOMPARE(halvio::ComposerDraft(*rig.services.box, author.userId()).text(), QString());

        // The optional is empty when the reader's feed does not have the post. The check after it
        // must return first, because the lines below dereference it.
        const std::optional<Post> post = halvio::test::feedPostFor(reader, postId);
        QVERIFY2(post, "the new post is not in another reader's feed");
        QCOMPARE(post->content, text);
        if (kind == u"coloured") {
            QCOMPARE(post->bgColor.value_or(QString()), u"#4267B2"_s);
            QVERIFY(!post->gradientColors);
        } else if (kind == u"gradient") {
            QCOMPARE(post->gradientColors.value_or(QString()), u"#4B6CB7,#182848"_s);
            // The feed's reader gives a post without a colour of its own a white one.
            QCOMPARE(post->bgColor.value_or(u"#FFFFFF"_s), u"#FFFFFF"_s);
        } else if (kind == u"images") {
            // Compared as integers so that a mismatch prints both values.
            QCOMPARE(int(post->type), int(PostType::Image));
            // Several pictures travel in media_urls alone.
            const QJsonObject row = storedRow(postId);
            QVERIFY2(row.value(u"media_url"_s).isNull(),
                     qPrintable(row.value(u"media_url"_s).toString()));
            QCOMPARE(row.value(u"media_urls"_s).toArray().size(), 3);
            QCOMPARE(post->mediaUrls.value_or(QStringList()).size(), 3);
            QCOMPARE(post->linkUrl.value_or(QString()), pages.url(u"article"_s));
            const QJsonObject meta = post->linkMeta.value_or(QJsonObject());
            QCOMPARE(meta.value(u"title"_s).toString(), u"صفحة المقال"_s);
            QCOMPARE(meta.value(u"description"_s).toString(), u"وصف المقال"_s);
            QCOMPARE(meta.value(u"label"_s).toString(), u"اقرأ المقال"_s);
        } else if (kind == u"image") {
            // One picture travels in media_url alone.
            const QJsonObject row = storedRow(postId);
            QVERIFY2(row.value(u"media_url"_s).toString().contains(u"/storage/v1/object/"_s),
                     QJsonDocument(row).toJson().constData());
            // Null and an empty array both count as no list here; the column may hold either.
            QVERIFY2(row.value(u"media_urls"_s).isNull() ||
                         row.value(u"media_urls"_s).toArray().isEmpty(),
                     QJsonDocument(row).toJson().constData());
        } else if (kind == u"anonymous") {
            // The flag alone is not enough: the user id that reaches the reader must differ from
            // the author's as well.
            QVERIFY(post->isAnonymous);
            QVERIFY2(post->userId != author.userId(), qPrintable(post->userId));
        }
        if (kind != u"anonymous")
            QCOMPARE(post->userId, author.userId());
    }

    // A slider: each picture stored under its slider name with the type its extension names,
    // the post marked as a slider with their addresses in order; a picture that cannot be
    // stored stops the publish and takes the ones stored before with it.
    void sliderPublishes_data() {
        QTest::addColumn<bool>("broken");
        QTest::newRow("three pictures") << false;
        QTest::newRow("the second one broken") << true;
    }
    void sliderPublishes() {
        QFETCH(bool, broken);
        SignedInClient author(harness, harness.createUser(u"composer-slider"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        open.sheet->setText(u"شرائح"_s);
        // The broken row keeps the .webp name and changes only the bytes, so the failure comes
        // from the content and not from the extension. It sits in the middle to have one picture
        // before it and one after it.
        const QString second = broken ? rig.file(u"b.webp"_s, QByteArray("not a picture"))
                                      : rig.picture(u"b.webp"_s, Qt::green);
        rig.picker->queue = {
            {rig.picture(u"a.png"_s, Qt::red), second, rig.picture(u"c.jpeg"_s, Qt::blue)}};
        halvio::spawn(open.sheet->attachments()->_pickSliderImages());
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_sliderImages().size() == 3; }));
        QVERIFY(open.sheet->attachments()->_isSlider());
        QStringList stored;
        // The job is created during the publish, so its signal can only be connected once
        // publishStarted hands it over. Using the job as context ends the inner connection with
        // it. The collected paths are in the order of storing.
        connect(open.sheet, &NewPostSheet::publishStarted, this,
                [&stored](halvio::ComposerPublisher* job) {
                    connect(job, &halvio::ComposerPublisher::fileStored, job,
                            [&stored](const QString& path) { stored.append(path); });
                });
        const QString postId = publish(open);
        if (broken) {
            QVERIFY2(postId.isEmpty(), qPrintable(postId));
            QCOMPARE(open.posted, 0);
            // One path means that a.png was stored, the second picture stopped the job, and c.jpeg
            // was not stored after it.
            QCOMPARE(stored.size(), 1);
            auto exists =
                halvio::test::await(author->storage().from(u"media"_s).exists(stored.first()));
            // The request must succeed and answer false; a failed request alone would not prove
            // that the file is gone.
            QVERIFY2(exists.ok() && !*exists.value, qPrintable(stored.first()));
            halvio::test::TestPosts api(author.client());
            HALVIO_AWAIT_OK(own, api.pages.fetchPostsByUser(author.userId()));
            QVERIFY(own.value->isEmpty());
            return;
        }
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        QCOMPARE(stored.size(), 3);
        const QJsonObject row = storedRow(postId);
        QVERIFY(row.value(u"is_slider"_s).toBool());
        const QJsonArray addresses = row.value(u"slider_images"_s).toArray();
        QCOMPARE(addresses.size(), 3);
        const QStringList types{u"image/png"_s, u"image/webp"_s, u"image/jpeg"_s};
        // One index ties the three lists together. For i = 1 the picked b.webp must have a stored
        // path starting with posts/slider_, the second address must contain that path, and the
        // object must be served as image/webp. Swapped addresses would fail here even though their
        // number is right.
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(stored.at(i).startsWith(u"posts/slider_"_s), qPrintable(stored.at(i)));
            QVERIFY2(addresses.at(i).toString().contains(stored.at(i)),
                     qPrintable(addresses.at(i).toString()));
            // Fetched through the public object path, so the type compared is the one a viewer of
            // the post receives.
            const auto file =
                harness.admin("GET", u"/storage/v1/object/public/media/"_s + stored.at(i));
            QVERIFY(file.ok());
            QCOMPARE(file.value->status, 200);
            QCOMPARE(QString::fromLatin1(file.value->header("content-type")), types.at(i));
        }
    }

    // The same kind of failure as the broken slider, but for ordinary pictures, and with a look at
    // the sheet while the publish is still running.
    void aFailedUploadLeavesNoPostAndNoFile() {
        SignedInClient author(harness, harness.createUser(u"composer-fail"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        open.sheet->setText(u"ثلاث صور، الثانية تالفة"_s);
        rig.picker->queue = {{rig.picture(u"good.png"_s, Qt::red),
                              rig.file(u"broken.png"_s, QByteArray("this is not a picture")),
                              rig.picture(u"late.png"_s, Qt::blue)}};
        halvio::spawn(open.sheet->attachments()->_pickImage());
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 3; }));

        QStringList stored;
        connect(open.sheet, &NewPostSheet::publishStarted, this,
                [&stored](halvio::ComposerPublisher* job) {
                    connect(job, &halvio::ComposerPublisher::fileStored, job,
                            [&stored](const QString& path) { stored.append(path); });
                });
        // Started directly because the publish helper would return only after the end. No event
        // loop runs between this call and the next check, so _submit has to set the posting flag
        // before it first suspends.
        halvio::spawn(open.sheet->_submit());
        // Tools that publish at once wait for this one; the sheet does not close meanwhile.
        QVERIFY(open.sheet->publishing()->_isPosting());
        QVERIFY(!open.sheet->publishButton()->isEnabled());
        QVERIFY(!open.sheet->tools()
                     ->toolButton(halvio::ComposerTools::Tool::Voice, true)
                     ->isEnabled());
        auto close = halvio::test::await(open.sheet->_onCloseRequested());
        QVERIFY(close.ok() && !*close.value);
        // Hides whatever bar is up by now, so the message awaited below belongs to the end of the
        // publish.
        halvio::hideCurrentSnackBar(open.window.get());

        QVERIFY(waitFor([&] { return !open.sheet->publishing()->_isPosting(); }, 30000));
        // The sheet's result stays open after a failure: the user is still in the composer and can
        // try again.
        QVERIFY(!open.result.isDone());
        QCOMPARE(open.posted, 0);
        // The bar may appear after the posting flag drops, and there may be none yet, hence the
        // polling and the null check.
        QVERIFY(waitFor([&] {
            const auto* bar = halvio::currentSnackBar(open.window.get());
            return bar && bar->text() == u"فشل النشر";
        }));
        // Only good.png was stored; late.png comes after the broken one and is not stored.
        QCOMPARE(stored.size(), 1);
        auto exists =
            halvio::test::await(author->storage().from(u"media"_s).exists(stored.first()));
        QVERIFY2(exists.ok(), qPrintable(exists.describe()));
        QVERIFY2(!*exists.value, qPrintable(stored.first()));

        halvio::test::TestPosts api(author.client());
        HALVIO_AWAIT_OK(own, api.pages.fetchPostsByUser(author.userId()));
        QVERIFY(own.value->isEmpty());
        // The text is still there for another try.
        QCOMPARE(halvio::ComposerDraft(*rig.services.box, author.userId()).text(),
                 u"ثلاث صور، الثانية تالفة"_s);
    }

    // Offline, the picture's upload pauses: the publish stops there and says why, the upload is
    // remembered and goes up once the connection is back, and the next try publishes the
    // object stored then instead of sending the picture again.
    void pausedUploadGoesOnWhenOnline() {
        SignedInClient author(harness, harness.createUser(u"composer-offline"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        // The services come from AppServices here and not from the rig, so the sheet works with
        // the app's own wiring; just the picker is replaced.
        const std::shared_ptr<halvio::AppServices> root =
            halvio::AppServices::forClient(author.client());
        halvio::ComposerServices services = root->composer();
        services.picker = rig.picker; // the file dialog's answer
        OpenComposer open(services);
        QVERIFY(open.ready());
        open.sheet->setText(u"صورة بلا اتصال"_s);
        const QString picture = rig.picture(u"offline.png"_s, Qt::darkGreen);
        rig.picker->queue = {{picture}};
        halvio::spawn(open.sheet->attachments()->_pickImage());
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 1; }));
        // Looks up the remembered upload by the local path of the picture, reading the preference
        // store afresh on each call. A missing preference is read as an empty JSON object. An
        // empty result means that nothing is pending for this picture, which the wait below uses
        // as its sign of completion.
        const auto entry = [&]() -> QJsonObject {
            const QJsonObject pending = QJsonDocument::fromJson(halvio::PreferenceStore::instance()
                                                                    .getString(u"pending_uploads"_s)
                                                                    .value_or(u"{}"_s)
                                                                    .toUtf8())
                                            .object();
            for (const QJsonValue& v : pending)
                if (v.toObject().value(u"filePath"_s).toString() == picture)
                    return v.toObject();
            return {};
        };
        auto& connectivity = halvio::Connectivity::instance();
        // Connectivity is a shared instance, and a failing QVERIFY returns from the function at
        // once. The destructor lifts the override on those paths too, so later tests do not run
        // offline.
        struct Online {
            halvio::Connectivity& c;
            ~Online() { c.setOverride(std::nullopt); }
        } online{connectivity};
        connectivity.setOverride(QStringList{halvio::Connectivity::none()});

        // Empty and not the timeout text: the publish must end by itself while offline instead of
        // waiting for the connection.
        QCOMPARE(publish(open), QString());
        QCOMPARE(open.posted, 0);
        QVERIFY(waitFor([&] {
            const auto* bar = halvio::currentSnackBar(open.window.get());
            return bar && bar->text() == u"لا يوجد اتصال بالإنترنت";
        }));
        // Taken while the entry still exists, because it is removed once the upload is through.
        // The path is needed twice more: to find the object and to recognise it in the post.
        const QString storagePath = entry().value(u"fileName"_s).toString();
        QVERIFY2(!storagePath.isEmpty(), "the paused upload was not remembered");

        connectivity.setOverride(std::nullopt);
        QVERIFY(waitFor([&] { return entry().isEmpty(); }, 30000));
        // An entry that vanished could also have been dropped, so the object itself is looked up.
        auto stored = halvio::test::await(author->storage().from(u"media"_s).exists(storagePath));
        QVERIFY2(stored.ok() && *stored.value, qPrintable(storagePath));
        halvio::hideCurrentSnackBar(open.window.get());
        // Second try on the same sheet, with the text and picture left from the first.
        const QString postId = publish(open);
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        const QString mediaUrl = storedRow(postId).value(u"media_url"_s).toString();
        QVERIFY2(mediaUrl.contains(storagePath), qPrintable(mediaUrl));
        QVERIFY(author.settle());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated meta-object code is
// included below, after the class definition.
HALVIO_REGISTER_TEST(ComposerPublishTest)
#include "composer_publish_test.moc"
