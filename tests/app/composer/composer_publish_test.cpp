#include "app/composer/composer_publisher.h"
#include "app/composer/composer_rules.h"
#include "app/posts/posts_api.h"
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
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ComposerRules;
using halvio::NewPostSheet;
using halvio::Post;
using halvio::PostsApi;
using halvio::PostType;
using halvio::test::ComposerRig;
using halvio::test::OpenComposer;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Presses the publish button and waits for the publish's end; the new id or empty.
QString publish(OpenComposer& open) {
    QSignalSpy finished(open.sheet, &NewPostSheet::publishFinished);
    halvio::test::click(open.sheet->publishButton());
    if (!finished.wait(30000))
        return u"(no answer)"_s;
    return finished.first().first().toString();
}

} // namespace

class ComposerPublishTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void publishedPostsReadBackThroughTheFeed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("coloured") << u"coloured"_s;
        QTest::newRow("gradient") << u"gradient"_s;
        QTest::newRow("three images and a link") << u"images"_s;
        QTest::newRow("anonymous") << u"anonymous"_s;
    }
    void publishedPostsReadBackThroughTheFeed() {
        QFETCH(QString, kind);
        SignedInClient author(harness, harness.createUser(u"composer-author"_s));
        SignedInClient reader(harness, harness.createUser(u"composer-reader"_s));
        QVERIFY2(author.ok() && reader.ok(), qPrintable(author.error() + reader.error()));
        ComposerRig rig(author.client(), author.userId());
        halvio::test::PageServer pages;
        pages.serve(u"article"_s, halvio::test::linkPage(u"صفحة المقال"_s, u"وصف المقال"_s,
                                                         u"https://cdn.example/cover.png"_s));

        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        const QString text = u"منشور من المسودة "_s + QUuid::createUuid().toString();
        open.sheet->setText(text + u"  \n"_s);
        if (kind == u"coloured") {
            open.sheet->_applySolidBackground(QColor::fromRgba(0xFF4267B2));
        } else if (kind == u"gradient") {
            open.sheet->_applyGradientBackground(ComposerRules::gradients().at(11));
        } else if (kind == u"images") {
            rig.picker->queue = {{rig.picture(u"a.png"_s, Qt::red),
                                  rig.picture(u"b.jpg"_s, Qt::green),
                                  rig.picture(u"c.png"_s, Qt::blue)}};
            halvio::spawn(open.sheet->_pickImage());
            QVERIFY(waitFor([&] { return open.sheet->_selectedMedia().size() == 3; }));
            QVERIFY(
                halvio::test::addLinkThroughSheet(open, u"اقرأ المقال"_s, pages.url(u"article"_s)));
            QVERIFY(waitFor([&] {
                return open.sheet->_linkMeta() &&
                       open.sheet->_linkMeta()->value(u"title"_s).toString() == u"صفحة المقال";
            }));
        } else if (kind == u"anonymous") {
            open.sheet->setAnonymous(true);
        }

        const QString postId = publish(open);
        QVERIFY2(!postId.isEmpty() && postId != u"(no answer)", qPrintable(postId));
        QTRY_COMPARE(open.posted, 1);
        QVERIFY(open.result.isDone());
        // The draft's text is emptied by the publish.
        QCOMPARE(halvio::ComposerDraft(*rig.services.box, author.userId()).text(), QString());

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
            QCOMPARE(int(post->type), int(PostType::Image));
            QVERIFY(!post->mediaUrl || post->mediaUrls);
            QCOMPARE(post->mediaUrls.value_or(QStringList()).size(), 3);
            QCOMPARE(post->linkUrl.value_or(QString()), pages.url(u"article"_s));
            const QJsonObject meta = post->linkMeta.value_or(QJsonObject());
            QCOMPARE(meta.value(u"title"_s).toString(), u"صفحة المقال"_s);
            QCOMPARE(meta.value(u"description"_s).toString(), u"وصف المقال"_s);
            QCOMPARE(meta.value(u"label"_s).toString(), u"اقرأ المقال"_s);
        } else if (kind == u"anonymous") {
            QVERIFY(post->isAnonymous);
            QVERIFY2(post->userId != author.userId(), qPrintable(post->userId));
        }
        if (kind != u"anonymous")
            QCOMPARE(post->userId, author.userId());
    }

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
        halvio::spawn(open.sheet->_pickImage());
        QVERIFY(waitFor([&] { return open.sheet->_selectedMedia().size() == 3; }));

        QStringList stored;
        connect(open.sheet, &NewPostSheet::publishStarted, this,
                [&stored](halvio::ComposerPublisher* job) {
                    connect(job, &halvio::ComposerPublisher::fileStored, job,
                            [&stored](const QString& path) { stored.append(path); });
                });
        halvio::spawn(open.sheet->_submit());
        // Tools that publish at once wait for this one; the sheet does not close meanwhile.
        QVERIFY(open.sheet->_isPosting());
        QVERIFY(!open.sheet->publishButton()->isEnabled());
        QVERIFY(!open.sheet->tools()
                     ->toolButton(halvio::ComposerTools::Tool::Voice, true)
                     ->isEnabled());
        auto close = halvio::test::await(open.sheet->_onCloseRequested());
        QVERIFY(close.ok() && !*close.value);
        halvio::hideCurrentSnackBar(open.window.get());

        QVERIFY(waitFor([&] { return !open.sheet->_isPosting(); }, 30000));
        QVERIFY(!open.result.isDone());
        QCOMPARE(open.posted, 0);
        QVERIFY(waitFor([&] {
            const auto* bar = halvio::currentSnackBar(open.window.get());
            return bar && bar->text() == u"فشل النشر";
        }));
        QCOMPARE(stored.size(), 1);
        auto exists =
            halvio::test::await(author->storage().from(u"media"_s).exists(stored.first()));
        QVERIFY2(exists.ok(), qPrintable(exists.describe()));
        QVERIFY2(!*exists.value, qPrintable(stored.first()));

        PostsApi api(author.client());
        HALVIO_AWAIT_OK(own, api.fetchPostsByUser(author.userId()));
        QVERIFY(own.value->isEmpty());
        // The text is still there for another try.
        QCOMPARE(halvio::ComposerDraft(*rig.services.box, author.userId()).text(),
                 u"ثلاث صور، الثانية تالفة"_s);
    }
};

HALVIO_REGISTER_TEST(ComposerPublishTest)
#include "composer_publish_test.moc"
