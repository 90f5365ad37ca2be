// Comments sheet: the rules of its list (orders, pending copies, reactions) and of its
// attachments on small fixtures, then the sheet itself against halvio-backend and the stand-in
// GIF service, each test with users and a post of its own.
#include "app/accounts/accounts_api.h"
#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/sheet/comment_attachment_strip.h"
#include "app/comments/sheet/comments_sheet.h"
#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/sheet/voice_recording_dialog.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/composer/mention/simple_mention_text_field.h"
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/notifications/notifications_api.h"
#include "app/offline/offline_queue_service.h"
#include "app/post_views/post_views_context.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/stickers/gif_service_settings.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/slow_reads.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::Comment;
using halvio::CommentsApi;
using halvio::CommentsSheet;
using halvio::CommentType;
using halvio::ReactionType;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;
namespace rules = halvio::comments_sheet;

// Kinds compare by their stored names.
#define QCOMPARE_KIND(actual, expected)                                                            \
    QCOMPARE(halvio::toString(actual), halvio::toString(expected))

namespace {

// Builds a fixture comment whose content repeats its id, so a list can be checked by either. Age
// is given in whole minutes before now: node("b", 20, 1) is dated 1200 seconds ago and carries one
// like. Two calls with different minutes therefore have a fixed order by date, however fast the
// test runs.
Comment node(const QString& id, int minutesAgo, int likes = 0, QList<Comment> replies = {}) {
    Comment c;
    c.id = id;
    c.userId = u"u"_s;
    c.content = id;
    c.createdAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    // A count of zero is left out of the map instead of being stored as 0, the same form
    // localReactionCounts demands of a kind whose last reaction is taken away.
    if (likes > 0)
        c.reactionCounts[ReactionType::Like] = likes;
    c.replies = std::move(replies);
    return c;
}

// Flattens the top level only; replies are not listed. Comparing the result checks membership and
// order in one step, and a mismatch prints readable ids.
QStringList idsOf(const QList<Comment>& list) {
    QStringList ids;
    for (const auto& c : list)
        ids << c.id;
    return ids;
}

// The gallery and file dialog, answered by the test.
class ScriptedPicker : public halvio::media::MediaPicker {
public:
    // Handed out by each pickFile call and not cleared afterwards, so a test sets it before every
    // pick; otherwise the previous file would be picked again.
    std::optional<QString> next;
    // The kind the sheet asked for last, which lets a test tell a picture pick from a video or
    // file pick although no dialog appears.
    Kind lastKind = Kind::Any;
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, Kind kind) override {
        lastKind = kind;
        co_return next;
    }
    // Picking several files at once yields an empty list here; only single picks are scripted.
    QCoro::Task<QStringList> pickFiles(QWidget*, Kind) override { co_return QStringList(); }
};

// What a stand-in recorder did, kept after the dialog deleted the recorder.
struct RecorderLog {
    // Filled by start() with the path the caller chose, so the test can look for the recording on
    // disk after the recorder object is gone.
    QString path;
    bool cancelled = false;
};

// Records nothing but leaves a real file, because voiceRecording checks the path on disk and later
// sends it. State that must outlive the recorder goes into the shared log; m_recording dies with
// it. durationMs() stays 0, so the 60 seconds that test expects cannot come from the recorder.
class ScriptedRecorder : public halvio::media::AudioRecorder {
public:
    explicit ScriptedRecorder(std::shared_ptr<RecorderLog> log)
        : m_log(std::move(log)) {}
    bool hasDevice() const override { return true; }
    // Writes 2048 bytes at once instead of growing the file over time. The path goes into the log
    // before the file is opened, so it is known even if opening fails.
    void start(const QString& path) override {
        m_log->path = path;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(2048, '\x11'));
        m_recording = true;
    }
    // Ends the recording and keeps the file, which becomes the attachment. Compare cancel(), which
    // deletes it and raises the flag the test reads.
    QCoro::Task<QString> stop() override {
        m_recording = false;
        co_return m_log->path;
    }
    void cancel() override {
        m_recording = false;
        m_log->cancelled = true;
        // Deletion is the recorder's job on cancel; the test's check that the file is gone after
        // closing the dialog rests on this line.
        QFile::remove(m_log->path);
    }
    bool isRecording() const override { return m_recording; }
    qint64 durationMs() const override { return 0; }

private:
    std::shared_ptr<RecorderLog> m_log;
    bool m_recording = false;
};

// Writes a 64 by 48 picture of one colour and returns the same path, so a call can stand directly
// as the argument of setPendingFile. Callers use different file names because the temporary folder
// is shared by the whole run.
QString writePng(const QString& path, const QColor& colour) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path, "PNG");
    return path;
}

// Reads the GIF service's settings from gif_service.json in the folder named by
// HALVIO_TEST_BACKEND_DIR. The result can be invalid; stickerEndsReplyAndIsSent checks isValid()
// before it relies on it.
halvio::stickers::GifServiceSettings standinStickers() {
    return halvio::stickers::GifServiceSettings::load(
        qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") + u"/gif_service.json"_s);
}

// Searches from the top-level window, since a message bar need not be a child of the widget passed
// in. With no bar it gives an empty string instead of failing, so callers can poll it with
// QTRY_COMPARE until the expected message appears.
QString lastSnack(QWidget* root) {
    const auto bars = root->window()->findChildren<halvio::SnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
}

// A reply that passes its request on to the server, waits for the answer and then tells its
// caller the connection dropped: a write that went in but whose answer was lost on the way.
class LostAnswer : public QNetworkReply {
public:
    // Takes over a request already sent to the server. Operation, request and URL are copied onto
    // this reply because callers may ask it for them as they would the real one. The real reply's
    // status, body and errors are dropped: whatever the server said, the caller sees a closed
    // connection.
    LostAnswer(QNetworkReply* real, QNetworkAccessManager::Operation op,
               const QNetworkRequest& request) {
        setOperation(op);
        setRequest(request);
        setUrl(request.url());
        // Ownership passes to this reply, so the real one lives until its finished signal and is
        // deleted together with the wrapper.
        real->setParent(this);
        open(QIODevice::ReadOnly);
        // Waiting for the real finish is what makes the write certain to have been handled before
        // the caller hears of a failure. Reporting earlier would leave it open whether the row
        // exists when the test counts rows.
        connect(real, &QNetworkReply::finished, this, [this] {
            // Error and finished state are set before the signals go out, because slots connected
            // to them read error() and isFinished() straight away. The order errorOccurred, then
            // finished, is the one Qt's own replies use.
            setError(RemoteHostClosedError, u"connection closed"_s);
            setFinished(true);
            Q_EMIT errorOccurred(RemoteHostClosedError);
            Q_EMIT finished();
        });
    }
    // QNetworkReply declares abort() pure virtual, so it has to exist. Doing nothing means the
    // wrapped request runs on even when the caller gives up.
    void abort() override {}

protected:
    // There is never a body to read: the answer counts as lost in full, not as cut short.
    qint64 readData(char*, qint64) override { return -1; }
};

// A test client's network manager whose comment writes never reach the server while
// `failWrites` is set (a port nobody listens on), or reach it but lose their answer while
// `loseAnswers` is, and which counts the uploads into storage.
class FailingWrites : public halvio::test::SentRequests {
public:
    // The switches start off because the same manager carries the sign-in and the setup writes. A
    // test turns one on just before the step that should fail and off again before the retry.
    bool failWrites = false;
    bool loseAnswers = false;
    // Removals of comments get no answer either.
    bool failDeletes = false;
    // Counts uploads started, not uploads that succeeded. Comparing it before and after a retry
    // shows whether the stored file was used again.
    int uploads = 0;

protected:
    // Looks at a request in a fixed order: removals first, then the upload counter, then lost
    // answers, then lost writes. With loseAnswers and failWrites both set, the answer is lost but
    // the write goes through, since that branch returns first. Anything that matches no switch
    // passes on unchanged.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        // path() leaves out the query, so a filter such as "?id=eq.…" does not keep a request from
        // matching the comments table.
        const QString path = request.url().path();
        // A DELETE can reach the manager as DeleteOperation or as a custom operation with the verb
        // in an attribute. Both forms are recognised, so the switch does not depend on how the
        // client sends it; the POST test below does the same.
        const bool removal =
            op == DeleteOperation ||
            (op == CustomOperation &&
             request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "DELETE");
        if (failDeletes && removal && path == u"/rest/v1/comments"_s) {
            // The copy keeps headers and attributes; only host and port change. Port 1 on the
            // local machine refuses the connection, so the client meets a genuine network error
            // and not an invented reply.
            QNetworkRequest lost(request);
            QUrl url = request.url();
            url.setHost(u"127.0.0.1"_s);
            url.setPort(1);
            lost.setUrl(url);
            return SentRequests::createRequest(op, lost, outgoingData);
        }
        const bool post =
            op == PostOperation ||
            (op == CustomOperation &&
             request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "POST");
        // Only uploads into the media bucket match. The listing call of storedFiles goes to
        // /storage/v1/object/list/media, which has another prefix, and is made by the harness and
        // not by this client.
        if (post && path.startsWith(u"/storage/v1/object/media/"_s))
            ++uploads;
        // The real request is sent first and then wrapped, so the row is stored although the
        // client is told the connection closed. This is the case where a plain retry could write
        // the comment twice.
        if (loseAnswers && post && path == u"/rest/v1/comments"_s)
            return new LostAnswer(SentRequests::createRequest(op, request, outgoingData), op,
                                  request);
        if (failWrites && post && path == u"/rest/v1/comments"_s) {
            QNetworkRequest lost(request);
            QUrl url = request.url();
            url.setHost(u"127.0.0.1"_s);
            url.setPort(1);
            lost.setUrl(url);
            return SentRequests::createRequest(op, lost, outgoingData);
        }
        return SentRequests::createRequest(op, request, outgoingData);
    }
};

// A test client's network manager that sends every read of the comments elsewhere: to a port
// nobody listens on (a network failure), or to a table the server does not have (a refusal).
class BrokenReads : public halvio::test::SentRequests {
public:
    // True diverts to a closed port, false to a missing table. The two give different kinds of
    // error, and streamErrorTexts expects a different text for each.
    bool network = true;

protected:
    // Only the path is compared, not the operation, so a comment written through this manager
    // would be diverted as well. Sign-in and profile requests have other paths and go through,
    // which lets makeWriter succeed with the diversion active from the start.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        if (request.url().path() != u"/rest/v1/comments"_s)
            return SentRequests::createRequest(op, request, outgoingData);
        QNetworkRequest broken(request);
        QUrl url = request.url();
        // The host stays and only the port changes for a network failure. For a refusal the server
        // is reached normally and answers that the table is unknown.
        if (network)
            url.setPort(1);
        else
            url.setPath(u"/rest/v1/no_such_table"_s);
        broken.setUrl(url);
        return SentRequests::createRequest(op, broken, outgoingData);
    }
};

// A test client's network manager whose reads of profiles never reach the server while
// `lost` is set (a port nobody listens on).
class LostProfiles : public halvio::test::SentRequests {
public:
    // Off at first, so that sign-in and the setup of the test can still read profiles.
    bool lost = false;
    // Lets the test prove that a profile read was really attempted and diverted. Without it, a
    // sheet that never asked for the profile would pass as well.
    int diverted = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        if (!lost || request.url().path() != u"/rest/v1/profiles"_s)
            return SentRequests::createRequest(op, request, outgoingData);
        ++diverted;
        QNetworkRequest gone(request);
        QUrl url = request.url();
        url.setPort(1);
        gone.setUrl(url);
        return SentRequests::createRequest(op, gone, outgoingData);
    }
};

// Looks at the top level only; a pending reply inside a thread is not found.
bool hasPending(const QList<Comment>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const Comment& c) { return rules::isPending(c); });
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot's _data function
// first, running the slot once per row. The rule tests work on comments built in memory. Those
// against the backend start by checking the harness, create their own users and post, and then
// drive a sheet or the API. Only the harness and the temporary folder are shared, so file names
// must not clash.
class CommentsSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void orders_data();
    void orders();
    void pendingEntries_data();
    void pendingEntries();
    void localReactionCounts();
    void storageNames_data();
    void storageNames();
    void tempCopyKeepsSafeCharacters();
    void stickerPreviews_data();
    void stickerPreviews();
    void attachmentLimits();
    void fileRowOpening_data();
    void fileRowOpening();

    void liveListFollowsASecondClient();
    void closingTheSheetCancelsItsReads();
    void apiDestroyedCancelsItsRequests();
    void liveChangeKeepsRowsScrollAndOpenThreads();
    void ordersOfTheSheet();
    void pendingCommentIsReplacedByTheStoredOne();
    void mentionIsPickedInTheFieldAndStored();
    void rootsSheetStoresMentionsTagsAndActivity();
    void enterSendsUnlessAPersonIsBeingChosen_data();
    void enterSendsUnlessAPersonIsBeingChosen();
    void emptySendIsRefused();
    void failedSendKeepsTextAndAttachment();
    void closedSheetStillStoresItsComment();
    void reactionsAndRemovalsReachTheOpener();
    void refusedRemovalComesBackAndCountsAgain();
    void olderCommentsComeAWindowAtATime();
    void orderPickerAppliesTheChoice();
    void pullingTheListReadsItAgain();
    void streamErrorTexts_data();
    void streamErrorTexts();
    void unreadAuthorsComeFromTheProfileCache();
    void lostWriteIsRetriedWithTheSameUpload_data();
    void lostWriteIsRetriedWithTheSameUpload();
    void closedSheetQueuesACommentThatCannotBeSent();
    void unsentTextWaitsForTheNextSheet();
    void oversizeAndExecutableFiles();
    void voiceRecording();
    void stickerEndsReplyAndIsSent();
    void screenshots_data();
    void screenshots();

private:
    // Member order matters, since members are destroyed from last to first: the comments API goes
    // before the notifications API it was built on, that before the client, and the client before
    // the network manager it holds as a raw pointer. Reordering them would leave one object using
    // another that is already gone. Moving a Writer keeps these pointers good because only the
    // unique_ptr moves, not what it owns.
    struct Writer {
        // Set: the client's network manager, noting what reached the server.
        std::unique_ptr<halvio::test::SentRequests> sent;
        // Null until makeWriter fills it. It may also hold a client whose sign-in failed, which is
        // why ok() asks for more than the pointer.
        std::unique_ptr<SignedInClient> client;
        // The notifications API its comments API sends through, as the root hands its one.
        std::unique_ptr<halvio::NotificationsApi> notifications;
        // Shared, because each sheet gets a share through Options::comments. A send under way can
        // thus keep the API alive after the sheet closed, and apiDestroyedCancelsItsRequests can
        // end it by dropping the only share.
        std::shared_ptr<CommentsApi> api;
        bool ok() const { return client && client->ok() && api; }
    };
    // A given network manager is used as it is. With none given, noteSent asks for a plain one
    // that counts requests; without either, the client uses its own and Writer::sent stays null,
    // so sentTo() must not be called on it.
    Writer makeWriter(const QString& tag, bool noteSent = false,
                      std::unique_ptr<halvio::test::SentRequests> network = {});
    // The files stored under the post's comment folder.
    int storedFiles(const QString& postId);
    // Creates a post with administrator rights, so the author need not be signed in. Fields in
    // extra are added to the defaults or replace them. An empty result means the insert failed.
    QString adminPost(const QString& authorId, const QJsonObject& extra = {});
    // A sheet in a window of its own, owned by the test. Declared after its Writer, it is
    // destroyed before the client it works through.
    std::unique_ptr<CommentsSheet> openSheet(Writer& w, const QString& postId,
                                             CommentsSheet::Options options = {});
    // The sheet as a root of the writer's opens it over `window`, which it shows; the sheet
    // holds the root it was opened on. Null when none came up.
    CommentsSheet* openRootSheet(Writer& w, QWidget& window, const QString& postId);

    BackendHarness harness;
    // One folder for the whole run, removed with the test object.
    QTemporaryDir files;
};

// Right-to-left is set on the application before a widget exists, so every sheet and dialog in the
// run is laid out that way.
void CommentsSheetTest::initTestCase() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QVERIFY(files.isValid());
}

// ---- rules ----

void CommentsSheetTest::orders_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // a: newest, 4 likes; b: 1 like and 2 replies somewhere in its tree (score 5);
    // c: oldest, 10 reactions of other kinds (score 0).
    QTest::newRow("newest") << u"newest"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("oldest") << u"oldest"_s << QStringList{u"c"_s, u"b"_s, u"a"_s};
    // The score adds likes and twice the number of replies: b has 1 + 2 × 2 = 5, a has 4, c has 0.
    // Were only direct replies counted, b would have 1 + 2 = 3 and fall behind a.
    QTest::newRow("engaged") << u"engaged"_s << QStringList{u"b"_s, u"a"_s, u"c"_s};
    QTest::newRow("all keeps the stream's order")
        << u"all"_s << QStringList{u"b"_s, u"c"_s, u"a"_s};
    // An unknown name falls back to the stream's order instead of failing or giving an empty list.
    QTest::newRow("unknown is all") << u"x"_s << QStringList{u"b"_s, u"c"_s, u"a"_s};
}

// The stream is deliberately in none of the sorted orders: b is 20 minutes old, c 30 and a 1,
// given as b, c, a. Each filter must therefore really sort, and "all" must really leave the list
// alone.
void CommentsSheetTest::orders() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    Comment c = node(u"c"_s, 30);
    // Ten loves and no like: if other kinds of reaction counted, c would lead the engaged order
    // with 10.
    c.reactionCounts[ReactionType::Love] = 10;
    // b2 sits inside b1, not beside it, so the reply count has to go down the whole tree to reach
    // 2.
    const QList<Comment> stream{node(u"b"_s, 20, 1, {node(u"b1"_s, 10, 0, {node(u"b2"_s, 5)})}), c,
                                node(u"a"_s, 1, 4)};
    // The arguments are pending entries, the stream's list, ids removed locally, local reactions
    // by id, the order, and a set that collects settled reactions. The last may be null when
    // nobody wants it.
    QCOMPARE(idsOf(rules::shownList({}, stream, {}, {}, filter, nullptr)), expected);
    QCOMPARE(rules::filterLabel(filter), filter == u"newest"_s    ? u"الأحدث"_s
                                         : filter == u"oldest"_s  ? u"الأقدم"_s
                                         : filter == u"engaged"_s ? u"الأكثر تفاعلا"_s
                                                                  : u"كل التعليقات"_s);
}

// Each row pairs a pending entry with one from the stream and says whether the second replaces the
// first. An empty parent column means no parent at all, not a parent with an empty id.
void CommentsSheetTest::pendingEntries_data() {
    QTest::addColumn<QString>("pendingText");
    QTest::addColumn<QString>("pendingParent");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("storedParent");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("same text, no parent") << u"hi"_s << QString() << u"hi"_s << QString() << true;
    QTest::newRow("media placeholder vs empty text")
        << rules::mediaPlaceholder() << QString() << QString() << QString() << true;
    QTest::newRow("other text") << u"hi"_s << QString() << u"hello"_s << QString() << false;
    // Equal text under different parents is two different comments. Matching on text alone would
    // make a pending reply vanish when somebody writes the same words in another thread.
    QTest::newRow("other parent") << u"hi"_s << u"p1"_s << u"hi"_s << u"p2"_s << false;
    QTest::newRow("stored as a reply") << u"hi"_s << QString() << u"hi"_s << u"p1"_s << false;
}

// The two entries have different ids in every row, so a match can only come from text and parent.
void CommentsSheetTest::pendingEntries() {
    QFETCH(QString, pendingText);
    QFETCH(QString, pendingParent);
    QFETCH(QString, storedText);
    QFETCH(QString, storedParent);
    QFETCH(bool, replaced);
    Comment pending = node(u"temp_1"_s, 0);
    pending.content = pendingText;
    // parentId stays unset for an empty column, so the rule sees a missing parent and not an empty
    // string.
    if (!pendingParent.isEmpty())
        pending.parentId = pendingParent;
    Comment stored = node(u"real"_s, 1);
    stored.content = storedText;
    if (!storedParent.isEmpty())
        stored.parentId = storedParent;
    const auto shown = rules::shownList({pending}, {stored}, {}, {}, u"newest"_s, nullptr);
    // When nothing matches, both remain. The pending one comes first since it is dated now, the
    // stored one a minute ago, and the order is "newest".
    const QStringList expected =
        replaced ? QStringList{u"real"_s} : QStringList{u"temp_1"_s, u"real"_s};
    QCOMPARE(idsOf(shown), expected);
    // A comment removed in the sheet stays out while the stream still has it.
    QCOMPARE(idsOf(rules::shownList({}, {stored}, {u"real"_s}, {}, u"all"_s, nullptr)),
             QStringList());
}

// Follows one comment through a series of choices, starting with two likes, one of them the user's
// own, and one love. It then checks how a choice made locally is laid over the stream's list.
void CommentsSheetTest::localReactionCounts() {
    Comment a = node(u"a"_s, 1, 2);
    a.currentUserReaction = ReactionType::Like;
    a.reactionCounts[ReactionType::Love] = 1;
    // The comment lies one level down, so applyReaction has to search the replies to find it.
    QList<Comment> list{node(u"p"_s, 2, 0, {a})};
    // Like → love at depth 1: like goes down, love up.
    QVERIFY(rules::applyReaction(list, u"a"_s, ReactionType::Love));
    const Comment& changed = list[0].replies[0];
    QCOMPARE_KIND(changed.currentUserReaction, ReactionType::Love);
    // From like 2 and love 1, changing the user's like to love gives like 2 - 1 = 1 and love 1 + 1
    // = 2. The total stays 3: one person holds one reaction.
    QCOMPARE(changed.reactionCounts.value(ReactionType::Like), 1);
    QCOMPARE(changed.reactionCounts.value(ReactionType::Love), 2);
    // Removing drops a kind that reaches 0.
    QVERIFY(rules::applyReaction(list, u"a"_s, ReactionType::None));
    // Funny has no count before this. It goes to 1 here and back to 0 on the next line, where the
    // key must disappear instead of staying with the value 0.
    QVERIFY(rules::applyReaction(list, u"a"_s, ReactionType::Funny));
    QVERIFY(rules::applyReaction(list, u"a"_s, ReactionType::None));
    QVERIFY(!list[0].replies[0].reactionCounts.contains(ReactionType::Funny));
    // An id that is not in the tree is reported with false.
    QVERIFY(!rules::applyReaction(list, u"missing"_s, ReactionType::Like));

    // A local choice shows on a delivered top-level entry; once the stream agrees it is noted.
    QSet<QString> reconciled;
    Comment stored = node(u"s"_s, 1);
    // The stream does not know the like yet: the entry shows it, and the set stays empty because
    // the choice still has to be kept.
    auto shown =
        rules::shownList({}, {stored}, {}, {{u"s"_s, ReactionType::Like}}, u"all"_s, &reconciled);
    QCOMPARE_KIND(shown[0].currentUserReaction, ReactionType::Like);
    QVERIFY(reconciled.isEmpty());
    stored.currentUserReaction = ReactionType::Like;
    // Now the stream itself carries the like, so the id is reported as settled. The returned list
    // is not needed here; only the set is checked.
    rules::shownList({}, {stored}, {}, {{u"s"_s, ReactionType::Like}}, u"all"_s, &reconciled);
    QCOMPARE(reconciled, QSet<QString>{u"s"_s});
}

// The extension is taken from the last part of the path, put in lower case and compared with known
// ones; everything else becomes "bin". It goes into the storage path, so characters from a user's
// file name must not slip in through it.
void CommentsSheetTest::storageNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("image") << u"/home/u/Pictures/Photo.JPG"_s << u"jpg"_s;
    QTest::newRow("recording") << u"/tmp/voice_comment_1.m4a"_s << u"m4a"_s;
    QTest::newRow("dot in a folder only") << u"/tmp/my.files/notes"_s << u"bin"_s;
    // A dot before the last slash belongs to a folder. Taking the text after the last dot would
    // give "png/x" and add a folder level to the storage path.
    QTest::newRow("slash after the dot") << u"/tmp/a.png/x"_s << u"bin"_s;
    QTest::newRow("unknown") << u"/tmp/file.weird"_s << u"bin"_s;
    QTest::newRow("program kept, stored as download") << u"C:\\x\\setup.exe"_s << u"exe"_s;
    // "p%6eg" would read as "png" once percent-decoded, but it is judged as written and becomes
    // "bin".
    QTest::newRow("odd characters") << u"/tmp/file.p%6eg"_s << u"bin"_s;
}

// The second half checks where the file goes: comments/P/7.jpg for a picture and
// comments/voice/P/7.m4a for a recording. As voice files lie under another prefix, storedFiles,
// which lists comments/<post>, does not count them.
void CommentsSheetTest::storageNames() {
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(rules::storageExtension(path), extension);
    QCOMPARE(rules::storagePath(u"P"_s, 7, extension, false), u"comments/P/7."_s + extension);
    QCOMPARE(rules::storagePath(u"P"_s, 7, extension, true), u"comments/voice/P/7."_s + extension);
}

void CommentsSheetTest::tempCopyKeepsSafeCharacters() {
    // The five Arabic letters and both brackets each become an underscore, while Latin letters,
    // digits, spaces, dots, "-" and "_" stay. The six underscores after 12 are one separator and
    // the five letters.
    QCOMPARE(rules::tempCopyName(12, u"تقرير (final) v-2_b.pdf"_s),
             u"comment_file_12______ _final_ v-2_b.pdf"_s);
    // A name of dots only would mean the parent folder, so the word "file" takes its place.
    QCOMPARE(rules::tempCopyName(5, u".."_s), u"comment_file_5_file"_s);
    // Minutes and seconds, two digits each: 65 is 1 × 60 + 5, shown as 01:05. 60 has to roll over
    // to 01:00 and not appear as 00:60.
    QCOMPARE(rules::formatDuration(65), u"01:05"_s);
    QCOMPARE(rules::formatDuration(60), u"01:00"_s);
    QCOMPARE(rules::formatDuration(0), u"00:00"_s);
}

// The preview is chosen by the address's extension, without regard to case. The enum is passed as
// an int because a test column needs a type known to Qt's meta-type system.
void CommentsSheetTest::stickerPreviews_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");
    using P = rules::StickerPreview;
    QTest::newRow("animation in capitals") << u"https://x.example/a.JSON"_s << int(P::Animation);
    QTest::newRow("webp") << u"https://x.example/a.webp"_s << int(P::Image);
    QTest::newRow("jpeg") << u"https://x.example/a.jpeg"_s << int(P::Image);
    QTest::newRow("other") << u"https://x.example/a.mp4"_s << int(P::FileRow);
}

void CommentsSheetTest::stickerPreviews() {
    QFETCH(QString, url);
    QFETCH(int, kind);
    QCOMPARE(int(rules::stickerPreviewOf(url)), kind);
}

// The limit depends on the kind: 16 MiB is too much for a picture while 90 MiB is accepted for a
// video. A file of 0 bytes is refused too. An empty answer means the attachment is accepted;
// otherwise it is the message to show.
void CommentsSheetTest::attachmentLimits() {
    QVERIFY(rules::attachmentRefusal(CommentType::Image, 1000).isEmpty());
    QVERIFY(!rules::attachmentRefusal(CommentType::Image, 16 * 1024 * 1024).isEmpty());
    QVERIFY(!rules::attachmentRefusal(CommentType::File, 0).isEmpty());
    QVERIFY(rules::attachmentRefusal(CommentType::Video, 90 * 1024 * 1024).isEmpty());
    // The shown name is the last part of the path without the query. Both slashes and backslashes
    // split it, since the value can be an address or a Windows path.
    QCOMPARE(rules::fileRowName(u"https://h.example/a/b/report.pdf?x=1"_s), u"report.pdf"_s);
    QCOMPARE(rules::fileRowName(u"C:\\Users\\me\\notes.txt"_s), u"notes.txt"_s);
    // The preview never starts a program, wherever it is.
    using Route = halvio::CommentAttachmentStrip::OpenRoute;
    const QUrl storage(u"https://store.example/storage/v1/object/"_s);
    // routeOf is asked directly here, before any widget is involved; fileRowOpening checks the
    // same decision through a click.
    QCOMPARE(halvio::CommentAttachmentStrip::routeOf(u"/tmp/tool.exe"_s, storage), Route::Refused);
    QCOMPARE(halvio::CommentAttachmentStrip::routeOf(u"javascript:alert(1)"_s, storage),
             Route::Refused);
}

// Each row is a value, how it was attached, the reader's answer, and what should then be opened or
// shown. Rows with answer -1 must raise no question: either the target opens at once or it is
// refused with a message. Addresses outside the app's own storage are opened only after a
// confirmation that names the host.
void CommentsSheetTest::fileRowOpening_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sticker"); // a pending sticker address, else a picked file
    QTest::addColumn<int>("answer");   // -1 no question expected, 0 cancel, 1 confirm
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("snack");
    const QString storage = u"https://store.example/storage/v1/object/public/media/a.mp4"_s;
    QTest::newRow("own storage opens at once") << storage << true << -1 << storage << QString();
    QTest::newRow("other host, confirmed") << u"https://files.example/a.mp4"_s << true << 1
                                           << u"https://files.example/a.mp4"_s << QString();
    QTest::newRow("other host, cancelled")
        << u"https://files.example/a.mp4"_s << true << 0 << QString() << QString();
    // Scheme, host and path fit, but the port differs, which makes it another origin and brings up
    // the question.
    QTest::newRow("storage host, other port")
        << u"https://store.example:8443/storage/v1/object/public/media/a.mp4"_s << true << 0
        << QString() << QString();
    // The text begins with the storage prefix, yet after resolving the two ".." the path is
    // /storage/admin/a.mp4, outside it. Comparing plain strings would have opened it without
    // asking.
    QTest::newRow("storage climbed out of")
        << u"https://store.example/storage/v1/object/../../admin/a.mp4"_s << true << 0 << QString()
        << QString();
    QTest::newRow("plain http asks") << u"http://files.example/a.mp4"_s << true << 1
                                     << u"http://files.example/a.mp4"_s << QString();
    QTest::newRow("script") << u"javascript:alert(1)"_s << true << -1 << QString()
                            << u"فشل فتح الملف: Could not open url"_s;
    QTest::newRow("ftp") << u"ftp://files.example/a.mp4"_s << true << -1 << QString()
                         << u"فشل فتح الملف: Could not open url"_s;
    QTest::newRow("local document")
        << u"/tmp/notes.txt"_s << false << -1 << u"file:///tmp/notes.txt"_s << QString();
    QTest::newRow("local program") << u"/tmp/tool.exe"_s << false << -1 << QString()
                                   << u"فشل فتح الملف: Could not open file"_s;
    QTest::newRow("program as file address")
        << u"file:///tmp/setup.msi"_s << false << -1 << QString()
        << u"فشل فتح الملف: Could not open file"_s;
}

// Shows the value in a strip of its own, clicks the row, answers the question if one is due and
// compares what would have been opened.
void CommentsSheetTest::fileRowOpening() {
    QFETCH(QString, value);
    QFETCH(bool, sticker);
    QFETCH(int, answer);
    QFETCH(QString, opened);
    QFETCH(QString, snack);
    QWidget window;
    window.resize(420, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new halvio::CommentAttachmentStrip(&window);
    layout->addWidget(strip);
    QStringList openedUrls;
    // The opener is replaced by one that only notes the address and reports success, so no browser
    // or program starts. The storage address given here is what the rows' values are measured
    // against.
    strip->setOpening(QUrl(u"https://store.example/storage/v1/object/"_s),
                      [&openedUrls](const QUrl& url) {
                          openedUrls << url.toString();
                          return true;
                      });
    // A sticker address goes in as the second argument, a picked file as the first. The strip
    // treats them differently: "/tmp/notes.txt" as a file is opened without a question.
    if (sticker)
        strip->showPending(std::nullopt, value, CommentType::Sticker, std::nullopt);
    else
        strip->showPending(value, std::nullopt, CommentType::File, std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* open = halvio::test::findByName<QToolButton>(&window, u"attachmentOpen"_s);
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    if (answer >= 0) {
        QVERIFY(halvio::test::waitFor(
            [&] { return halvio::test::findByName(&window, u"attachmentOpenQuestion"_s); }));
        // Nothing leaves the application before the reader answers.
        QVERIFY(openedUrls.isEmpty());
        auto* question = halvio::test::findByName(&window, u"attachmentOpenQuestion"_s);
        QVERIFY(question->findChildren<QLabel*>().size() > 0);
        bool showsAddress = false;
        // Any label of the question may carry the address; it is enough that one contains the
        // host, so the reader knows where the click leads.
        for (auto* label : question->findChildren<QLabel*>())
            showsAddress = showsAddress || label->text().contains(QUrl(value).host());
        QVERIFY(showsAddress);
        const QString button = answer ? u"attachmentOpenConfirm"_s : u"attachmentOpenCancel"_s;
        QTest::mouseClick(halvio::test::findByName(&window, button), Qt::LeftButton);
        QVERIFY(halvio::test::waitFor(
            [&] { return !halvio::test::findByName(&window, u"attachmentOpenQuestion"_s); }));
    } else {
        // Checked right after the click, before waiting for the outcome, for rows that must be
        // decided without asking.
        QVERIFY(!halvio::test::findByName(&window, u"attachmentOpenQuestion"_s));
    }
    if (!opened.isEmpty())
        QVERIFY(halvio::test::waitFor([&] { return !openedUrls.isEmpty(); }));
    if (!snack.isEmpty())
        QVERIFY(halvio::test::waitFor([&] { return lastSnack(&window) == snack; }));
    // Gives a late second opening the chance to arrive before the exact comparison on the next
    // line, which would then fail. It also catches an opening in rows that expect none.
    QCoreApplication::processEvents();
    QCOMPARE(openedUrls, opened.isEmpty() ? QStringList() : QStringList{opened});
    halvio::clearSnackBars(&window);
}

// ---- against the backend ----

CommentsSheetTest::Writer
CommentsSheetTest::makeWriter(const QString& tag, bool noteSent,
                              std::unique_ptr<halvio::test::SentRequests> network) {
    // The user's display name is the tag, which is why a test can expect the author "pending" or
    // the label "رد على pending". With a network manager of its own the client is built by hand
    // and signed in here; otherwise SignedInClient does both.
    Writer w;
    const auto user = harness.createUser(tag, QJsonObject{{u"name"_s, tag}});
    if (noteSent || network) {
        w.sent = network ? std::move(network) : std::make_unique<halvio::test::SentRequests>();
        auto options = harness.clientOptions();
        // The client gets a bare pointer; the Writer keeps the ownership. The manager is already
        // in use for the sign-in below, so its diversions must let that pass.
        options.networkAccessManager = w.sent.get();
        auto client = harness.makeClient(options);
        QString error = halvio::test::signInClient(*client, user);
        // A sign-in error is handed on instead of stopping here; ok() then turns false and the
        // calling test fails at its own check.
        w.client = std::make_unique<SignedInClient>(user, std::move(client), std::move(error));
    } else {
        w.client = std::make_unique<SignedInClient>(harness, user);
    }
    // Without a signed-in user no API is made, so api stays null and ok() cannot be true.
    if (w.client->ok()) {
        w.notifications = std::make_unique<halvio::NotificationsApi>(w.client->client());
        w.api = std::make_shared<CommentsApi>(w.client->client(), *w.notifications);
    }
    return w;
}

// Returns the number of entries listed under comments/<post>, or -1 when the listing itself fails,
// so that a failed call is not mistaken for an empty folder in a comparison with 0.
int CommentsSheetTest::storedFiles(const QString& postId) {
    const auto listed = harness.admin("POST", u"/storage/v1/object/list/media"_s,
                                      QJsonObject{{u"prefix"_s, QString(u"comments/"_s + postId)}});
    if (!listed.value || listed.value->status != 200)
        return -1;
    return int(QJsonDocument::fromJson(listed.value->body).array().size());
}

QString CommentsSheetTest::adminPost(const QString& authorId, const QJsonObject& extra) {
    QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, u"a post"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        post.insert(it.key(), it.value());
    const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
    // The server answers an insert with an array of the rows written; the first one carries the
    // new id.
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
}

// Only the id of the post is filled in. The two null arguments are the callbacks for an added and
// a removed comment; tests that need them build the sheet themselves.
std::unique_ptr<CommentsSheet> CommentsSheetTest::openSheet(Writer& w, const QString& postId,
                                                            CommentsSheet::Options options) {
    halvio::Post post;
    post.id = postId;
    // The writer's own comments API unless the options bring a root's.
    if (!options.comments)
        options.comments = w.api;
    auto sheet = std::make_unique<CommentsSheet>(post, nullptr, nullptr, std::move(options));
    sheet->resize(460, 780);
    sheet->show();
    return sheet;
}

// Opens the sheet as the post views do, so its comments API is the root's and not the one in the
// Writer. The sheet is found as a child of the window, which the caller must keep alive.
CommentsSheet* CommentsSheetTest::openRootSheet(Writer& w, QWidget& window, const QString& postId) {
    window.resize(520, 860);
    window.show();
    {
        // The block ends before the wait, dropping this function's share in the root. A sheet that
        // did not hold the root itself would lose its services at that point.
        const auto root = halvio::AppServices::forClient(w.client->client());
        halvio::Post post;
        post.id = postId;
        root->postViews().openCommentsSheet(&window, post);
    }
    CommentsSheet* sheet = nullptr;
    // The assignment inside the condition is intended: polling stops as soon as a sheet is found.
    // After a timeout the pointer is still null, and that is returned.
    halvio::test::waitFor([&] { return (sheet = window.findChild<CommentsSheet*>()); });
    return sheet;
}

void CommentsSheetTest::liveListFollowsASecondClient() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer reader = makeWriter(u"reader"_s), other = makeWriter(u"other"_s);
    QVERIFY(reader.ok() && other.ok());
    const QString postId = adminPost(reader.client->userId());
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(reader, postId);
    // Waiting for the "no comments" text makes sure the first read is over. Whatever appears
    // afterwards came through the live connection and not from opening the sheet.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QLabel*>(u"commentsMessage"_s)->isVisible(), 15000);
    QCOMPARE(sheet->findChild<QLabel*>(u"commentsMessage"_s)->text(), u"لا توجد تعليقات"_s);

    HALVIO_AWAIT_OK(first, other.api->createComment(u"من عميل آخر"_s, postId, CommentType::Text));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);
    QCOMPARE(sheet->shownComments()[0].content, u"من عميل آخر"_s);
    // A reply has to show up inside its parent while the top level stays at one entry.
    HALVIO_AWAIT_OK(reply,
                    other.api->createReply(u"رد"_s, *first.value, postId, CommentType::Text));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments()[0].replies.size(), 1, 15000);
    // A reaction of the other client shows without a reload.
    HALVIO_AWAIT_OK(love, other.api->toggleCommentReaction(*first.value, ReactionType::Love));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments()[0].reactionCounts.value(ReactionType::Love), 1,
                              15000);
}

// The sheet goes while its reads of the comment tree wait on the server, though the API it
// reads through is kept by a send still on its way: they end cancelled there, and the tree is
// not built for the dead sheet.
void CommentsSheetTest::closingTheSheetCancelsItsReads() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    // The reader notes its requests, because the test must know when the sheet's read has left
    // before closing it.
    Writer reader = makeWriter(u"close-reader"_s, true), other = makeWriter(u"close-other"_s);
    QVERIFY(reader.ok() && other.ok());
    const QString postId = adminPost(other.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(first, other.api->createComment(u"قبل الفتح"_s, postId, CommentType::Text));
    // Lets requests left over from sign-in finish first; otherwise they could be slowed as well
    // and be counted among the cancelled ones.
    QVERIFY(reader.client->settle());
    halvio::test::SlowReads slow(harness, reader.client->userId(), 2000);
    QVERIFY(slow.marked());
    // Taken before the sheet opens, so that only cancellations after this point are counted.
    const qint64 mark = slow.cancelledMark();
    auto sheet = openSheet(reader, postId);
    const QString comments = u"/rest/v1/comments"_s;
    QVERIFY(halvio::test::waitFor([&] { return reader.sent->sentTo(comments) >= 1; }, 20000));
    // The request is out but the answer is not in: the sheet is closed in exactly that gap. With
    // comments already shown there would be nothing left to cancel.
    QVERIFY(sheet->shownComments().isEmpty());
    QPointer<CommentsSheet> gone = sheet.get();
    sheet.reset();
    QVERIFY(!gone);
    int seen = 0;
    // Reading the tree takes a request for the comments and one for the profiles, and which of
    // them is waiting at the moment of closing depends on timing. Either one counts, hence the
    // sum.
    QVERIFY2(halvio::test::waitFor(
                 [&] {
                     seen = slow.cancelledSince(mark, comments) +
                            slow.cancelledSince(mark, u"/rest/v1/profiles"_s);
                     return seen >= 1;
                 },
                 30000),
             "the server did not count the sheet's reads as cancelled");
    QVERIFY(halvio::test::waitFor([&] { return slow.waiting() == 0; }, 10000));
    // Nothing waiting once is not enough: a read that went on building the tree would start its
    // next request shortly after. The count has to stay at zero for a while.
    QVERIFY(halvio::test::staysTrue([&] { return slow.waiting() == 0; }, 1500ms));
    QCOMPARE(reader.client->client().transport().inFlightCount(), 0);
}

// An API object that goes with a read in flight: the read ends cancelled on the server, and its
// awaiter ends without the API.
void CommentsSheetTest::apiDestroyedCancelsItsRequests() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer reader = makeWriter(u"gone-api-reader"_s, true), other = makeWriter(u"gone-api-other"_s);
    QVERIFY(reader.ok() && other.ok());
    const QString postId = adminPost(other.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(made, other.api->createComment(u"يُقرأ ببطء"_s, postId, CommentType::Text));
    QVERIFY(reader.client->settle());
    halvio::test::SlowReads slow(harness, reader.client->userId(), 2000);
    QVERIFY(slow.marked());
    const qint64 mark = slow.cancelledMark();
    // Started without waiting for it, so that the API can be destroyed while the read is on its
    // way.
    auto read = halvio::test::start(reader.api->fetchCommentById(*made.value));
    const QString comments = u"/rest/v1/comments"_s;
    QVERIFY(halvio::test::waitFor([&] { return reader.sent->sentTo(comments) == 1; }, 20000));
    // No sheet shares this API, so dropping the pointer really destroys it.
    reader.api.reset();
    QVERIFY(read->wait());
    // wait() could also return because its time ran out. This check shows that the coroutine ended
    // by itself and was not left hanging.
    QVERIFY(!read->timedOut());
    QVERIFY2(halvio::test::waitFor([&] { return slow.cancelledSince(mark, comments) >= 1; }, 30000),
             "the server did not count the read as cancelled");
    QCOMPARE(reader.client->client().transport().inFlightCount(), 0);
}

namespace {

// The threaded view drawing row `index` of the sheet's list, when that row is built.
halvio::HierarchicalCommentWidget* rowView(halvio::LazyList* list, int index) {
    // The list builds widgets only for rows near the viewport, so a row scrolled away gives null
    // and callers have to check or poll.
    QWidget* cell = list->rowWidget(index);
    // Replies are drawn by the same class further inside. Looking at direct children only makes
    // sure the view of the row itself is returned.
    return cell ? cell->findChild<halvio::HierarchicalCommentWidget*>(QString(),
                                                                      Qt::FindDirectChildrenOnly)
                : nullptr;
}

// Position among the top-level comments, or -1 if the id is missing or belongs to a reply.
int indexOf(const QList<Comment>& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return int(i);
    return -1;
}

} // namespace

// A change from another client touches only the rows it changes: the others keep their
// widgets, the rows on screen stay on screen, an opened thread stays open, and the reader's
// own pending comment gives way to the stored one without a second copy.
void CommentsSheetTest::liveChangeKeepsRowsScrollAndOpenThreads() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer reader = makeWriter(u"live_reader"_s), other = makeWriter(u"live_other"_s);
    QVERIFY(reader.ok() && other.ok());
    const QString postId = adminPost(reader.client->userId());
    QVERIFY(!postId.isEmpty());
    QString threadId;
    // Enough rows that the list has to scroll. The thread is the comment with i = 4; shown newest
    // first among twelve, it stands in row 11 - 4 = 7, with rows above and below.
    for (int i = 0; i < 12; ++i) {
        HALVIO_AWAIT_OK(c,
                        other.api->createComment(u"تعليق %1"_s.arg(i), postId, CommentType::Text));
        QVERIFY(c.value);
        if (i == 4)
            threadId = *c.value;
    }
    for (int i = 0; i < 3; ++i) {
        HALVIO_AWAIT_OK(
            r, other.api->createReply(u"رد %1"_s.arg(i), threadId, postId, CommentType::Text));
    }
    auto sheet = openSheet(reader, postId);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 12, 15000);
    auto* list = sheet->findChild<halvio::LazyList*>(u"commentsList"_s);
    QVERIFY(list);

    // Open the thread's replies and scroll so that it sits at the top of the viewport.
    const int threadRow = indexOf(sheet->shownComments(), threadId);
    // With no row above, a new comment on top could not move the reader's position and the scroll
    // checks would prove little.
    QVERIFY(threadRow > 0);
    list->scrollToRow(threadRow);
    QTRY_VERIFY(rowView(list, threadRow));
    rowView(list, threadRow)->toggleReplies();
    QVERIFY(rowView(list, threadRow)->repliesExpanded());
    QTRY_COMPARE(list->firstVisibleRow(), threadRow);
    // The guarded pointer turns null if the widget is destroyed, so the test can tell a kept
    // widget from a rebuilt one that looks the same.
    const QPointer<halvio::HierarchicalCommentWidget> threadView = rowView(list, threadRow);
    // Distance between the top of the viewport and the top of the row. The absolute scroll offset
    // must change when a row is inserted above; this difference must not.
    const int offsetInRow = list->scrollOffset() - list->rowOffset(threadRow);

    HALVIO_AWAIT_OK(fresh, other.api->createComment(u"جديد"_s, postId, CommentType::Text));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 13, 15000);
    QCOMPARE(sheet->shownComments().first().content, u"جديد"_s);
    // The new row came in above: the thread is one row further down, with the same widget,
    // still open, and still at the top of the viewport.
    QCOMPARE(indexOf(sheet->shownComments(), threadId), threadRow + 1);
    QVERIFY(threadView);
    QCOMPARE(rowView(list, threadRow + 1), threadView.data());
    QVERIFY(threadView->repliesExpanded());
    QTRY_COMPARE(list->firstVisibleRow(), threadRow + 1);
    QCOMPARE(list->scrollOffset() - list->rowOffset(threadRow + 1), offsetInRow);

    // A reply to the open thread rebuilds that row only, open, with all four replies.
    HALVIO_AWAIT_OK(more, other.api->createReply(u"رد 3"_s, threadId, postId, CommentType::Text));
    // The fourth reply changes the row's content, so here a new widget is allowed. What has to
    // survive is the open state and the position.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments()[threadRow + 1].replies.size(), 4, 15000);
    QTRY_VERIFY(rowView(list, threadRow + 1));
    QVERIFY(rowView(list, threadRow + 1)->repliesExpanded());
    QCOMPARE(rowView(list, threadRow + 1)->replyViews().size(), 4);
    QCOMPARE(list->firstVisibleRow(), threadRow + 1);

    // The reader's own comment while the other keeps writing: one copy, the stored one.
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"منّي"_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    HALVIO_AWAIT_OK(again, other.api->createComment(u"آخر"_s, postId, CommentType::Text));
    // Twelve from the start, "جديد", the reader's own and "آخر" make 15. The pending check is part
    // of the condition because a pending copy could briefly stand in for the stored one in the
    // count.
    QTRY_VERIFY_WITH_TIMEOUT(
        sheet->shownComments().size() == 15 && !hasPending(sheet->shownComments()), 15000);
    int mine = 0;
    for (const Comment& c : sheet->shownComments())
        mine += c.content == u"منّي"_s ? 1 : 0;
    QCOMPARE(mine, 1);
    // The filter on a null parent leaves out the four replies, so the server's count can be
    // compared with the top level of the sheet.
    QCOMPARE(harness
                 .adminRest("GET",
                            u"/rest/v1/comments?select=id&parent_id=is.null&post_id=eq."_s + postId)
                 .toArray()
                 .size(),
             15);
}

void CommentsSheetTest::ordersOfTheSheet() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer a = makeWriter(u"orders_a"_s), b = makeWriter(u"orders_b"_s);
    QVERIFY(a.ok() && b.ok());
    const QString postId = adminPost(a.client->userId());
    HALVIO_AWAIT_OK(c1, a.api->createComment(u"first"_s, postId, CommentType::Text));
    // A short pause gives the comments different creation times; with equal ones the order by date
    // would not be settled.
    QTest::qWait(20);
    HALVIO_AWAIT_OK(c2, a.api->createComment(u"second"_s, postId, CommentType::Text));
    QTest::qWait(20);
    HALVIO_AWAIT_OK(c3, a.api->createComment(u"third"_s, postId, CommentType::Text));
    // "first" gets a reply (2) and a like (1): the most engaged; "second" a like (1); "third"
    // a love, which counts nothing (0).
    HALVIO_AWAIT_OK(r1, b.api->createReply(u"r"_s, *c1.value, postId, CommentType::Text));
    HALVIO_AWAIT_OK(l1, b.api->toggleCommentReaction(*c1.value, ReactionType::Like));
    HALVIO_AWAIT_OK(l2, b.api->toggleCommentReaction(*c2.value, ReactionType::Like));
    HALVIO_AWAIT_OK(l3, b.api->toggleCommentReaction(*c3.value, ReactionType::Love));

    auto sheet = openSheet(a, postId);
    const auto order = [&] {
        QStringList out;
        for (const auto& c : sheet->shownComments())
            out << c.content;
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(order(), (QStringList{u"third"_s, u"second"_s, u"first"_s}), 15000);
    QCOMPARE(sheet->findChild<QLabel*>(u"filterLabel"_s)->text(), u"الأحدث"_s);
    // applyFilter finishes only after the new order is in place, so the order is compared at once
    // without polling.
    HALVIO_AWAIT_OK(oldest, sheet->applyFilter(u"oldest"_s));
    QCOMPARE(order(), (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    QCOMPARE(sheet->findChild<QLabel*>(u"filterLabel"_s)->text(), u"الأقدم"_s);
    QTRY_COMPARE(lastSnack(sheet.get()), u"تم تطبيق الفلتر: الأقدم"_s);
    HALVIO_AWAIT_OK(engaged, sheet->applyFilter(u"engaged"_s));
    // The engaged order happens to equal the oldest one here, so it is the label on the next line
    // that shows the filter changed.
    QCOMPARE(order(), (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    QCOMPARE(sheet->findChild<QLabel*>(u"filterLabel"_s)->text(), u"الأكثر تفاعلا"_s);
    // "all" keeps the order the stream gives, newest first.
    HALVIO_AWAIT_OK(all, sheet->applyFilter(u"all"_s));
    QCOMPARE(sheet->findChild<QLabel*>(u"filterLabel"_s)->text(), u"كل التعليقات"_s);
    QCOMPARE(order(), (QStringList{u"third"_s, u"second"_s, u"first"_s}));
    // The order already shown: no re-read, no message.
    const auto bars = [&] { return sheet->window()->findChildren<halvio::SnackBar*>().size(); };
    // The bars already on screen are counted instead of expecting none, since the message of the
    // last change may still be visible.
    const auto shown = bars();
    HALVIO_AWAIT_OK(same, sheet->applyFilter(u"all"_s));
    QVERIFY(halvio::test::staysTrue([&] { return bars() == shown; }, 300ms));
}

void CommentsSheetTest::pendingCommentIsReplacedByTheStoredOne() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"pending"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    auto sheet = openSheet(w, postId);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QLabel*>(u"commentsMessage"_s)->isVisible(), 15000);

    auto* field = sheet->findChild<QPlainTextEdit*>(u"commentField"_s);
    // The spaces around the text have to be gone in the pending entry as well as in the stored
    // comment. If only one of them were trimmed, the two would not match and both would stay.
    field->setPlainText(u"  تعليق فوري  "_s);
    bool sawPending = false;
    // The pending entry may live only for a moment, so it is caught in the change signal; a look
    // at the list after the send could come too late.
    connect(sheet.get(), &CommentsSheet::listChanged, this, [&] {
        for (const auto& c : sheet->shownComments())
            if (rules::isPending(c) && c.content == u"تعليق فوري"_s && c.userName == u"pending"_s)
                sawPending = true;
    });
    auto* send = sheet->findChild<QToolButton*>(u"sendComment"_s);
    halvio::test::click(send);
    // Sending is marked as soon as the click is handled, before the first answer from the server.
    // That is what makes the second click below harmless.
    QVERIFY(sheet->isSending());
    QVERIFY(!send->isEnabled());
    halvio::test::click(send); // a second press while sending does nothing
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isSending(), 15000);
    QVERIFY(sawPending);
    QTRY_VERIFY_WITH_TIMEOUT(
        !sheet->shownComments().isEmpty() && !hasPending(sheet->shownComments()), 15000);
    QCOMPARE(sheet->shownComments().size(), 1);
    QCOMPARE(sheet->shownComments()[0].content, u"تعليق فوري"_s);
    QCOMPARE(field->toPlainText(), QString());
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId).toArray();
    // One row on the server proves that the second press wrote nothing; the sheet's list alone
    // could hide a duplicate.
    QCOMPARE(rows.size(), 1);

    // A reply to it: the banner, the hint, then the stored reply under its parent.
    sheet->_replyToComment(sheet->shownComments()[0]);
    QVERIFY(sheet->findChild<QWidget*>(u"replyBanner"_s)->isVisible());
    QCOMPARE(sheet->findChild<QLabel*>(u"replyLabel"_s)->text(), u"رد على pending"_s);
    QCOMPARE(field->placeholderText(), u"اكتب رداً..."_s);
    field->setPlainText(u"رد"_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    // The reply target is cleared by a successful send, so the next comment does not land in the
    // thread by accident.
    QVERIFY(!sheet->replyingTo());
    QTRY_VERIFY_WITH_TIMEOUT(
        sheet->shownComments().size() == 1 && sheet->shownComments()[0].replies.size() == 1, 15000);
}

// "@" and part of a name in the comment field offer the person; the chosen handle goes out
// with the comment and the person named gets the mention.
void CommentsSheetTest::mentionIsPickedInTheFieldAndStored() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"mentioner"_s), named = makeWriter(u"named"_s);
    QVERIFY(w.ok() && named.ok());
    // The root's comments store the mentions of what they write.
    const auto root = halvio::AppServices::forClient(w.client->client());
    // The time in milliseconds keeps handle and name apart from those of other runs, so the search
    // can find exactly this person.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString handle = u"nour"_s + stamp;
    const QString name = u"Nour"_s + stamp;
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + named.client->userId(),
                      QJsonObject{{u"username"_s, handle}, {u"name"_s, name}});
    const QString postId = adminPost(w.client->userId());
    // The options come from the root, so openSheet keeps the root's comments API instead of
    // putting in the Writer's own.
    auto sheet = openSheet(w, postId, root->commentsSheet());
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QLabel*>(u"commentsMessage"_s)->isVisible(), 15000);

    auto* field = sheet->findChild<halvio::SimpleMentionTextField*>(u"commentField"_s);
    QVERIFY(field);
    field->setFocus();
    field->insertPlainText(u"مرحبا "_s);
    QTest::keyClicks(field, u"@"_s + name); // typed, so the field follows the cursor
    QTRY_VERIFY_WITH_TIMEOUT(!field->_suggestions().isEmpty(), 15000);
    const auto suggestions = field->_suggestions();
    // The suggestions may include other people, so the right one is picked by handle and not by
    // position.
    const auto found = std::find_if(suggestions.begin(), suggestions.end(),
                                    [&](const auto& u) { return u.username == handle; });
    QVERIFY(found != suggestions.end());
    field->_selectUser(*found);
    // What was typed, "@" and the display name, is replaced by "@" and the handle, with a space
    // after it so that typing can go on.
    QCOMPARE(field->toPlainText(), QString(u"مرحبا @"_s + handle + u' '));

    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    QCOMPARE(field->toPlainText(), QString());
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/comments?select=id,content&post_id=eq."_s + postId)
            .toArray();
    QCOMPARE(rows.size(), 1);
    // The trailing space from the choice is trimmed on sending.
    QCOMPARE(rows[0].toObject().value(u"content"_s).toString(), QString(u"مرحبا @"_s + handle));
    const QString commentId = rows[0].toObject().value(u"id"_s).toString();
    // Polled, because the mention is a follow-up of the comment and may be stored after the send
    // has already finished.
    QTRY_COMPARE_WITH_TIMEOUT(
        harness
            .adminRest("GET", u"/rest/v1/mentions?select=id&comment_id=eq."_s + commentId +
                                  u"&mentioned_user_id=eq."_s + named.client->userId())
            .toArray()
            .size(),
        1, 15000);
}

// The sheet as the program opens it (the post views' comments button, through the root): what
// is written there goes through the root's comments API with its follow-ups, so its mention,
// its tag and the activity record are stored. A sheet on an API of its own stores none of them.
void CommentsSheetTest::rootsSheetStoresMentionsTagsAndActivity() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"root_writer"_s), named = makeWriter(u"root_named"_s);
    QVERIFY(w.ok() && named.ok());
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString handle = u"salma"_s + stamp;
    const QString tag = u"وسم"_s + stamp;
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + named.client->userId(),
                      QJsonObject{{u"username"_s, handle}});
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());

    QWidget window;
    CommentsSheet* sheet = openRootSheet(w, window, postId);
    QVERIFY(sheet);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QLabel*>(u"commentsMessage"_s)->isVisible(), 15000);
    // One text with a handle and a tag, so that a single comment has to set off both follow-ups
    // and the activity record.
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)
        ->setPlainText(u"انظري @"_s + handle + u" #"_s + tag);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId).toArray();
    QCOMPARE(rows.size(), 1);
    const QString commentId = rows[0].toObject().value(u"id"_s).toString();

    const auto count = [this](const QString& path) {
        return harness.adminRest("GET", path).toArray().size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(count(u"/rest/v1/mentions?select=id&comment_id=eq."_s + commentId +
                                    u"&mentioned_user_id=eq."_s + named.client->userId()),
                              1, 15000);
    // The tag holds Arabic letters and goes into a query string, so it is percent-encoded first.
    QTRY_COMPARE_WITH_TIMEOUT(count(u"/rest/v1/hashtags?select=id&post_id=eq."_s + postId +
                                    u"&name=eq."_s +
                                    QString::fromLatin1(QUrl::toPercentEncoding(tag))),
                              1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(
        count(u"/rest/v1/activity_logs?select=id&type=eq.create_comment&target_id=eq."_s +
              commentId + u"&user_id=eq."_s + w.client->userId()),
        1, 15000);
}

// Enter in the comment field sends, but not while the mention list is open.
void CommentsSheetTest::enterSendsUnlessAPersonIsBeingChosen_data() {
    QTest::addColumn<bool>("mention");
    QTest::newRow("plain text") << false;
    QTest::newRow("mention list open") << true;
}

void CommentsSheetTest::enterSendsUnlessAPersonIsBeingChosen() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    QFETCH(bool, mention);
    Writer w = makeWriter(u"enter"_s), named = makeWriter(u"enter_named"_s);
    QVERIFY(w.ok() && named.ok());
    const auto root = halvio::AppServices::forClient(w.client->client());
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString handle = u"huda"_s + stamp;
    harness.adminRest(
        "PATCH", u"/rest/v1/profiles?id=eq."_s + named.client->userId(),
        QJsonObject{{u"username"_s, handle}, {u"name"_s, QString(u"Huda"_s + stamp)}});
    const QString postId = adminPost(w.client->userId());
    auto sheet = openSheet(w, postId, root->commentsSheet());
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QLabel*>(u"commentsMessage"_s)->isVisible(), 15000);
    auto* field = sheet->findChild<halvio::SimpleMentionTextField*>(u"commentField"_s);
    QVERIFY(field);
    field->setFocus();
    // Both rows leave text in the field; they differ only in whether that text opens the list of
    // people.
    QTest::keyClicks(field, mention ? QString(u"@Huda"_s + stamp) : u"sent by Enter"_s);
    if (mention)
        QTRY_VERIFY_WITH_TIMEOUT(field->suggestionList() && field->suggestionList()->isVisible(),
                                 15000);
    // The same key in both rows. With the list open it must not reach the send, or half a name
    // would be published.
    QTest::keyClick(field, Qt::Key_Return);
    const auto stored = [&] {
        return harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId)
            .toArray()
            .size();
    };
    if (mention) {
        QVERIFY(!sheet->isSending());
        // Only the trimmed text is compared: the key may leave white space behind but must not
        // remove what was typed.
        QCOMPARE(field->toPlainText().trimmed(), QString(u"@Huda"_s + stamp));
        QCOMPARE(stored(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isSending() && field->toPlainText().isEmpty(), 15000);
    QCOMPARE(stored(), 1);
}

void CommentsSheetTest::emptySendIsRefused() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"empty"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    auto sheet = openSheet(w, postId);
    // Spaces only: the field is not empty, but nothing is left after trimming and there is no
    // attachment either.
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"   "_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    QTRY_COMPARE(lastSnack(sheet.get()), u"اكتب تعليقاً أو أرفق شيئاً قبل الإرسال"_s);
    QVERIFY(!sheet->isSending());
    // Time for a write that should not happen to arrive, before the server is asked.
    QTest::qWait(200);
    QVERIFY(harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId)
                .toArray()
                .isEmpty());
}

void CommentsSheetTest::failedSendKeepsTextAndAttachment() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer author = makeWriter(u"closed_author"_s), w = makeWriter(u"refused"_s);
    QVERIFY(author.ok() && w.ok());
    // The post belongs to somebody else and allows no comments. The refusal thus comes from the
    // server, after the picture has been uploaded.
    const QString postId =
        adminPost(author.client->userId(), QJsonObject{{u"comment_permission"_s, u"none"_s}});
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(w, postId);
    const QString image = writePng(files.filePath(u"refused.png"_s), Qt::darkCyan);
    sheet->setPendingFile(image, CommentType::Image);
    auto* field = sheet->findChild<QPlainTextEdit*>(u"commentField"_s);
    field->setPlainText(u"لن يُقبل"_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    // Everything needed for a second try has to be back in place: text, file, kind and the visible
    // strip, with no pending entry left in the list.
    QCOMPARE(field->toPlainText(), u"لن يُقبل"_s);
    QCOMPARE(sheet->selectedFilePath(), std::optional<QString>(image));
    QCOMPARE_KIND(sheet->selectedType(), CommentType::Image);
    QVERIFY(sheet->findChild<QWidget*>(u"commentAttachmentStrip"_s)->isVisible());
    QVERIFY(!hasPending(sheet->shownComments()));
    QTRY_COMPARE(lastSnack(sheet.get()), u"فشل نشر التعليق"_s);
    QVERIFY(!sheet->isSending());
    QVERIFY(harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId)
                .toArray()
                .isEmpty());
    // The picture stored for the refused comment does not stay behind.
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles(postId), 0, 15000);
}

// A reaction shows at once and is stored; one the backend refuses says "خطأ في التفاعل". A
// comment written tells the opener once, a comment removed tells it its id and stays out.
void CommentsSheetTest::reactionsAndRemovalsReachTheOpener() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"opener_reader"_s), other = makeWriter(u"opener_other"_s);
    QVERIFY(w.ok() && other.ok());
    const QString postId = adminPost(other.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(made, other.api->createComment(u"للتفاعل"_s, postId, CommentType::Text));
    int added = 0;
    QStringList deleted;
    halvio::Post post;
    post.id = postId;
    CommentsSheet::Options options;
    options.comments = w.api;
    // Built by hand because openSheet passes no callbacks: the first is called for a comment
    // added, the second with the id of one removed.
    auto sheet = std::make_unique<CommentsSheet>(
        post, [&added] { ++added; }, [&deleted](QString id) { deleted << id; }, options);
    sheet->resize(460, 780);
    sheet->show();
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);

    // Not awaited yet, so that the next check sees the list before the server has answered.
    auto reacting = halvio::test::start(
        sheet->_toggleCommentReaction(sheet->shownComments()[0], ReactionType::Love));
    QCOMPARE_KIND(sheet->shownComments()[0].currentUserReaction, ReactionType::Love);
    QVERIFY(reacting->wait());
    QTRY_VERIFY_WITH_TIMEOUT(
        !sheet->shownComments().isEmpty() &&
            sheet->shownComments()[0].reactionCounts.value(ReactionType::Love) == 1,
        15000);
    QCOMPARE(harness
                 .adminRest("GET", u"/rest/v1/comment_reactions?select=type&comment_id=eq."_s +
                                       *made.value)
                 .toArray()
                 .size(),
             1);

    Comment missing = sheet->shownComments()[0];
    // A fresh random id belongs to no comment, so the backend has to refuse the reaction.
    missing.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    HALVIO_AWAIT_OK(refused, sheet->_toggleCommentReaction(missing, ReactionType::Like));
    QTRY_COMPARE(lastSnack(sheet.get()), u"خطأ في التفاعل"_s);

    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"جديد"_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    QTRY_COMPARE(added, 1);
    // The live stream delivers the stored comment as well; it must not be reported to the opener a
    // second time.
    QVERIFY(halvio::test::staysTrue([&] { return added == 1; }, 300ms));

    // Told at once with the id. The row itself is not deleted on the server here, so the sheet has
    // to keep it out even though the stream still has it.
    sheet->_removeCommentFromList(*made.value);
    QCOMPARE(deleted, QStringList{*made.value});
    QTRY_VERIFY_WITH_TIMEOUT(sheet->shownComments().size() == 1, 15000);
    QCOMPARE(sheet->shownComments()[0].content, u"جديد"_s);
}

// A removal the backend never answers: the comment goes from the list at once and comes back,
// and the opener, told of the removal, counts it again.
void CommentsSheetTest::refusedRemovalComesBackAndCountsAgain() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto network = std::make_unique<FailingWrites>();
    // The plain pointer is taken before the ownership moves into the Writer; it stays good as long
    // as the Writer lives.
    FailingWrites* failing = network.get();
    Writer w = makeWriter(u"restore_writer"_s, false, std::move(network));
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(made, w.api->createComment(u"سيبقى"_s, postId, CommentType::Text));
    // What the opener is told, in order: "-" a removal, "+" a comment that counts again.
    QStringList told;
    QStringList deleted;
    halvio::Post post;
    post.id = postId;
    CommentsSheet::Options options;
    options.comments = w.api;
    auto sheet = std::make_unique<CommentsSheet>(
        post, [&told] { told << u"+"_s; },
        [&](QString id) {
            deleted << id;
            told << u"-"_s;
        },
        options);
    sheet->resize(460, 780);
    sheet->show();
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);
    halvio::HierarchicalCommentWidget* row = nullptr;
    QVERIFY(halvio::test::waitFor(
        [&] { return (row = sheet->findChild<halvio::HierarchicalCommentWidget*>()); }));

    // Switched on only after the comment exists and is shown, so that nothing but the removal is
    // affected.
    failing->failDeletes = true;
    // Runs in the background because it waits for the confirmation, which the test clicks below.
    auto removing = halvio::test::start(row->_deleteComment());
    QVERIFY(halvio::test::waitFor(
        [&] { return halvio::test::findByName(sheet.get(), u"commentDeleteConfirm"_s); }));
    QTest::mouseClick(halvio::test::findByName(sheet.get(), u"commentDeleteConfirm"_s),
                      Qt::LeftButton);
    QVERIFY(removing->wait(20000));
    QCOMPARE(deleted, QStringList{*made.value});
    // The order matters to an opener that keeps a number: one less on removal, one more when the
    // comment returns, and the total is right again.
    QTRY_COMPARE(told, (QStringList{u"-"_s, u"+"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);
    QCOMPARE(sheet->shownComments()[0].id, *made.value);
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/comments?select=id&id=eq."_s + *made.value)
                 .toArray()
                 .size(),
             1);
}

// A post with more comments than one window: the list ends with the control for older ones,
// which brings the next window and goes once nothing older is left.
void CommentsSheetTest::olderCommentsComeAWindowAtATime() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer reader = makeWriter(u"older_reader"_s), other = makeWriter(u"older_other"_s);
    QVERIFY(reader.ok() && other.ok());
    const QString postId = adminPost(other.client->userId());
    QVERIFY(!postId.isEmpty());
    // Forty more than one window holds, so exactly one further window is needed and it is not
    // full.
    const int total = int(halvio::CommentStream::kPage) + 40;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QJsonArray rows;
    // Inserted in one call with dates one second apart. c0 is the oldest, and no two share a date,
    // so the edge of the window is definite.
    for (int i = 0; i < total; ++i)
        rows.append(QJsonObject{{u"post_id"_s, postId},
                                {u"user_id"_s, other.client->userId()},
                                {u"content"_s, u"c%1"_s.arg(i)},
                                {u"type"_s, u"text"_s},
                                {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)}});
    QCOMPARE(harness.adminRest("POST", u"/rest/v1/comments"_s, rows).toArray().size(), total);

    auto sheet = openSheet(reader, postId);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), int(halvio::CommentStream::kPage),
                              20000);
    QVERIFY(sheet->offersOlder());
    // The first window holds the newest kPage comments. With kPage + 40 in all, c0 to c39 are left
    // out and the last one shown is c40.
    QCOMPARE(sheet->shownComments().last().content, u"c40"_s);
    auto* list = sheet->findChild<halvio::LazyList*>(u"commentsList"_s);
    QPushButton* older = nullptr;
    QVERIFY(halvio::test::waitFor([&] {
        // Row numbers start at 0, so the row with the number of comments is the one after the
        // last: the control. It is scrolled to on each try because the list builds only rows near
        // the viewport.
        list->scrollToRow(int(sheet->shownComments().size()));
        return (older = sheet->findChild<QPushButton*>(u"olderComments"_s)) && older->isVisible();
    }));
    QCOMPARE(older->text(), u"عرض التعليقات الأقدم"_s);
    QTest::mouseClick(older, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), total, 20000);
    QCOMPARE(sheet->shownComments().last().content, u"c0"_s);
    // The second window brings the remaining 40 and nothing older is left, so the offer must end.
    QVERIFY(!sheet->offersOlder());
    QTRY_VERIFY(!sheet->findChild<QPushButton*>(u"olderComments"_s));
}

// The authors of a tree whose profile read fails: in the sheet the program opens, an author the
// process's profile cache holds still shows, named as the cache has it.
void CommentsSheetTest::unreadAuthorsComeFromTheProfileCache() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto network = std::make_unique<LostProfiles>();
    LostProfiles* profiles = network.get();
    Writer reader = makeWriter(u"cache_reader"_s, false, std::move(network)),
           author = makeWriter(u"cache_author"_s);
    QVERIFY(reader.ok() && author.ok());
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(made, author.api->createComment(u"من الذاكرة"_s, postId, CommentType::Text));
    // The cache knows the author by a name the backend does not hold.
    const QString cachedName = u"اسم محفوظ"_s;
    // A name that differs from the one on the server shows where the displayed name came from;
    // with the real name both sources would look alike.
    const auto cached = halvio::UserProfile::fromMap(
        QJsonObject{{u"id"_s, author.client->userId()}, {u"name"_s, cachedName}});
    QVERIFY(cached);
    const auto root = halvio::AppServices::forClient(reader.client->client());
    auto& cache = root->accounts().profileCache();
    // The cache's value is copied, extended and set as a whole, so entries already in it are kept.
    auto rows = cache.value();
    rows.insert(author.client->userId(), *cached);
    cache.set(rows);

    // From here on profile reads fail, while the comments themselves are still read normally.
    profiles->lost = true;
    auto sheet = openSheet(reader, postId, root->commentsSheet());
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 20000);
    QCOMPARE(sheet->shownComments()[0].id, *made.value);
    QCOMPARE(sheet->shownComments()[0].userName, cachedName);
    QVERIFY(profiles->diverted >= 1);
}

// The order picker lists the four orders with the current one marked; a choice applies it.
void CommentsSheetTest::orderPickerAppliesTheChoice() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"picker_reader"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(w, postId);
    halvio::test::click(sheet->findChild<QToolButton*>(u"filterButton"_s));
    QRadioButton* oldest = nullptr;
    QVERIFY(halvio::test::waitFor(
        [&] { return (oldest = sheet->window()->findChild<QRadioButton*>(u"filter_oldest"_s)); }));
    QStringList labels;
    // "oldest" comes last in this loop, not as a statement about the order of the choices on
    // screen. "newest" has to be the marked one, as the sheet starts with it.
    for (const QString& v : {u"newest"_s, u"engaged"_s, u"all"_s, u"oldest"_s}) {
        auto* radio = sheet->window()->findChild<QRadioButton*>(u"filter_"_s + v);
        QVERIFY(radio);
        labels << radio->text();
        QCOMPARE(radio->isChecked(), v == u"newest"_s);
    }
    QCOMPARE(labels,
             (QStringList{u"الأحدث"_s, u"الأكثر تفاعلا"_s, u"كل التعليقات"_s, u"الأقدم"_s}));
    oldest->click();
    QTRY_COMPARE_WITH_TIMEOUT(sheet->filter(), u"oldest"_s, 15000);
    QTRY_COMPARE(lastSnack(sheet.get()), u"تم تطبيق الفلتر: الأقدم"_s);
    QCOMPARE(sheet->findChild<QLabel*>(u"filterLabel"_s)->text(), u"الأقدم"_s);
}

// Pulling the list down past its start reads the comments once more, as the root opens the
// sheet; the refresh button's message is not shown for it.
void CommentsSheetTest::pullingTheListReadsItAgain() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"pull_reader"_s, true);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    // Written with administrator rights and not through the client, so the writer's request
    // counter is not touched by it.
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/comments"_s,
                            QJsonObject{{u"post_id"_s, postId},
                                        {u"user_id"_s, w.client->userId()},
                                        {u"content"_s, u"قبل السحب"_s}})
                 .isNull());
    QWidget window;
    CommentsSheet* sheet = openRootSheet(w, window, postId);
    QVERIFY(sheet);
    QVERIFY(halvio::test::waitFor([&] { return sheet->shownComments().size() == 1; }));
    auto* list = sheet->findChild<halvio::LazyList*>(u"commentsList"_s);
    QVERIFY(list && list->isVisible());
    const QString reads = u"/rest/v1/comments"_s;
    // Lets the reads of the opening come to rest. One still on its way would be counted after the
    // snapshot and pass for the refresh.
    QTest::qWait(300);
    const int before = w.sent->sentTo(reads);
    // Three wheel steps upwards, 120 being one notch, while the list is already at its start. The
    // events go straight to the viewport, which handles the wheel in a scroll area.
    for (int i = 0; i < 3; ++i) {
        const QPointF at(list->viewport()->width() / 2.0, 20);
        QWheelEvent up(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &up);
    }
    QVERIFY2(halvio::test::waitFor([&] { return w.sent->sentTo(reads) > before; }),
             "pulling the list read nothing");
    QTest::qWait(300);
    QCOMPARE(sheet->shownComments().size(), 1);
    // The window is searched, not the sheet alone. That message belongs to the refresh button, so
    // it must be absent although the same data was read.
    QVERIFY(lastSnack(&window) != u"تم تحديث التعليقات"_s);
}

void CommentsSheetTest::streamErrorTexts_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("text");
    QTest::newRow("no connection")
        << true << u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s;
    QTest::newRow("refused") << false << u"خطأ: خطأ أثناء"_s;
}

// A tree that cannot be read shows why in place of the list.
void CommentsSheetTest::streamErrorTexts() {
    QFETCH(bool, network);
    QFETCH(QString, text);
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    // Reads of comments are broken from the first request on, so the sheet never gets a list and
    // has only the error to show.
    auto broken = std::make_unique<BrokenReads>();
    broken->network = network;
    Writer w = makeWriter(u"broken_reader"_s, false, std::move(broken));
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(w, postId);
    auto* message = sheet->findChild<QLabel*>(u"commentsMessage"_s);
    QVERIFY(message);
    // The label may first show another state, so visibility and text are polled together; on
    // failure the text it had at the end is printed.
    QVERIFY2(halvio::test::waitFor([&] { return message->isVisible() && message->text() == text; },
                                   40000),
             qPrintable(message->text()));
}

// The sheet closes while its attachment is still going up: the comment is written all the same.
void CommentsSheetTest::closedSheetStillStoresItsComment() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"closing_writer"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(w, postId);
    sheet->setPendingFile(writePng(files.filePath(u"closing.png"_s), Qt::darkGreen),
                          CommentType::Image);
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"قبل الإغلاق"_s);
    // Started but not awaited: the upload is under way when the sheet is destroyed two lines
    // below.
    auto sending = halvio::test::start(sheet->_addComment());
    QVERIFY(sheet->isSending());
    sheet.reset();
    // The send goes on without the sheet and has to come to an end by itself. It therefore must
    // not touch the sheet's widgets after the upload.
    QVERIFY(sending->wait());
    const auto rows = [&] {
        return harness
            .adminRest("GET",
                       u"/rest/v1/comments?select=content,type,media_url&post_id=eq."_s + postId)
            .toArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 1, 15000);
    const QJsonObject row = rows()[0].toObject();
    QCOMPARE(row.value(u"content"_s).toString(), u"قبل الإغلاق"_s);
    QCOMPARE(row.value(u"type"_s).toString(), u"image"_s);
    QVERIFY(row.value(u"media_url"_s).toString().contains(u"/comments/"_s + postId + u'/'));
    // Exactly one file remains, the one the row points to. Closing the sheet must not clean up an
    // upload that is still needed.
    QCOMPARE(storedFiles(postId), 1);
}

// A write that does not reach the server keeps the stored picture: the second press writes the
// comment with it, without storing the file again.
void CommentsSheetTest::lostWriteIsRetriedWithTheSameUpload_data() {
    // To the user both rows look the same, a lost connection. They differ in whether the comment
    // already exists on the server when the second press comes.
    QTest::addColumn<bool>("reached");
    QTest::newRow("the write never reached the server") << false;
    QTest::newRow("the write went in, its answer was lost") << true;
}

void CommentsSheetTest::lostWriteIsRetriedWithTheSameUpload() {
    QFETCH(bool, reached);
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto network = std::make_unique<FailingWrites>();
    FailingWrites* failing = network.get();
    Writer w = makeWriter(u"lost_write"_s, false, std::move(network));
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    auto sheet = openSheet(w, postId);
    const QString image = writePng(files.filePath(u"lost.png"_s), Qt::darkBlue);
    sheet->setPendingFile(image, CommentType::Image);
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"مرة ثانية"_s);
    const auto storedComments = [&] {
        return harness
            .adminRest("GET", u"/rest/v1/comments?select=media_url&post_id=eq."_s + postId)
            .toArray();
    };
    (reached ? failing->loseAnswers : failing->failWrites) = true;
    HALVIO_AWAIT_OK(first, sheet->_addComment());
    // Both switches are cleared, whichever was set, so the second send has a working connection.
    failing->failWrites = failing->loseAnswers = false;
    QTRY_COMPARE(lastSnack(sheet.get()),
                 u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s);
    QCOMPARE(sheet->selectedFilePath(), std::optional<QString>(image));
    QCOMPARE(failing->uploads, 1);
    QCOMPARE(storedFiles(postId), 1);
    // Confirms the starting point: with the answer lost the row is already there, otherwise none
    // is.
    QCOMPARE(storedComments().size(), reached ? 1 : 0);

    HALVIO_AWAIT_OK(second, sheet->_addComment());
    QVERIFY(!sheet->selectedFilePath());
    // Still 1: the second press used the address of the first upload.
    QCOMPARE(failing->uploads, 1);
    QVERIFY(sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->toPlainText().isEmpty());
    const QJsonArray rows = storedComments();
    // In the case of the lost answer the comment was stored before, so the second write must be
    // recognised as the same one and not add a second row.
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].toObject().value(u"media_url"_s).toString().contains(u"/comments/"_s + postId));
    QCOMPARE(storedFiles(postId), 1);
}

// The sheet closes while its comment cannot reach the server: the comment waits in the offline
// queue with its stored picture, and the queue writes it once the connection is back.
void CommentsSheetTest::closedSheetQueuesACommentThatCannotBeSent() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto network = std::make_unique<FailingWrites>();
    FailingWrites* failing = network.get();
    Writer w = makeWriter(u"queued_writer"_s, false, std::move(network));
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    // The queue belongs to the process's signed-in user, whom the writer's client stands for.
    halvio::supabase::SupabaseClient* before = halvio::supabase::SupabaseClient::instance();
    halvio::supabase::SupabaseClient::setInstance(&w.client->client());
    // Puts the former client back on every way out of the test, including a failed check. Being
    // declared after the Writer, it runs before the writer's client is destroyed.
    auto restore = qScopeGuard([before] { halvio::supabase::SupabaseClient::setInstance(before); });
    auto& queue = halvio::OfflineQueueService::instance();
    // The queue is shared by the whole process and may hold entries of other tests, so only those
    // for this post are looked at.
    const auto queuedHere = [&] {
        QList<QJsonObject> mine;
        for (const QJsonObject& entry : queue.getAll())
            if (entry.value(u"action"_s).toObject().value(u"postId"_s).toString() == postId)
                mine << entry;
        return mine;
    };

    auto sheet = openSheet(w, postId);
    sheet->setPendingFile(writePng(files.filePath(u"queued.png"_s), Qt::darkRed),
                          CommentType::Image);
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"حين يعود الاتصال"_s);
    failing->failWrites = true;
    // A click instead of an awaited call, so that the sheet can be closed while the send is still
    // running.
    QTest::mouseClick(sheet->findChild<QWidget*>(u"sendComment"_s), Qt::LeftButton);
    QVERIFY(sheet->isSending());
    sheet.reset();

    // With no sheet left to give the text back to, the failed comment goes into the queue. It is
    // polled since the upload and the failing write have to run first.
    QTRY_COMPARE_WITH_TIMEOUT(queuedHere().size(), 1, 20000);
    const QJsonObject entry = queuedHere().first();
    const QJsonObject action = entry.value(u"action"_s).toObject();
    QCOMPARE(entry.value(u"userId"_s).toString(), w.client->userId());
    QCOMPARE(action.value(u"type"_s).toString(), u"comment"_s);
    QCOMPARE(action.value(u"text"_s).toString(), u"حين يعود الاتصال"_s);
    QCOMPARE(action.value(u"commentType"_s).toString(), u"image"_s);
    QVERIFY(action.value(u"mediaUrl"_s).toString().contains(u"/comments/"_s + postId + u'/'));
    // The stored picture stays for the queued comment.
    QVERIFY(halvio::test::staysTrue([&] { return storedFiles(postId) == 1; },
                                    std::chrono::milliseconds(1500)));

    failing->failWrites = false;
    HALVIO_AWAIT_OK(flushed, queue.flushPending());
    QVERIFY(queuedHere().isEmpty());
    const QJsonArray rows =
        harness
            .adminRest("GET",
                       u"/rest/v1/comments?select=id,content,type,media_url&post_id=eq."_s + postId)
            .toArray();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    // The entry's id becomes the id of the comment. That is what makes a repeated replay
    // recognisable.
    QCOMPARE(row.value(u"id"_s).toString(), entry.value(u"id"_s).toString());
    QCOMPARE(row.value(u"content"_s).toString(), u"حين يعود الاتصال"_s);
    QCOMPARE(row.value(u"type"_s).toString(), u"image"_s);
    QCOMPARE(row.value(u"media_url"_s).toString(), action.value(u"mediaUrl"_s).toString());
    // A second replay of the same entry (a lost answer) adds nothing.
    queue._setAll(queue.getAll() << entry);
    HALVIO_AWAIT_OK(again, queue.flushPending());
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId)
                 .toArray()
                 .size(),
             1);
    // The repeated entry counts as done and is removed; it must not stay in the queue to be tried
    // forever.
    QVERIFY(queuedHere().isEmpty());
}

// A text whose send failed, its answer lost, stays for the next sheet of the post (as after a
// restart) and goes under the same id there: stored once. Emptied by the user, it is gone.
void CommentsSheetTest::unsentTextWaitsForTheNextSheet() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto network = std::make_unique<FailingWrites>();
    FailingWrites* failing = network.get();
    Writer w = makeWriter(u"unsent_text"_s, false, std::move(network));
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    QVERIFY(!postId.isEmpty());
    const QString text = u"نص لم يصل جوابه"_s;
    const auto stored = [&] {
        return harness.adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId)
            .toArray()
            .size();
    };
    auto sheet = openSheet(w, postId);
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(text);
    // The server stores the comment but the sheet hears of a failure, so the text is kept as
    // unsent although a row exists.
    failing->loseAnswers = true;
    HALVIO_AWAIT_OK(first, sheet->_addComment());
    failing->loseAnswers = false;
    QCOMPARE(stored(), 1);
    sheet.reset();

    // A new sheet for the same post, with nothing carried over by the test: the text has to come
    // from where the first sheet left it.
    sheet = openSheet(w, postId);
    QCOMPARE(sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->toPlainText(), text);
    HALVIO_AWAIT_OK(second, sheet->_addComment());
    QVERIFY(sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->toPlainText().isEmpty());
    // Still one row: the id of the first try was kept along with the text and used again.
    QCOMPARE(stored(), 1);
    sheet.reset();
    sheet = openSheet(w, postId);
    QVERIFY(sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->toPlainText().isEmpty());

    // The second part starts from a sheet with an empty field. This time the write never arrives,
    // and the user clears the text before closing.
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"سيُمحى"_s);
    failing->failWrites = true;
    HALVIO_AWAIT_OK(third, sheet->_addComment());
    failing->failWrites = false;
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->clear();
    sheet.reset();
    sheet = openSheet(w, postId);
    QVERIFY(sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->toPlainText().isEmpty());
}

void CommentsSheetTest::oversizeAndExecutableFiles() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"files"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    // Declared before the sheet, which keeps a pointer to it, so it is destroyed after the sheet.
    ScriptedPicker picker;
    CommentsSheet::Options options;
    options.picker = &picker;
    auto sheet = openSheet(w, postId, options);

    // A picture over the limit is refused at the pick; nothing becomes pending.
    const QString big = files.filePath(u"big.png"_s);
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize() gives the file its length without writing the data; only the size matters for
        // the refusal.
        QVERIFY(f.resize(16 * 1024 * 1024));
    }
    picker.next = big;
    HALVIO_AWAIT_OK(pickBig, sheet->_pickMedia(false));
    QCOMPARE(picker.lastKind, halvio::media::MediaPicker::Kind::Image);
    QVERIFY(!sheet->selectedFilePath());
    // Only the beginning is compared, as the rest of the message is not the point here.
    QTRY_VERIFY(lastSnack(sheet.get()).startsWith(u"الملف أكبر من الحد المسموح"_s));

    // A program goes through a temporary copy of a safe name and is stored as a download.
    const QString tool = files.filePath(u"أداة (1).exe"_s);
    {
        QFile f(tool);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("MZ") + QByteArray(512, '\0'));
    }
    picker.next = tool;
    HALVIO_AWAIT_OK(pickTool, sheet->_pickFile());
    QVERIFY(sheet->selectedFilePath());
    const QString copy = *sheet->selectedFilePath();
    QVERIFY(QFileInfo(copy).fileName().startsWith(u"comment_file_"_s));
    // The four Arabic letters and both brackets turn into underscores, as in
    // tempCopyKeepsSafeCharacters. Five underscores stand before the space: the separator after
    // the number and the four letters.
    QVERIFY(QFileInfo(copy).fileName().endsWith(u"_____ _1_.exe"_s));
    QCOMPARE_KIND(sheet->selectedType(), CommentType::File);
    auto* strip = sheet->findChild<QWidget*>(u"attachmentPreview"_s);
    QVERIFY(strip);
    QCOMPARE(strip->property("previewKind").toString(), u"file"_s);
    // The file is uploaded under its own extension, checked below by ".exe".
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    QVERIFY(!sheet->selectedFilePath());
    const QJsonArray rows = harness
                                .adminRest("GET", u"/rest/v1/comments?select=type,media_url,content"
                                                  "&post_id=eq."_s +
                                                      postId)
                                .toArray();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    QCOMPARE(row.value(u"type"_s).toString(), u"file"_s);
    const QUrl stored(row.value(u"media_url"_s).toString());
    QVERIFY2(stored.path().contains(u"/comments/"_s + postId + u'/'),
             qPrintable(stored.toString()));
    QVERIFY(stored.path().endsWith(u".exe"_s));
    // The download parameter in the stored address asks the storage to deliver the file as a
    // download instead of showing it in the browser.
    QVERIFY2(stored.query().contains(u"download"_s), qPrintable(stored.toString()));
}

void CommentsSheetTest::voiceRecording() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Writer w = makeWriter(u"voice"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    auto log = std::make_shared<RecorderLog>();
    CommentsSheet::Options options;
    // Returns a new recorder for each dialog, which deletes it. The log is captured by value as a
    // shared pointer, so it outlives every recorder.
    options.makeRecorder = [log] { return new ScriptedRecorder(log); };
    // A tick, normally a second of recording, takes 10 ms here. The full minute is therefore over
    // in well under the 10 seconds allowed below.
    options.voiceTickMs = 10;
    auto sheet = openSheet(w, postId, options);

    // Closed with the grey button while recording: nothing attached, the file deleted.
    halvio::test::click(sheet->findChild<QToolButton*>(u"addVoice"_s));
    halvio::VoiceRecordingDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = sheet->window()->findChild<halvio::VoiceRecordingDialog*>()));
    // Waits until the dialog is really counting, so that it is closed in the middle of a recording
    // and not before it began.
    QTRY_VERIFY(dialog->seconds() >= 2);
    QVERIFY(dialog->isRecording());
    QVERIFY(QFile::exists(log->path));
    halvio::test::click(dialog->findChild<QToolButton*>(u"voiceClose"_s));
    QTRY_VERIFY(!sheet->window()->findChild<halvio::VoiceRecordingDialog*>());
    QVERIFY(log->cancelled);
    QVERIFY(!QFile::exists(log->path));
    QVERIFY(!sheet->selectedFilePath());

    // Left running, it stops itself at 01:00 and is reported with 60 seconds; a reply ends.
    *log = RecorderLog{};
    HALVIO_AWAIT_OK(c, w.api->createComment(u"أصل"_s, postId, CommentType::Text));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);
    sheet->_replyToComment(sheet->shownComments()[0]);
    halvio::test::click(sheet->findChild<QToolButton*>(u"addVoice"_s));
    // Nobody presses stop: the dialog reaches its limit, closes and hands the file over by itself.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->selectedFilePath().has_value(), 10000);
    QCOMPARE(sheet->voiceDuration(), std::optional<int>(60));
    QCOMPARE_KIND(sheet->selectedType(), CommentType::Voice);
    QVERIFY(!sheet->replyingTo());
    QVERIFY(!log->cancelled);
    QCOMPARE(sheet->findChild<QLabel*>(u"attachmentVoiceLength"_s)->text(), u"60s"_s);
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    const QJsonArray rows =
        harness
            .adminRest("GET", u"/rest/v1/comments?select=voice_url,voice_duration&type=eq.voice"
                              "&post_id=eq."_s +
                                  postId)
            .toArray();
    QCOMPARE(rows.size(), 1);
    // The length stored is the dialog's count of 60 and not real time, which was about 0.6
    // seconds.
    QCOMPARE(rows[0].toObject().value(u"voice_duration"_s).toInt(), 60);
    QVERIFY(rows[0].toObject().value(u"voice_url"_s).toString().contains(u"/comments/voice/"_s));
}

void CommentsSheetTest::stickerEndsReplyAndIsSent() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    const auto stickers = standinStickers();
    QVERIFY2(stickers.isValid(), "the fixture's gif_service.json is missing");
    Writer w = makeWriter(u"sticker"_s);
    QVERIFY(w.ok());
    const QString postId = adminPost(w.client->userId());
    HALVIO_AWAIT_OK(c, w.api->createComment(u"أصل"_s, postId, CommentType::Text));
    CommentsSheet::Options options;
    options.stickers = stickers;
    auto sheet = openSheet(w, postId, options);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 1, 15000);
    sheet->_replyToComment(sheet->shownComments()[0]);
    // An image first: the sticker replaces it.
    sheet->setPendingFile(writePng(files.filePath(u"before.png"_s), Qt::red), CommentType::Image);

    // The reply target and a picture are both set at this point; choosing a sticker has to clear
    // the two of them.
    halvio::test::click(sheet->findChild<QToolButton*>(u"addSticker"_s));
    QListWidget* grid = nullptr;
    // The grid fills after the service has answered, so existing is not enough; it needs at least
    // one entry to click.
    QTRY_VERIFY_WITH_TIMEOUT((grid = sheet->window()->findChild<QListWidget*>(u"stickerGrid"_s)) &&
                                 grid->count() > 0,
                             10000);
    // The click goes to the viewport, because item rectangles are given in its coordinates and
    // mouse events of a list view arrive there.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(sheet->selectedStickerUrl().has_value(), 10000);
    QVERIFY(!sheet->selectedFilePath());
    QVERIFY(!sheet->replyingTo());
    QCOMPARE_KIND(sheet->selectedType(), CommentType::Sticker);
    QCOMPARE(sheet->findChild<QWidget*>(u"attachmentPreview"_s)->property("previewKind").toString(),
             u"image"_s);
    const QString url = *sheet->selectedStickerUrl();
    QVERIFY(url.startsWith(stickers.url));
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    const QJsonArray rows =
        harness
            .adminRest("GET", u"/rest/v1/comments?select=media_url,parent_id&type=eq.sticker"
                              "&post_id=eq."_s +
                                  postId)
            .toArray();
    QCOMPARE(rows.size(), 1);
    // The sticker's address is stored as it is; nothing is uploaded for it. The null parent below
    // shows that the comment did not go out as a reply.
    QCOMPARE(rows[0].toObject().value(u"media_url"_s).toString(), url);
    QVERIFY(rows[0].toObject().value(u"parent_id"_s).isNull());
}

void CommentsSheetTest::screenshots_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Fills a post with each kind of comment, saves a picture of the sheet for either theme and then
// checks by number what a picture alone would not catch: positions and text colours.
void CommentsSheetTest::screenshots() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    QFETCH(bool, dark);
    // The theme is set on the whole application and before the sheet exists, so the sheet is built
    // under it.
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
    const auto stickers = standinStickers();
    Writer w = makeWriter(dark ? u"ليلى"_s : u"سارة"_s), o = makeWriter(u"أحمد"_s);
    QVERIFY(w.ok() && o.ok());
    const QString postId = adminPost(w.client->userId());
    using A = halvio::CommentAttachments;
    HALVIO_AWAIT_OK(
        t, o.api->createComment(u"منشور رائع، شكراً للمشاركة!"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(r, w.api->createReply(u"العفو 🌷"_s, *t.value, postId, CommentType::Text));
    HALVIO_AWAIT_OK(
        i, o.api->createComment(u"صورة من الرحلة"_s, postId, CommentType::Image,
                                A{.mediaUrl = stickers.url + u"/media/sun/original.png"_s}));
    HALVIO_AWAIT_OK(v, w.api->createComment(
                           {}, postId, CommentType::Voice,
                           A{.voiceUrl = stickers.url + u"/media/x.m4a"_s, .voiceDuration = 7}));
    HALVIO_AWAIT_OK(s, o.api->createComment(
                           {}, postId, CommentType::Sticker,
                           A{.mediaUrl = stickers.url + u"/media/heart-red/fixed_width.png"_s}));
    HALVIO_AWAIT_OK(f, w.api->createComment(u"الملف المطلوب"_s, postId, CommentType::File,
                                            A{.mediaUrl = stickers.url + u"/files/report.pdf"_s}));
    auto sheet = openSheet(w, postId);
    sheet->resize(460, 1800); // every kind in one picture
    // Five at the top level: text, image, voice, sticker and file. The reply sits inside the first
    // and makes the sixth card counted below.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->shownComments().size(), 5, 15000);
    sheet->setPendingFile(writePng(files.filePath(u"shot.png"_s), QColor(0x42, 0x85, 0xF4)),
                          CommentType::Image);
    // The last in the list is the oldest, the text comment of the other user, so the picture also
    // shows the reply banner along with the attachment strip.
    sheet->_replyToComment(sheet->shownComments().last());
    QTest::qWait(600); // pictures of the list
    halvio::test::saveScreenshot(sheet.get(),
                                 dark ? u"comments_sheet_dark"_s : u"comments_sheet_light"_s);
    // Every card, the picture comment's too, lies inside the sheet.
    const auto cards = sheet->findChildren<QWidget*>(u"commentCard"_s);
    QCOMPARE(cards.size(), 6);
    for (QWidget* card : cards) {
        // Cards are nested at different depths, so each position is converted to the sheet's
        // coordinates first. QRect::right() is left + width - 1, which is why it has to be less
        // than the sheet's width and not equal to it.
        const QRect box(card->mapTo(sheet.get(), QPoint(0, 0)), card->size());
        QVERIFY2(box.left() >= 0 && box.right() < sheet->width(),
                 qPrintable(u"%1..%2"_s.arg(box.left()).arg(box.right())));
    }
    // The labels keep their own colours under the application's style sheet, which colours
    // every other text with the theme's primary text colour.
    const auto drawnColour = [](QWidget* w) {
        // Style sheet colours enter the palette only when the widget is polished, which may not
        // have happened for one that was never drawn.
        w->ensurePolished();
        return w->palette().color(QPalette::WindowText);
    };
    const auto times = sheet->findChildren<QLabel*>(u"commentTime"_s);
    QVERIFY(!times.isEmpty());
    for (QLabel* time : times)
        QCOMPARE(drawnColour(time), QColor(0x75, 0x75, 0x75));
    auto* filter = halvio::test::findByName<QLabel>(sheet.get(), u"filterLabel"_s);
    QVERIFY(filter);
    QCOMPARE(drawnColour(filter), halvio::ThemeData::of(sheet.get()).colors.textSecondary);
    // Without this, a theme whose secondary and primary colours were equal would let the check
    // above pass with nothing proved.
    QVERIFY(drawnColour(filter) != halvio::ThemeData::of(sheet.get()).colors.textPrimary);
    // The theme belongs to the application, so the light one is put back after the dark row.
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
}

// Creates the QApplication the widgets need and runs the slots. The .moc file is included because
// the class with Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled
// here.
QTEST_MAIN(CommentsSheetTest)
#include "comments_sheet_test.moc"
