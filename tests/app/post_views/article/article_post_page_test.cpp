// The article editor against the local backend: an article of paragraphs and a picture is
// stored as a text post that reads back as the same article, with its picture uploaded under
// "articles/" where another user cannot replace it, and shown by a card as an article; a
// picture that cannot go up stops the publish and leaves no post; blocks and their texts stay
// together when blocks are added and removed.
#include "app/core/app_theme.h"
#include "app/media/media_api.h"
#include "app/post_card/body/article_body.h"
#include "app/post_card/body/article_content.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_views/article/article_post_page.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/post_views/prepared_picker.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::ArticleBlock;
using halvio::ArticleBlockType;
using halvio::ArticlePostPage;
using halvio::Post;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// One writer: a signed-in client with the APIs the page uses.
struct ArticleWriter {
    // Members are destroyed in reverse order, so the client goes last, after the posts and media
    // APIs built on it. Keep it declared first.
    std::unique_ptr<SignedInClient> client;
    std::unique_ptr<halvio::test::TestPosts> posts;
    std::unique_ptr<halvio::MediaApi> media;
    halvio::test::PreparedPicker picker;
    // What is still on its way lands before the APIs it resumes into go.
    ~ArticleWriter() {
        // The client is null in tests that only edit and never sign in, such as
        // blocksKeepTheirTextsWhenBlocksComeAndGo.
        if (client)
            client->settle();
    }
    // The pointers are borrowed from this writer, so it must outlive the page; the tests declare
    // it before the page or its window. They are taken at the moment of the call, so an API
    // replaced later would not reach a page that is already open.
    ArticlePostPage::Services services() { return {&posts->create, media.get(), &picker}; }
};

} // namespace

// The tests share one backend harness and one temporary directory, but each publishing test
// creates its own user. That is why a count of that user's posts can be compared with exactly 0 or
// 1.
class ArticlePostPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // A failed check in initTestCase makes Qt Test skip the remaining tests, so without a
        // backend there is one clear message instead of many timeouts.
        QVERIFY2(harness.valid(), "no backend fixture");
        QVERIFY(files.isValid());
    }

    void theStoredFormIsCompactAndOrdered() {
        const QList<ArticleBlock> blocks{
            {ArticleBlockType::Text, u"سطر \"مقتبس\"\nوسطر"_s, {}},
            {ArticleBlockType::Image, {}, u"https://cdn.example/a.jpg"_s},
            {ArticleBlockType::Text, {}, {}}};
        const QString json = halvio::ArticleContent::toJson(blocks);
        // "type" comes before "text" and "path". QJsonObject sorts its keys and would write "text"
        // first, so a plain dump of one would not give this string. The line break inside the text
        // is stored as the two characters \n, and a block without text still gets an empty "text".
        QCOMPARE(json, u"{\"article\":[{\"type\":\"text\",\"text\":\"سطر \\\"مقتبس\\\"\\nوسطر\"},"
                       u"{\"type\":\"image\",\"path\":\"https://cdn.example/a.jpg\"},"
                       u"{\"type\":\"text\",\"text\":\"\"}]}"_s);
        const auto back = halvio::ArticleContent::parse(json);
        QVERIFY(back);
        QCOMPARE(back->size(), 3);
        QCOMPARE(back->at(0).text.value_or(QString()), blocks[0].text.value_or(QString()));
        QCOMPARE(back->at(1).path.value_or(QString()), u"https://cdn.example/a.jpg"_s);
        // Ordinary texts, even JSON-looking ones, are not articles.
        QVERIFY(!halvio::ArticleContent::isArticle(u"مرحبا"_s));
        QVERIFY(!halvio::ArticleContent::isArticle(u"{\"title\":\"x\"}"_s));
        // The key alone is not enough: its value here is a string, not a list of blocks.
        QVERIFY(!halvio::ArticleContent::isArticle(u"{\"article\": \"x\"}"_s));
    }

    void blocksKeepTheirTextsWhenBlocksComeAndGo() {
        ArticleWriter writer;
        writer.picker.answer = picture(u"order.png"_s);
        ArticlePostPage page(writer.services());
        // A new page is never without blocks; it starts with one paragraph, so editorAt(0) can be
        // used at once.
        QCOMPARE(page.blockCount(), 1);
        page.editorAt(0)->setPlainText(u"الأولى"_s);
        page._addTextBlock();
        page.editorAt(1)->setPlainText(u"الثانية"_s);
        // Picking is asynchronous, so the block exists only after the await. The order is now
        // first paragraph, second paragraph, picture.
        QVERIFY(await(page._addImageBlock()).ok());
        QCOMPARE(page.blockCount(), 3);
        // A paragraph after the first: the others shift, their texts with them.
        QTest::mouseClick(findByName(&page, u"articleAddTextAfter_0"_s), Qt::LeftButton);
        // The blocks are now first, new, second, picture. Button names carry the block's current
        // index, so the picture, at 2 before the insertion, is removed below through
        // articleRemove_3.
        QCOMPARE(page.blockCount(), 4);
        QCOMPARE(page.editorAt(1)->toPlainText(), QString());
        QCOMPARE(page.editorAt(2)->toPlainText(), u"الثانية"_s);
        page.editorAt(1)->setPlainText(u"المُدرجة"_s);
        QCOMPARE(int(page.blocks()[3].type), int(ArticleBlockType::Image));
        QTest::mouseClick(findByName(&page, u"articleRemove_3"_s), Qt::LeftButton);
        const QList<ArticleBlock> left = page.blocks();
        QCOMPARE(left.size(), 3);
        QCOMPARE(left[0].text.value_or(QString()), u"الأولى"_s);
        QCOMPARE(left[1].text.value_or(QString()), u"المُدرجة"_s);
        QCOMPARE(left[2].text.value_or(QString()), u"الثانية"_s);
        // A cancelled pick adds nothing.
        writer.picker.answer.reset();
        // A cancelled pick finishes as a success and not as an error; only the unchanged block
        // count shows that nothing was chosen.
        QVERIFY(await(page._addImageBlock()).ok());
        QCOMPARE(page.blockCount(), 3);
    }

    void theUntouchedPageWritesOneEmptyParagraph() {
        auto writer = signedInWriter(u"article_blank"_s);
        auto window = host();
        halvio::PageResult result = ArticlePostPage::open(window.get(), writer->services());
        auto* page = window->findChild<ArticlePostPage*>();
        QVERIFY(page);
        // The spy has to exist before the click, since it records only signals emitted after it
        // was made.
        QSignalSpy published(page, &ArticlePostPage::published);
        QTest::mouseClick(findByName(page, u"articlePublish"_s), Qt::LeftButton);
        QVERIFY(published.wait(15000));
        // The page's result is completed separately from the published signal, so it gets its own
        // wait before value() is read.
        QVERIFY(waitFor([&] { return result.isDone(); }));
        QCOMPARE(result.value().toBool(), true);
        const QJsonArray rows = postsOf(writer->client->userId());
        QCOMPARE(rows.size(), 1);
        // An empty article is not refused: the one untouched paragraph is stored as a block with
        // empty text.
        QCOMPARE(rows.first()[u"content"_s].toString(),
                 u"{\"article\":[{\"type\":\"text\",\"text\":\"\"}]}"_s);
        // Without pictures the column is null, not an empty list.
        QVERIFY(rows.first()[u"media_urls"_s].isNull());
        QCOMPARE(rows.first()[u"type"_s].toString(), u"text"_s);
    }

    void anArticleReadsBackAsWritten() {
        auto writer = signedInWriter(u"article_writer"_s);
        auto bob = signedInWriter(u"article_bob"_s);
        writer->picker.answer = picture(u"middle.png"_s);
        auto window = host();
        halvio::PageResult result = ArticlePostPage::open(window.get(), writer->services());
        auto* page = window->findChild<ArticlePostPage*>();
        QVERIFY(page);
        page->editorAt(0)->setPlainText(u"مقدمة المقال: \"أهلاً\"\nسطر ثانٍ"_s);
        QTest::mouseClick(findByName(page, u"articleAddImageAfter_0"_s), Qt::LeftButton);
        // The click only starts the pick, so the test waits for the block. The next button,
        // articleAddTextAfter_1, exists only once the picture is at index 1.
        QVERIFY(waitFor([&] { return page->blockCount() == 2; }));
        QTest::mouseClick(findByName(page, u"articleAddTextAfter_1"_s), Qt::LeftButton);
        QCOMPARE(page->blockCount(), 3);
        page->editorAt(2)->setPlainText(u"الخاتمة"_s);

        QSignalSpy published(page, &ArticlePostPage::published);
        QTest::mouseClick(findByName(page, u"articlePublish"_s), Qt::LeftButton);
        // The flag is already set when the click returns, before any upload has finished. This is
        // what lets a second press be recognised.
        QVERIFY(page->isPublishing());
        // A second press while it runs publishes nothing more.
        QVERIFY(await(page->_publish()).ok());
        QVERIFY(published.wait(20000));
        QVERIFY(waitFor([&] { return result.isDone(); }));
        QCOMPARE(result.value().toBool(), true);

        const QJsonArray rows = postsOf(writer->client->userId());
        // One row, although _publish() was called a second time during the first run. The second
        // call reported success without storing another post.
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row[u"type"_s].toString(), u"text"_s);
        const auto article = halvio::ArticleContent::parse(row[u"content"_s].toString());
        QVERIFY(article);
        QCOMPARE(article->size(), 3);
        QCOMPARE(int(article->at(0).type), int(ArticleBlockType::Text));
        QCOMPARE(article->at(0).text.value_or(QString()), u"مقدمة المقال: \"أهلاً\"\nسطر ثانٍ"_s);
        QCOMPARE(int(article->at(1).type), int(ArticleBlockType::Image));
        QCOMPARE(article->at(2).text.value_or(QString()), u"الخاتمة"_s);
        const QString address = article->at(1).path.value_or(QString());
        // The picked file was a PNG, yet the stored name ends in .jpg; the downloaded bytes below
        // show that the content was converted as well.
        QVERIFY2(address.startsWith(u"http"_s) && address.contains(u"/articles/"_s) &&
                     address.endsWith(u"_1.jpg"_s),
                 qPrintable(address));
        const QJsonArray media = row[u"media_urls"_s].toArray();
        QCOMPARE(media.size(), 1);
        // The same address stands in the article and in media_urls, so a change to how one is
        // written has to be made to the other.
        QCOMPARE(media.first().toString(), address);
        // No path into the temporary directory may be left in the stored article, since the local
        // file means nothing on another device.
        QVERIFY(!row[u"content"_s].toString().contains(files.path()));

        // The picture really is there, as JPEG, and nobody else can put a file under its name.
        const QByteArray stored = download(address);
        // A JPEG file starts with the bytes FF D8. The size check that follows shows that the
        // picture was neither scaled nor cropped.
        QVERIFY(stored.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(stored).size(), QSize(120, 80));
        // Recovers the storage path from the address: 7 is the length of "/media/", and section()
        // drops any query. For example, ".../media/u/articles/p_1.jpg?v=1" becomes
        // "u/articles/p_1.jpg".
        const QString path = address.mid(address.indexOf(u"/media/"_s) + 7).section(u'?', 0, 0);
        const QByteArray other("bob's picture");
        // The second user tries to upload to exactly the same path and must be refused. The
        // picture is then downloaded again, to show that the refused attempt did not change the
        // bytes either.
        QVERIFY(!await(bob->media->uploadMedia(other, path)).ok());
        QCOMPARE(download(address), stored);

        // Where posts are listed the post is an article: paragraphs and the picture in order.
        auto context = halvio::test::cardContextFor(bob->client->client());
        auto loaded =
            await(context->posts->reads.getPostByIdWithReactions(row[u"id"_s].toString()));
        // Two things are checked: that the call succeeded, and that it found a post. Only then may
        // the value be dereferenced twice, as below.
        QVERIFY(loaded.ok() && *loaded.value);
        // Read by another reader through the app's own read: the same blocks, in order, and the
        // picture as the post's one media address.
        const Post& readBack = **loaded.value;
        const auto again = halvio::ArticleContent::parse(readBack.content);
        QVERIFY(again);
        QCOMPARE(again->size(), article->size());
        for (qsizetype i = 0; i < article->size(); ++i) {
            QCOMPARE(int(again->at(i).type), int(article->at(i).type));
            // The fallback "-" keeps a missing field apart from an empty one. With QString() as
            // the fallback, a text block that gained an empty path would go unnoticed.
            QCOMPARE(again->at(i).text.value_or(u"-"_s), article->at(i).text.value_or(u"-"_s));
            QCOMPARE(again->at(i).path.value_or(u"-"_s), article->at(i).path.value_or(u"-"_s));
        }
        QCOMPARE(readBack.mediaUrls.value_or(QStringList()), QStringList{address});
        QVERIFY(readBack.type == halvio::PostType::Text);
        // Light runs first because it is the theme already in place; the dark one is applied in
        // the second round and taken back after the loop.
        for (const bool dark : {false, true}) {
            if (dark)
                halvio::AppTheme::apply(*qApp, halvio::AppTheme::getDarkTheme(u"default"_s));
            auto list = host();
            auto* card = new halvio::PostCard(**loaded.value, {}, *context);
            list->layout()->addWidget(card);
            auto* body = qobject_cast<halvio::ArticleBody*>(card->bodyWidget());
            QVERIFY(body);
            QCOMPARE(body->blocks().size(), 3);
            const auto paragraphs = body->findChildren<QLabel*>(u"articleParagraph"_s);
            QCOMPARE(paragraphs.size(), 2);
            QCOMPARE(paragraphs.last()->text(), u"الخاتمة"_s);
            QVERIFY(findByName(body, u"articleImage"_s));
            // The plain text label must be absent, or the card would show the raw JSON beside the
            // article.
            QVERIFY(!card->findChild<QLabel*>(u"postBodyText"_s));
            list->resize(700, card->sizeHint().height());
            // Gives the picture time to load before the screenshot; nothing is checked about it
            // afterwards.
            QTest::qWait(800);
            halvio::test::saveScreenshot(list.get(),
                                         dark ? u"article_card_dark"_s : u"article_card_light"_s);
            // The card uses the context's services, so it is removed here, while the context is
            // certainly alive.
            delete card;
        }
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // Reads started by the cards may still be running. They are given up to 15 seconds to
        // finish before the context they report to is destroyed at the end of the test.
        waitFor([&] { return context->loader->pendingReads() == 0; }, 15000);
    }

    void editorScreenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void editorScreenshots() {
        QFETCH(bool, dark);
        if (dark)
            halvio::AppTheme::apply(*qApp, halvio::AppTheme::getDarkTheme(u"default"_s));
        ArticleWriter writer;
        writer.picker.answer = picture(u"shot.png"_s);
        auto window = host();
        // The returned result is not needed, since nothing is published. The page belongs to the
        // window, which is declared after the writer and so is destroyed before the services the
        // page borrows.
        ArticlePostPage::open(window.get(), writer.services());
        auto* page = window->findChild<ArticlePostPage*>();
        QVERIFY(page);
        page->editorAt(0)->setPlainText(u"فقرة أولى من المقال"_s);
        QVERIFY(await(page->_addImageBlock()).ok());
        page->_addTextBlock();
        // Index 2 is the paragraph after the picture: the blocks are text, picture, text.
        page->editorAt(2)->setPlainText(u"فقرة بعد الصورة"_s);
        QTest::qWait(300);
        halvio::test::saveScreenshot(window.get(),
                                     dark ? u"article_editor_dark"_s : u"article_editor_light"_s);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

    void aPictureThatCannotGoUpStopsThePublish_data() {
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<QString>("message");
        // A missing file gets its own message telling the user what to do, while a refused upload
        // gets the general one.
        QTest::newRow("file deleted after picking")
            << true << u"صورة في المقال لم تعد موجودة على الجهاز، أزلها أو اخترها من جديد"_s;
        QTest::newRow("upload refused") << false << u"فشل في النشر"_s;
    }
    void aPictureThatCannotGoUpStopsThePublish() {
        QFETCH(bool, fileGone);
        QFETCH(QString, message);
        auto writer = signedInWriter(u"article_failed"_s);
        // The flag becomes part of the file name, failing_1.png or failing_0.png, so the two rows
        // do not share a file.
        const QString picked = picture(u"failing_"_s + QString::number(fileGone) + u".png"_s);
        writer->picker.answer = picked;
        if (!fileGone) {
            // The storage layer refuses the picture before anything is stored.
            halvio::MediaApi::Options small;
            // Any real picture is larger than 16 bytes, so the size limit is certain to refuse it.
            small.maxUploadBytes = 16;
            // The API is replaced before services() is called, because the page keeps the pointer
            // it was given when it opened.
            writer->media = std::make_unique<halvio::MediaApi>(writer->client->client(), small);
        }
        auto window = host();
        halvio::PageResult result = ArticlePostPage::open(window.get(), writer->services());
        auto* page = window->findChild<ArticlePostPage*>();
        QVERIFY(page);
        page->editorAt(0)->setPlainText(u"قبل الصورة"_s);
        // The pick itself succeeds in both rows. The file is deleted only afterwards, so the
        // failure must come from publishing and not from adding the block.
        QVERIFY(await(page->_addImageBlock()).ok());
        page->_addTextBlock();
        page->editorAt(2)->setPlainText(u"بعد الصورة"_s);
        if (fileGone)
            QVERIFY(QFile::remove(picked));
        // The failure can be reported during the click itself. QSignalSpy::wait() sees only later
        // signals, which is why the check below looks at the count first and waits only if it is
        // still empty.
        QSignalSpy failed(page, &ArticlePostPage::publishFailed);
        QTest::mouseClick(findByName(page, u"articlePublish"_s), Qt::LeftButton);
        // A refusal before anything goes out is known at once.
        QVERIFY(failed.size() == 1 || failed.wait(15000));
        QCOMPARE(failed.first().first().toString(), message);
        auto* snack = halvio::currentSnackBar(page);
        QVERIFY(snack);
        QCOMPARE(snack->text(), message);
        // Nothing stored; the page stays with everything typed, ready for another try.
        QCOMPARE(postsOf(writer->client->userId()).size(), 0);
        // An unfinished result means the page has not closed, so whoever opened it has not been
        // told of a publish.
        QVERIFY(!result.isDone());
        QVERIFY(!page->isPublishing());
        QCOMPARE(page->blockCount(), 3);
        QCOMPARE(page->editorAt(0)->toPlainText(), u"قبل الصورة"_s);
        QCOMPARE(page->editorAt(2)->toPlainText(), u"بعد الصورة"_s);
        // The button must be usable again, or the user could not retry with the text that was
        // kept.
        QVERIFY(findByName<QWidget>(page, u"articlePublish"_s)->isEnabled());
    }

private:
    // The client is built first because both APIs are made from it. The picker keeps no answer
    // until the test sets one.
    std::unique_ptr<ArticleWriter> signedInWriter(const QString& tag) {
        auto made = std::make_unique<ArticleWriter>();
        made->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        made->posts = std::make_unique<halvio::test::TestPosts>(made->client->client());
        made->media = std::make_unique<halvio::MediaApi>(made->client->client());
        return made;
    }

    QString picture(const QString& name) {
        // The file lies in the shared temporary directory, which is deleted with the test object.
        // Using the same name again overwrites the earlier picture.
        const QString path = files.filePath(name);
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(0x43A047));
        // The format follows from the name's suffix, so callers pass a name ending in .png.
        image.save(path);
        return path;
    }

    QJsonArray postsOf(const QString& userId) {
        // Reads the table through the harness's admin access and not through the app's own API, so
        // the rows are checked independently of the code under test. The filter on user_id keeps
        // other tests' posts out of the count.
        return harness
            .adminRest("GET",
                       u"/rest/v1/posts?select=id,content,type,media_urls&user_id=eq."_s + userId)
            .toArray();
    }

    QByteArray download(const QString& address) {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
        // The wait's result is not used: after 10 seconds or a network error the function returns
        // whatever has arrived, possibly nothing. Callers therefore compare the bytes themselves.
        waitFor([reply] { return reply->isFinished(); }, 10000);
        const QByteArray bytes = reply->readAll();
        // The reply is deleted before its manager goes out of scope, since the manager is its
        // parent and would otherwise delete it.
        delete reply;
        return bytes;
    }

    std::unique_ptr<QWidget> host() {
        auto window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(700, 900);
        // The layout lets a test add a card through layout()->addWidget(). Aligned to the top, the
        // card keeps its own height instead of being stretched to the window's.
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setAlignment(Qt::AlignTop);
        window->show();
        return window;
    }

    // Created once for the whole class and used by each signed-in writer, so users and posts from
    // earlier tests are still there when later ones run.
    BackendHarness harness;
    QTemporaryDir files;
};

HALVIO_REGISTER_TEST(ArticlePostPageTest)
#include "article_post_page_test.moc"
