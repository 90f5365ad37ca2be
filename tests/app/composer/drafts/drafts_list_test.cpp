/*
 * Checks how saved drafts are found, ordered, dated, deleted and reopened. Most tests write raw
 * keys into the shared cache box, build a DraftsWidget over it and compare its drafts and rows.
 * Each of them uses a new random user, because the box keeps what other tests stored and the keys
 * end in the user id. Ages are measured against one fixed time, so the expected texts do not
 * change with the clock. The restart test runs this same program as a child process, and the last
 * test publishes through the real composer to the backend.
 */
#include "app/composer/composer_draft.h"
#include "app/composer/drafts/draft_row.h"
#include "app/composer/drafts/drafts_rules.h"
#include "app/composer/drafts/drafts_widget.h"
#include "app/composer/new_post_sheet.h"
#include "app/posts/new_post.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/app/composer/drafts/drafts_child.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Box;
using halvio::DraftEntry;
using halvio::DraftRow;
using halvio::DraftsRules;
using halvio::DraftsWidget;
using halvio::test::waitFor;

namespace {

// Local time, as the stored stamps are. It stands in for the clock in both the formatting tests
// and the widget.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0));

// Writes no zone, so the text is read back as local time: kNow becomes 2026-03-10T12:00:00.000.
QString stamp(const QDateTime& at) {
    return at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString freshUser() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The user's key as the composers write it.
QString key(const QString& name, const QString& user) {
    // For example, draft_post_text and user u1 give draft_post_text:u1.
    return name + u':' + user;
}

// Supplies the box, the user and the fixed clock. The callbacks that open a composer stay unset,
// so a test that taps a row has to add its own.
DraftsWidget::Services servicesFor(const QString& user) {
    DraftsWidget::Services s;
    s.box = &Box::open(u"cache"_s);
    s.userId = [user] { return user; };
    s.now = [] { return kNow; };
    return s;
}

QStringList titlesOf(const DraftsWidget& widget) {
    QStringList out;
    for (const DraftEntry& d : widget.drafts())
        out << d.title;
    return out;
}

// An absent label gives an empty string, which then fails the comparison instead of crashing.
QString ageOf(DraftRow* row) {
    auto* label = row->findChild<QLabel*>(u"draft_age"_s);
    return label ? label->text() : QString();
}

} // namespace

class DraftsListTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // Runs before the first test, so no box or secure store is opened on the user's own data.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
    }

    // The rows sit on the edges between units. Whole units are counted and the rest is dropped: 5
    // minutes 20 seconds gives 5 minutes, and 7 days less an hour gives 6 days. From 7 days on the
    // date is shown, so 10 March less 7 days reads 03/03/2026. A future time counts as now.
    void formatTimestamp_data() {
        QTest::addColumn<QString>("stored"); // "-" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << u"-"_s << u"غير محدد"_s;
        QTest::newRow("not a time") << u"yesterday"_s << u"غير محدد"_s;
        QTest::newRow("in the future") << stamp(kNow.addSecs(600)) << u"الآن"_s;
        QTest::newRow("59 seconds") << stamp(kNow.addSecs(-59)) << u"الآن"_s;
        QTest::newRow("5 minutes") << stamp(kNow.addSecs(-5 * 60 - 20)) << u"منذ 5 دقيقة"_s;
        QTest::newRow("3 hours") << stamp(kNow.addSecs(-3 * 3600 - 100)) << u"منذ 3 ساعة"_s;
        QTest::newRow("2 days") << stamp(kNow.addDays(-2)) << u"منذ 2 يوم"_s;
        QTest::newRow("6 days 23 hours")
            << stamp(kNow.addSecs(-7 * 86400 + 3600)) << u"منذ 6 يوم"_s;
        QTest::newRow("7 days: the date") << stamp(kNow.addDays(-7)) << u"03/03/2026"_s;
        // The text ends in a zone mark. Read as local time, it would be off by the machine's
        // distance from UTC.
        QTest::newRow("UTC with a zone")
            << kNow.toUTC().addSecs(-2 * 3600).toString(Qt::ISODateWithMs) << u"منذ 2 ساعة"_s;
    }
    void formatTimestamp() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Tells a missing stamp from an unreadable one; both are expected to give the same text.
        const std::optional<QString> value =
            stored == u"-" ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(DraftsRules::formatTimestamp(value, kNow), expected);
    }

    void preview_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shownEnd");
        QTest::newRow("50 characters: whole") << 50 << u"ب"_s;
        QTest::newRow("51 characters: 50 and dots") << 51 << u"..."_s;
    }
    void preview() {
        QFETCH(int, length);
        QFETCH(QString, shownEnd);
        // The last letter differs from the others, so it shows whether the end survived: kept at
        // 50 characters, cut at 51.
        const QString text = QString(length - 1, u'أ') + u'ب';
        const QString shown = DraftsRules::preview(text);
        QVERIFY(shown.endsWith(shownEnd));
        // 53 is the 50 kept characters plus three dots.
        QCOMPARE(shown.size(), length == 50 ? 50 : 53);
    }

    // The user's drafts, newest first, undated last; empty texts, community drafts and another
    // user's drafts are left out.
    void listsTheUsersDraftsNewestFirst() {
        const QString user = freshUser();
        const QString other = freshUser();
        Box& box = Box::open(u"cache"_s);
        box.put(key(u"draft_post_text"_s, user), u"المسودة الرئيسية"_s);
        box.put(key(u"draft_post_timestamp"_s, user), stamp(kNow.addSecs(-3 * 3600)));
        box.put(key(u"draft_space_post_s1"_s, user), u"نص المساحة الأولى"_s);
        box.put(key(u"draft_space_post_s1_timestamp"_s, user), stamp(kNow.addSecs(-5 * 60)));
        box.put(key(u"draft_space_post_s1_space_name"_s, user), u"مساحة أ"_s);
        box.put(key(u"draft_space_post_s2"_s, user), u"بلا اسم"_s);
        // No space name is stored for this draft, so its title falls back to the one for an
        // unknown space.
        box.put(key(u"draft_space_post_s2_timestamp"_s, user), stamp(kNow.addDays(-2)));
        box.put(key(u"draft_space_post_s3"_s, user), u"  \n "_s);
        box.put(key(u"draft_space_post_s4"_s, user), u"بلا وقت"_s);
        // The stamp is present but unreadable, which must sort and read like a missing one.
        box.put(key(u"draft_space_post_s4_timestamp"_s, user), u"ليس وقتاً"_s);
        box.put(key(u"draft_community_post_c1"_s, user), u"مسودة مجتمع"_s);
        box.put(key(u"draft_space_post_s9"_s, other), u"لمستخدم آخر"_s);

        DraftsWidget widget(servicesFor(user));
        // By age: s1 at 5 minutes, the main draft at 3 hours, s2 at 2 days, then s4 without a
        // usable time.
        QCOMPARE(titlesOf(widget),
                 (QStringList{u"مسودة في مساحة أ"_s, u"مسودة منشور رئيسي"_s,
                              u"مسودة في مساحة غير معروفة"_s, u"مسودة في مساحة غير معروفة"_s}));
        // The last two titles are equal, so the order is also checked by space id.
        QCOMPARE(widget.drafts().at(0).spaceId, u"s1"_s);
        QCOMPARE(widget.drafts().at(3).spaceId, u"s4"_s);
        const QList<DraftRow*> rows = widget.rows();
        QCOMPARE(rows.size(), 4);
        QStringList ages;
        for (DraftRow* row : rows)
            ages << ageOf(row);
        // Read from the rows, not the drafts, so this also proves that the rows follow the same
        // order.
        QCOMPARE(ages,
                 (QStringList{u"منذ 5 دقيقة"_s, u"منذ 3 ساعة"_s, u"منذ 2 يوم"_s, u"غير محدد"_s}));
        QCOMPARE(widget.findChild<QLabel*>(u"drafts_header"_s)->text(), u"المسودات المحفوظة (4)"_s);
    }

    void aDraftOfOnlySpacesTakesNoSpace() {
        const QString user = freshUser();
        Box::open(u"cache"_s).put(key(u"draft_post_text"_s, user), u"   "_s);
        QWidget window;
        auto* widget = new DraftsWidget(servicesFor(user), &window);
        window.show();
        QVERIFY(widget->drafts().isEmpty());
        // The widget sits among others in a column, so with nothing to list it must ask for no
        // height at all.
        QCOMPARE(widget->sizeHint().height(), 0);
    }

    // Both kinds of draft are deleted in turn, as their companion entries differ: time and
    // background colour for the main one, time and space name for a space.
    void deletingADraftEmptiesItAndDropsItsCompanions_data() {
        QTest::addColumn<bool>("main");
        QTest::newRow("main draft") << true;
        QTest::newRow("space draft") << false;
    }
    void deletingADraftEmptiesItAndDropsItsCompanions() {
        QFETCH(bool, main);
        const QString user = freshUser();
        Box& box = Box::open(u"cache"_s);
        const QString text = main ? u"draft_post_text"_s : u"draft_space_post_s7"_s;
        const QStringList companions =
            main ? QStringList{u"draft_post_timestamp"_s, u"draft_post_bg_color"_s}
                 : QStringList{u"draft_space_post_s7_timestamp"_s,
                               u"draft_space_post_s7_space_name"_s};
        box.put(key(text, user), u"سيحذف"_s);
        for (const QString& c : companions)
            box.put(key(c, user), c.endsWith(u"timestamp"_s) ? stamp(kNow) : u"قيمة"_s);
        // A second draft that stays.
        box.put(key(main ? u"draft_space_post_s8"_s : u"draft_post_text"_s, user), u"يبقى"_s);

        QWidget window;
        window.resize(500, 600);
        auto* widget = new DraftsWidget(servicesFor(user), &window);
        window.show();
        QCOMPARE(widget->drafts().size(), 2);
        DraftRow* row = nullptr;
        // The draft's key is the bare name without the user part, so it is compared with text and
        // not with key(text, user).
        for (DraftRow* r : widget->rows())
            if (r->draft().key == text)
                row = r;
        QVERIFY(row);
        row->deleteAction()->trigger();
        // The deletion may end after the trigger returns, so the list is polled before the box is
        // examined.
        QVERIFY(waitFor([&] { return widget->drafts().size() == 1; }));
        QCOMPARE(widget->drafts().first().text, u"يبقى"_s);
        // The key stays with an empty text, so its composer later opens empty.
        QVERIFY(box.contains(key(text, user)));
        QCOMPARE(box.get(key(text, user)).toString(), QString());
        for (const QString& c : companions)
            QVERIFY2(!box.contains(key(c, user)), qPrintable(c));
        halvio::SnackBar* bar = halvio::currentSnackBar(&window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"تم حذف المسودة"_s);
        QCOMPARE(bar->durationMs(), 2000);
        halvio::clearSnackBars(&window);
    }

    // Saved by one instance, listed by a second one on the same home folder.
    void draftsAreListedAfterARestart() {
        const QString user = freshUser();
        Box& box = Box::open(u"cache"_s);
        halvio::ComposerDraft(box, user).save(u"نص باق بعد إعادة التشغيل"_s, u"#4267B2"_s);
        box.put(key(u"draft_space_post_sp"_s, user), u"مسودة المساحة"_s);
        box.put(key(u"draft_space_post_sp_space_name"_s, user), u"ركن القراءة"_s);
        // Closes the box before the child opens the same one. The reference taken above is not
        // used past this point.
        Box::closeAll();

        QProcess child;
        // Starts this same executable; the flag makes its main list the drafts instead of running
        // the tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {halvio::test::kDraftsChildFlag, user});
        QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
        QCOMPARE(child.exitCode(), 0);
        Box::open(u"cache"_s); // this instance goes on with its box
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The main draft was dated when it was saved, whereas the space draft has no time and so
        // comes after it.
        QCOMPARE(lines, (QStringList{u"مسودة منشور رئيسي|نص باق بعد إعادة التشغيل"_s,
                                     u"مسودة في ركن القراءة|مسودة المساحة"_s, u"end"_s}));
    }

    // A tap reopens the main draft in the composer; its publish empties the draft and the list.
    void openingTheMainDraftRestoresItAndPublishingClearsTheList() {
        QVERIFY2(harness.valid(), "no backend fixture");
        halvio::test::SignedInClient author(harness, harness.createUser(u"drafts-author"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        halvio::test::ComposerRig rig(author.client(), author.userId());
        const QString text = u"مسودة تفتح من القائمة "_s + QUuid::createUuid().toString();
        // Saved through the rig's box. The single row expected below depends on that being the
        // cache box the list reads.
        halvio::ComposerDraft(*rig.services.box, author.userId()).save(text, std::nullopt);

        DraftsWidget::Services services = servicesFor(author.userId());
        int opened = 0;
        // Counts the openings and passes onPosted to the sheet, so that the widget hears of the
        // publish.
        services.openMainComposer = [&](QWidget* context, std::function<void()> onPosted) {
            ++opened;
            halvio::openNewPostSheet(context, std::move(onPosted), rig.services);
        };
        QWidget window;
        window.resize(500, 900);
        auto* widget = new DraftsWidget(services, &window);
        window.show();
        QCOMPARE(widget->rows().size(), 1);
        halvio::test::click(widget->rows().first());
        halvio::NewPostSheet* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = window.findChild<halvio::NewPostSheet*>()); }));
        QCOMPARE(opened, 1);
        // The sheet was given no text by the test, so it must have restored the draft by itself.
        QCOMPARE(sheet->text(), text);

        QSignalSpy finished(sheet, &halvio::NewPostSheet::publishFinished);
        halvio::test::click(sheet->publishButton());
        QVERIFY(finished.wait(30000));
        const QString postId = finished.first().first().toString();
        QVERIFY(!postId.isEmpty());
        // The list is refreshed some time after the publish ends, hence the wait.
        QVERIFY(waitFor([&] { return widget->drafts().isEmpty(); }));
        halvio::test::TestPosts reader(author.client());
        HALVIO_AWAIT_OK(post, reader.reads.fetchPostById(postId));
        // Two layers: post.value is the outcome of the call, and the optional inside it is empty
        // when no such post exists.
        QVERIFY(post.value->has_value());
        QCOMPARE((*post.value)->content, text);
        halvio::clearSnackBars(&window);
    }
};

HALVIO_REGISTER_TEST(DraftsListTest)

#include "drafts_list_test.moc"
