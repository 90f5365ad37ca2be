// Comments: the model's value rules and the tree reader on small row fixtures, then the
// comments API against halvio-backend with users of its own: a two-level thread by two users
// read back as the tree, rows the reader must not get, a comment of a second client arriving
// on the live stream, and the answers of refused writes.
#include "app/comments/comment.h"
#include "app/comments/comment_reaction_list.h"
#include "app/comments/comment_reactions_summary.h"
#include "app/comments/comment_stream.h"
#include "app/comments/comment_tree.h"
#include "app/comments/comments_api.h"
#include "app/comments/hidden_comments_page.h"
#include "app/core/active_svg_icon.h"
#include "app/core/user_facing_error.h"
#include "app/home/app_services.h"
#include "app/notifications/notifications_api.h"
#include "app/reactions/reaction_icon.h"
#include "app/reactions/reaction_model.h"
#include "app/reactions/reaction_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::Comment;
using halvio::CommentReactionList;
using halvio::CommentsApi;
using halvio::CommentStream;
using halvio::CommentTree;
using halvio::CommentType;
using halvio::ReactionIcon;
using halvio::ReactionModel;
using halvio::ReactionService;
using halvio::ReactionType;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Kinds compare by their stored names (the kinds' own toString returns text, not char*).
#define QCOMPARE_KIND(actual, expected)                                                            \
    QCOMPARE(halvio::toString(actual), halvio::toString(expected))

namespace {

// Builds one comments row as the backend would give it, with the id doubling as the content. The
// time is "HH:MM" on one fixed UTC day, so "10:07" becomes 2026-01-01T10:07:00Z and rows sort by
// that text alone. There is no type, so a test that needs a voice row inserts the type afterwards.
QJsonObject row(const QString& id, const QString& user, const QString& time,
                const QString& parent = {}) {
    QJsonObject r{{u"id"_s, id},
                  {u"user_id"_s, user},
                  {u"content"_s, id},
                  {u"created_at"_s, QString(u"2026-01-01T"_s + time + u":00Z"_s)}};
    // A top-level row leaves parent_id out altogether instead of carrying an empty string.
    if (!parent.isEmpty())
        r.insert(u"parent_id"_s, parent);
    return r;
}

// The tree as text: "id(depth,replyTo)[replies…]" per comment, comma separated.
QString shape(const QList<Comment>& list) {
    QStringList parts;
    // For R with a reply A by another user, and B below A, this gives "R(0,-)[A(1,U1)[B(2,U2)]]".
    // The dash stands for a comment that replies to nobody. The order of the list is kept, so
    // comparing the text also checks the sorting.
    for (const Comment& c : list) {
        QString s = c.id + u'(' + QString::number(c.depth) + u',' +
                    c.replyToUserName.value_or(u"-"_s) + u')';
        if (!c.replies.isEmpty())
            s += u'[' + shape(c.replies) + u']';
        parts << s;
    }
    return parts.join(u',');
}

// The profiles' names are the user ids in upper case, so a "U1" in the expected text can only have
// come through the profile lookup and not from the row's user_id. An author outside u1, u2 and me,
// such as u3, has no profile here.
CommentTree::Input namedInput() {
    CommentTree::Input in;
    in.postId = u"post"_s;
    in.readerId = u"me"_s;
    for (const QString& u : {u"u1"_s, u"u2"_s, u"me"_s})
        in.profiles.insert(u, QJsonObject{{u"name"_s, u.toUpper()}});
    return in;
}

// Runs the two steps of the reader in their order: visibleRows drops rows by the blocked users and
// hidden ids, then build nests what is left. Both take their settings from the same input, so a
// test changes the input in one place.
QList<Comment> treeOf(const QJsonArray& rows, const CommentTree::Input& in) {
    return CommentTree::build(
        CommentTree::visibleRows(rows, in.blockedUserIds, in.hiddenCommentIds), in);
}

// A user with a signed-in client and the comments API on it.
struct Reader {
    // The order of these members matters. The comments API is built from the client and the
    // notifications, and members are destroyed last to first, so the API goes before the two
    // objects it was built on. Holding them by pointer also keeps their addresses when a Reader is
    // moved.
    std::unique_ptr<SignedInClient> client;
    // What its comments API sends notifications through, as the root hands its one.
    std::unique_ptr<halvio::NotificationsApi> notifications;
    // Stays null when the sign-in failed, so a test must check ok() before it calls through this
    // pointer.
    std::unique_ptr<CommentsApi> api;
    bool ok() const { return client && client->ok(); }
};

} // namespace

// Runs its slots in the order they are declared, with a slot named like another plus _data
// supplying the rows for it. Model, tree and icon tests work on fixtures in memory. The backend
// tests share one harness, so each makes its own users and post and does not depend on what an
// earlier test stored.
class CommentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // the model and the tree reader
    void copiesNeverShareRepliesOrCounts();
    void treeShapes_data();
    void treeShapes();
    void reactionsAreCountedWithTheLegacyName();
    void unreadableRowsAndAuthorsAreSkippedAlone();
    void longReplyChainStopsAtTheThreadsDepth();
    void reactionListMergesAndOrders();
    void summaryShowsTheTopThreeAndTheTotal();
    // the feeling catalogue
    void catalogueEntriesReadLeniently_data();
    void catalogueEntriesReadLeniently();
    void iconSearchOrderAndRefusedNames();
    void iconForms_data();
    void iconForms();
    void catalogueFallsBack();
    // against the backend
    void threadOfTwoUsersReadsBackAsTheTree();
    void readerNeverGetsFilteredRows();
    void manyCommentsReadTheirReactionsInBatches();
    void floodedPostIsReadAsItsNewestComments();
    void mentionInAReplyIsStoredAndAnnounced();
    void secondClientsCommentArrivesOnTheStream();
    void othersReactionsReachTheOpenTree();
    void refusedWritesAnswerFalse();
    void permissionRefusalsCarryTheirMessage_data();
    void permissionRefusalsCarryTheirMessage();
    void hidingAndListeningAnswers();
    void reactionToggleFollowsTheTable();
    void hiddenCommentsPageShowsAndUnhides();

private:
    // One backend fixture for the whole run. A test that needs it checks valid() first and fails
    // with a message, so a fixture that did not start shows up as a failure and is not skipped
    // over.
    BackendHarness harness;

    Reader makeReader(const QString& tag);
    QString adminPost(const QString& authorId, const QJsonObject& extra = {});
    QList<Comment> readTree(CommentsApi& api, const QString& postId);
};

// Qt Test calls this before the first test, so the store is already in memory when the first
// signed-in client is made.
void CommentsTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
}

// A Comment is a value: a copy carries all its fields over, but a later change to the copy's lists
// must not show in the original. The test fills the voice fields, counts and replies first so that
// a field dropped by copyWith would be noticed.
void CommentsTest::copiesNeverShareRepliesOrCounts() {
    Comment voice;
    voice.id = u"v"_s;
    voice.type = CommentType::Voice;
    voice.voiceUrl = u"https://x/v.m4a"_s;
    voice.voiceDuration = 12;
    voice.listenCount = 3;
    voice.isVerified = true;
    voice.reactionCounts = {{ReactionType::Love, 7}};
    Comment reply;
    reply.id = u"r"_s;
    voice.replies = {reply};

    // Names just the field that changes. The checks below confirm that the fields left out, such
    // as the voice URL and the listen count, keep their values and do not fall back to defaults.
    Comment copy = voice.copyWith({.depth = 2});
    QCOMPARE(copy.depth, 2);
    QCOMPARE(copy.voiceUrl, voice.voiceUrl);
    QCOMPARE(copy.voiceDuration, std::optional<int>(12));
    QCOMPARE(copy.listenCount, 3);
    QVERIFY(copy.isVerified);
    // Changing the copy's replies or counts leaves the original as it was.
    copy.replies.append(reply);
    // Indexing a missing key inserts it, so the copy now has two kinds while the original must
    // still have the one it started with.
    copy.reactionCounts[ReactionType::Like] = 1;
    // Changes a reply inside the list, not just the list itself. If the nested comments were
    // shared by pointer, the original's reply would now read "changed" too, even though its list
    // length had stayed at 1.
    copy.replies[0].content = u"changed"_s;
    QCOMPARE(voice.replies.size(), 1);
    QVERIFY(voice.replies[0].content.isEmpty());
    QCOMPARE(voice.reactionCounts.size(), 1);
    QCOMPARE(voice.likesCount(), 0); // love is not a like
    QCOMPARE(copy.likesCount(), 1);

    // An empty list given on purpose replaces the replies, which is different from leaving the
    // field out. Without that difference there would be no way to clear the replies through
    // copyWith.
    const Comment other = voice.copyWith({.replies = QList<Comment>{}});
    QVERIFY(other.replies.isEmpty());
    QCOMPARE(voice.replies.size(), 1);

    // A → B → C → D
    Comment d, c, b, a;
    // Built from the bottom up, because a list holds copies: had a taken b before b received c,
    // a's copy of b would have had no replies.
    c.replies = {d};
    b.replies = {c};
    a.replies = {b};
    // Counts everything below a comment, not just its direct replies: A has one direct reply, yet
    // the answer is 3 for B, C and D. The comment itself is not counted, so a leaf gives 0.
    QCOMPARE(a.totalRepliesCount(), 3);
    QCOMPARE(a.replies[0].totalRepliesCount(), 2);
    QCOMPARE(d.totalRepliesCount(), 0);
}

// Each row gives the comment rows in arrival order, the blocked users, the hidden comment ids and
// the expected tree in the notation of shape().
void CommentsTest::treeShapes_data() {
    QTest::addColumn<QJsonArray>("rows");
    QTest::addColumn<QStringList>("blocked");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("expected");

    // The deepest reply arrives first and the top-level comment last, so nesting cannot rely on a
    // parent having been read before its reply. A answers R by u1 and therefore shows U1; B
    // answers A by u2 and shows U2.
    QTest::newRow("two levels, newest first on arrival")
        << QJsonArray{row(u"B"_s, u"u1"_s, u"10:07"_s, u"A"_s),
                      row(u"A"_s, u"u2"_s, u"10:05"_s, u"R"_s), row(u"R"_s, u"u1"_s, u"10:00"_s)}
        << QStringList() << QStringList() << u"R(0,-)[A(1,U1)[B(2,U2)]]"_s;
    // The two levels sort in opposite directions. T11 at 11:00 stays ahead of T9 at 09:00, while
    // the replies of T9 arrive as 09:30, 09:10 and come out as R910, R930.
    QTest::newRow("top newest first, replies oldest first")
        << QJsonArray{row(u"T11"_s, u"u1"_s, u"11:00"_s),
                      row(u"R930"_s, u"u2"_s, u"09:30"_s, u"T9"_s),
                      row(u"R910"_s, u"u1"_s, u"09:10"_s, u"T9"_s),
                      row(u"T9"_s, u"u2"_s, u"09:00"_s)}
        << QStringList() << QStringList() << u"T11(0,-),T9(0,-)[R910(1,U2),R930(1,U2)]"_s;
    // RA is neither hidden nor written by a blocked user. It goes because its parent went, and it
    // must not move up to the top level.
    QTest::newRow("a hidden top-level comment takes its replies")
        << QJsonArray{row(u"A"_s, u"u1"_s, u"10:00"_s), row(u"RA"_s, u"u2"_s, u"10:01"_s, u"A"_s),
                      row(u"B"_s, u"u2"_s, u"09:00"_s)}
        << QStringList() << QStringList{u"A"_s} << u"B(0,-)"_s;
    // With u1 blocked, A disappears and takes RA along even though the reader wrote RA. Under B
    // the blocked reply RB is dropped by itself, and its sibling RB2 stays in place.
    QTest::newRow("a blocked author takes the thread below, a blocked reply goes alone")
        << QJsonArray{row(u"A"_s, u"u1"_s, u"10:00"_s), row(u"RA"_s, u"me"_s, u"10:01"_s, u"A"_s),
                      row(u"B"_s, u"u2"_s, u"09:00"_s), row(u"RB"_s, u"u1"_s, u"09:01"_s, u"B"_s),
                      row(u"RB2"_s, u"me"_s, u"09:02"_s, u"B"_s)}
        << QStringList{u"u1"_s} << QStringList() << u"B(0,-)[RB2(1,U2)]"_s;
    // Written by the reader on purpose: a deleted comment is left out even for its own author.
    QJsonObject deleted = row(u"D"_s, u"me"_s, u"10:00"_s);
    deleted.insert(u"is_deleted"_s, true);
    // Four ways to be unreachable from a top-level comment: D is deleted, RD hangs below D, O
    // names a parent outside the set, and L1 and L2 name each other as parent. K alone is left,
    // and the loop must neither show nor keep the reader from finishing.
    QTest::newRow("deleted rows, their replies, missing parents and loops are not shown")
        << QJsonArray{deleted,
                      row(u"RD"_s, u"u1"_s, u"10:01"_s, u"D"_s),
                      row(u"O"_s, u"u1"_s, u"10:02"_s, u"elsewhere"_s),
                      row(u"L1"_s, u"u1"_s, u"10:03"_s, u"L2"_s),
                      row(u"L2"_s, u"u2"_s, u"10:04"_s, u"L1"_s),
                      row(u"K"_s, u"u2"_s, u"08:00"_s)}
        << QStringList() << QStringList() << u"K(0,-)"_s;
}

void CommentsTest::treeShapes() {
    QFETCH(QJsonArray, rows);
    QFETCH(QStringList, blocked);
    QFETCH(QStringList, hidden);
    QFETCH(QString, expected);
    CommentTree::Input in = namedInput();
    in.blockedUserIds = QSet<QString>(blocked.begin(), blocked.end());
    in.hiddenCommentIds = QSet<QString>(hidden.begin(), hidden.end());
    const QList<Comment> tree = treeOf(rows, in);
    QCOMPARE(shape(tree), expected);
    // The fixture rows carry no post_id, so this value must have come from the input's postId.
    for (const Comment& c : tree)
        QCOMPARE(c.postId, u"post"_s);
}

// Seven reaction rows go in and five are counted. "laugh" is an older stored name for Funny, so it
// joins the "funny" row to make 2, next to two likes and one wow. "none" and "Like" with a capital
// add nothing, which means that stored names are matched by exact case.
void CommentsTest::reactionsAreCountedWithTheLegacyName() {
    CommentTree::Input in = namedInput();
    const auto reaction = [](const QString& type, const QString& user) {
        return QJsonObject{{u"type"_s, type}, {u"user_id"_s, user}};
    };
    in.reactions.insert(u"A"_s,
                        QJsonArray{reaction(u"like"_s, u"u1"_s), reaction(u"like"_s, u"u2"_s),
                                   reaction(u"funny"_s, u"u3"_s), reaction(u"laugh"_s, u"me"_s),
                                   reaction(u"wow"_s, u"u4"_s), reaction(u"none"_s, u"u5"_s),
                                   reaction(u"Like"_s, u"u6"_s)});
    const QList<Comment> tree = treeOf(QJsonArray{row(u"A"_s, u"u1"_s, u"10:00"_s)}, in);
    QCOMPARE(tree.size(), 1);
    const QMap<ReactionType, int> want{
        {ReactionType::Like, 2}, {ReactionType::Funny, 2}, {ReactionType::Wow, 1}};
    QCOMPARE(tree[0].reactionCounts, want);
    // The reader's own row says "laugh", so the older name has to be translated here as well as in
    // the counts.
    QCOMPARE_KIND(tree[0].currentUserReaction, ReactionType::Funny);
    QCOMPARE(tree[0].totalReactions(), 5);
    // The two names show the limit of the translation: "laugh" is known as an older name, while
    // the similar "haha" is not and becomes None.
    QCOMPARE_KIND(CommentReactionList::kindFromStored(u"laugh"_s), ReactionType::Funny);
    QCOMPARE_KIND(CommentReactionList::kindFromStored(u"haha"_s), ReactionType::None);
    // With no reader the rows still include the reaction by "me", but nobody is there to own it,
    // so the current reaction must be None.
    in.readerId.reset();
    QCOMPARE_KIND(treeOf(QJsonArray{row(u"A"_s, u"u1"_s, u"10:00"_s)}, in)[0].currentUserReaction,
                  ReactionType::None);
}

// A chain of 20,000 nested replies (older rows, or a hostile writer before the backend refused
// them) reads back without walking it by recursion: ten levels below the top, the rest left out.
void CommentsTest::longReplyChainStopsAtTheThreadsDepth() {
    // The row at index i replies to the one at i - 1, and the authors alternate: odd numbers are
    // by u2, even ones by u1. All the times are equal, which does not matter since no comment has
    // a sibling.
    QJsonArray rows{row(u"c0"_s, u"u1"_s, u"10:00"_s)};
    for (int i = 1; i < 20000; ++i)
        rows.append(row(u"c"_s + QString::number(i), i % 2 ? u"u2"_s : u"u1"_s, u"10:00"_s,
                        u"c"_s + QString::number(i - 1)));
    const QList<Comment> tree = treeOf(rows, namedInput());
    QCOMPARE(tree.size(), 1);
    // Walks down with a pointer in a loop, so the test itself does not recurse. The tree is const,
    // so reading its lists does not detach them and the pointer stays valid.
    const Comment* at = &tree.first();
    int levels = 0;
    while (!at->replies.isEmpty()) {
        QCOMPARE(at->replies.size(), 1);
        at = &at->replies.first();
        ++levels;
        QCOMPARE(at->depth, levels);
    }
    // The top c0 is depth 0, so ten levels below it end at c10. That comment answers c9, an odd
    // number and so by u2, which explains the name U2. The other 19,989 rows are left out.
    QCOMPARE(levels, 10);
    QCOMPARE(at->id, u"c10"_s);
    QCOMPARE(at->replyToUserName, std::optional<QString>(u"U2"_s));
}

void CommentsTest::unreadableRowsAndAuthorsAreSkippedAlone() {
    // Six rows each have a different flaw or oddity, and the point is that a bad one costs no more
    // than itself: the good rows around it still form their tree.
    CommentTree::Input in = namedInput();
    in.profiles.remove(u"u2"_s);      // no profile row: the stand-in name
    in.unreadableAuthors = {u"u3"_s}; // the read failed: that row waits
    // The text is valid but is no time, so the row passes the filter and is turned down later in
    // build, which counts it as skipped.
    QJsonObject badTime = row(u"T"_s, u"u1"_s, u"10:00"_s);
    badTime.insert(u"created_at"_s, u"yesterday"_s);
    // An id that is a JSON number and not text is dropped by visibleRows, before build sees it, so
    // it does not add to the skipped count.
    QJsonObject numericId = row(u"N"_s, u"u1"_s, u"10:00"_s);
    numericId.insert(u"id"_s, 5);
    QJsonObject voice = row(u"V"_s, u"u1"_s, u"10:04"_s, u"A"_s);
    voice.insert(u"type"_s, u"voice"_s);
    voice.insert(u"voice_url"_s, u"https://x/v.m4a"_s);
    voice.insert(u"voice_duration"_s, 9);
    voice.insert(u"listen_count"_s, 4);
    // "Voice" with a capital is not the stored name "voice". The comment is still shown, but it is
    // read as plain text.
    QJsonObject odd = row(u"G"_s, u"u1"_s, u"10:05"_s);
    odd.insert(u"type"_s, u"Voice"_s);
    // Replaces the profile from namedInput for u1, so that the verified mark on the comment can be
    // traced to the author's profile. The comment row has no such field.
    in.profiles.insert(u"u1"_s, QJsonObject{{u"name"_s, u"U1"_s}, {u"is_verified"_s, true}});
    int skipped = 0;
    const QList<Comment> tree = CommentTree::build(
        CommentTree::visibleRows(QJsonArray{odd, voice, row(u"C"_s, u"u3"_s, u"10:03"_s),
                                            row(u"A"_s, u"u2"_s, u"10:01"_s), badTime, numericId},
                                 {}, {}),
        in, &skipped);
    QCOMPARE(shape(tree), u"G(0,-),A(0,-)[V(1,مستخدم)]"_s);
    QCOMPARE(skipped, 2); // the unreadable author and the time; the numeric id never got in
    QCOMPARE_KIND(tree[0].type, CommentType::Text);
    QCOMPARE(tree[1].userName, u"مستخدم"_s);
    QVERIFY(tree[1].userAvatar.isEmpty());
    const Comment& v = tree[1].replies[0];
    QCOMPARE_KIND(v.type, CommentType::Voice);
    QCOMPARE(v.voiceUrl, std::optional<QString>(u"https://x/v.m4a"_s));
    QCOMPARE(v.voiceDuration, std::optional<int>(9));
    QCOMPARE(v.listenCount, 4);
    QVERIFY(v.isVerified);
    QVERIFY(CommentTree::lacksName(QJsonObject{{u"name"_s, u"مستخدم"_s}}));
}

// The rows use two spellings of the key, "reaction_type" and "type", and both are read. "laugh"
// with 2 and "funny" with 1 merge into Funny with 3, which moves it ahead of Like with 2. The
// unknown kind is dropped together with its 9, so the total is 5 and not 14.
void CommentsTest::reactionListMergesAndOrders() {
    const QJsonArray rows{
        QJsonObject{{u"reaction_type"_s, u"like"_s},
                    {u"reaction_count"_s, 2},
                    {u"users"_s, QJsonArray{QJsonObject{{u"name"_s, u"a"_s}}, u"b"_s}}},
        QJsonObject{{u"type"_s, u"laugh"_s}, {u"reaction_count"_s, 2}, {u"users"_s, QJsonArray{}}},
        QJsonObject{{u"reaction_type"_s, u"funny"_s}, {u"reaction_count"_s, 1}},
        QJsonObject{{u"reaction_type"_s, u"mystery"_s}, {u"reaction_count"_s, 9}}};
    const CommentReactionList list = CommentReactionList::fromRows(rows);
    QCOMPARE(list.reactions.size(), 2);
    QCOMPARE_KIND(list.reactions[0].type, ReactionType::Funny);
    QCOMPARE(list.reactions[0].count, 3);
    // A user may be an object with a name or just the name as text. Both forms end up as an entry,
    // in the order they were stored.
    QCOMPARE(list.reactions[1].users.size(), 2);
    QCOMPARE(list.reactions[1].users[1].name, u"b"_s);
    QCOMPARE(list.total, 5);
    // A count given as text is refused with an exception and is not converted. This is stricter
    // than the catalogue entries further down, which do accept an id as text.
    QVERIFY_THROWS_EXCEPTION(
        std::exception, CommentReactionList::fromRows(QJsonArray{
                            QJsonObject{{u"type"_s, u"like"_s}, {u"reaction_count"_s, u"2"_s}}}));
    // 141 characters are cut to 140 and get an ellipsis, so the result is 141 long. The next check
    // shows that trimming comes before measuring: 143 characters with the spaces are 140 without
    // them, which fits and gets no ellipsis.
    QCOMPARE(CommentsApi::snippetOf(QString(141, u'x')), QString(140, u'x') + u"…"_s);
    QCOMPARE(CommentsApi::snippetOf(u"  "_s + QString(140, u'y') + u" "_s), QString(140, u'y'));
}

void CommentsTest::summaryShowsTheTopThreeAndTheTotal() {
    Comment none;
    // A kind stored with a count of 0 counts as no reaction. The summary then hides itself and
    // takes no room in the layout.
    none.reactionCounts = {{ReactionType::Like, 0}};
    halvio::CommentReactionsSummary empty(none, [] {});
    QVERIFY(empty.isHidden());
    QCOMPARE(empty.size(), QSize(0, 0));

    Comment c;
    // Like and Love tie at 5 and come out with like first, Wow follows with 2, and Sad with 1 is
    // the fourth and gets no icon. Sad still belongs to the total of 13.
    c.reactionCounts = {{ReactionType::Like, 5},
                        {ReactionType::Love, 5},
                        {ReactionType::Sad, 1},
                        {ReactionType::Wow, 2}};
    QStringList top;
    for (ReactionType k : halvio::CommentReactionsSummary::topKinds(c.reactionCounts))
        top << halvio::toString(k);
    QCOMPARE(top, (QStringList{u"like"_s, u"love"_s, u"wow"_s}));
    int taps = 0;
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    // The host is the parent and deletes the summary, so it is created with new and not freed
    // here.
    auto* summary = new halvio::CommentReactionsSummary(
        c, [&taps] { ++taps; }, &host);
    host.resize(120, 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!summary->isHidden());
    // Comparing the height with the larger of 16 and itself holds exactly when the height is at
    // least 16, and a failure prints both numbers.
    QCOMPARE(summary->height(), std::max(16, summary->height()));
    QVERIFY(summary->width() > 40 + 6); // three icons, the gap and "13"
    QTest::mouseClick(summary, Qt::LeftButton);
    QCOMPARE(taps, 1);
    halvio::test::saveScreenshot(&host, u"comment_reactions_summary"_s);
}

// ---- the feeling catalogue ----

void CommentsTest::catalogueEntriesReadLeniently_data() {
    // The expected columns are the entry after reading. A missing category becomes "default", a
    // missing title becomes empty, and a missing icon stays absent, written "<absent>" because a
    // text column cannot hold an optional.
    QTest::addColumn<QJsonObject>("map");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon"); // "<absent>" when absent
    QTest::newRow("whole row") << QJsonObject{{u"id"_s, 12},
                                              {u"category"_s, u"mood"_s},
                                              {u"title"_s, u"الهدوء"_s},
                                              {u"icon"_s, u"😌"_s}}
                               << 12 << u"mood"_s << u"الهدوء"_s << u"😌"_s;
    QTest::newRow("id as text") << QJsonObject{{u"id"_s, u"7"_s}} << 7 << u"default"_s << QString()
                                << u"<absent>"_s;
    // Text is taken as an id just when it is a whole number. "7.5" is not cut to 7, and "12.0" is
    // refused too although its value is whole; both give 0, the same as having no id.
    QTest::newRow("id 7.5 as text")
        << QJsonObject{{u"id"_s, u"7.5"_s}} << 0 << u"default"_s << QString() << u"<absent>"_s;
    QTest::newRow("id 12.0 as text")
        << QJsonObject{{u"id"_s, u"12.0"_s}} << 0 << u"default"_s << QString() << u"<absent>"_s;
    // Also shows a number in the icon field: 5 is kept as the text "5" and is not treated as
    // absent.
    QTest::newRow("id not a number") << QJsonObject{{u"id"_s, u"abc"_s}, {u"icon"_s, 5}} << 0
                                     << u"default"_s << QString() << u"5"_s;
    QTest::newRow("no id") << QJsonObject{{u"title"_s, u"x"_s}} << 0 << u"default"_s << u"x"_s
                           << u"<absent>"_s;
}

void CommentsTest::catalogueEntriesReadLeniently() {
    QFETCH(QJsonObject, map);
    QFETCH(int, id);
    QFETCH(QString, category);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    const ReactionModel m = ReactionModel::fromMap(map);
    QCOMPARE(m.id, id);
    QCOMPARE(m.category, category);
    QCOMPARE(m.title, title);
    QCOMPARE(m.icon.value_or(u"<absent>"_s), icon);

    // From here on nothing depends on the data row. The built-in list has 75 entries with the ids
    // 1 to 75 in order and no gaps, so the entry at index i has the id i + 1.
    const QList<ReactionModel> builtIn = ReactionService::builtInCatalog();
    QCOMPARE(builtIn.size(), 75);
    for (int i = 0; i < builtIn.size(); ++i)
        QCOMPARE(builtIn[i].id, i + 1);
    QCOMPARE(builtIn[12].title, builtIn[18].title); // entries 13 and 19 repeat
    QCOMPARE(builtIn[65].type, std::optional<QString>(u"activity"_s));
    // The fallback is a separate short list and not a selection from the built-in one: its ids 80
    // and 81 lie beyond the built-in 75.
    QList<int> fallbackIds;
    for (const ReactionModel& e : ReactionService::fallbackCatalog())
        fallbackIds << e.id;
    QCOMPARE(fallbackIds, (QList<int>{1, 2, 20, 21, 40, 60, 80, 81}));
}

void CommentsTest::iconSearchOrderAndRefusedNames() {
    const QString f = u"assets/شعور ونشاط/"_s, r = u"assets/reactions/"_s;
    // The order is the order of search. The trimmed name comes first as it is, then with
    // underscores, then with hyphens, each in both folders. After it comes the title, as written
    // and in lower case, and last the untrimmed name in the first folder. A form that equals an
    // earlier one is not repeated, which is why "a b" has no second lower-case entry.
    QCOMPARE(ReactionIcon::assetCandidates(u"  a b  "_s, u"T"_s),
             (QStringList{f + u"a b.svg"_s, r + u"a b.svg"_s, f + u"a_b.svg"_s, r + u"a_b.svg"_s,
                          f + u"a-b.svg"_s, r + u"a-b.svg"_s, f + u"T.svg"_s, f + u"t.svg"_s,
                          r + u"T.svg"_s, r + u"t.svg"_s, f + u"  a b  .svg"_s}));
    // A missing name and a title of blanks leave nothing to search for, so the list is empty and
    // holds no path made of just the folder and ".svg".
    QCOMPARE(ReactionIcon::assetCandidates(std::nullopt, u"  "_s), QStringList());
    // Names that would leave the asset folders add nothing; the other text still counts.
    for (const QString& bad : {u"../secret"_s, u"a/b"_s, u"a\\b"_s, u".."_s})
        QCOMPARE(ReactionIcon::assetCandidates(bad, QString()), QStringList());
    QCOMPARE(ReactionIcon::assetCandidates(u"../x"_s, u"ok"_s),
             (QStringList{u"assets/شعور ونشاط/ok.svg"_s, u"assets/reactions/ok.svg"_s}));
}

void CommentsTest::iconForms_data() {
    QTest::addColumn<QString>("icon"); // "<absent>" when absent
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("form");
    // The base URL handed to the icon in iconForms has this scheme, host and /storage/v1 prefix.
    // The three rows that follow each break one of these parts, and each must end as the symbol
    // instead of a download.
    const QString storage = u"https://files.example.com/storage/v1/object/public/icons/x.svg"_s;
    QTest::newRow("project storage") << storage << QString() << int(ReactionIcon::Form::Remote);
    QTest::newRow("storage host over http")
        << u"http://files.example.com/storage/v1/object/public/icons/x.svg"_s << QString()
        << int(ReactionIcon::Form::Symbol);
    QTest::newRow("another host") << u"https://elsewhere.example.com/storage/v1/object/x.svg"_s
                                  << QString() << int(ReactionIcon::Form::Symbol);
    QTest::newRow("storage host, other path") << u"https://files.example.com/admin/x.svg"_s
                                              << QString() << int(ReactionIcon::Form::Symbol);
    // Text that is no URL is shown as text. The blanks around the emoji do not change that, and
    // the title is not used for an asset here.
    QTest::newRow("emoji") << u" 😊 "_s << u"السعادة"_s << int(ReactionIcon::Form::Text);
    // With no icon the title is searched among the assets, where it matches the one that iconForms
    // registers.
    QTest::newRow("asset by title")
        << u"<absent>"_s << u"test-feeling"_s << int(ReactionIcon::Form::Asset);
    QTest::newRow("nothing") << u"<absent>"_s << u"لا شيء"_s << int(ReactionIcon::Form::Symbol);
    // The part after "../" is the name of an asset that does exist, but a name with a path in it
    // is not looked up. It is shown as plain text instead.
    QTest::newRow("path in the icon")
        << u"../test-feeling"_s << QString() << int(ReactionIcon::Form::Text);
}

void CommentsTest::iconForms() {
    QFETCH(QString, icon);
    QFETCH(QString, title);
    QFETCH(int, form);
    // Runs again for each data row under the same key. The key has to match one of the paths that
    // ReactionIcon::assetCandidates gives for the title "test-feeling", or the asset row would end
    // as a symbol.
    halvio::ActiveSvgIcon::registerAsset(
        u"assets/شعور ونشاط/test-feeling.svg"_s,
        QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                   R"(<circle cx="12" cy="12" r="10" fill="#fc0"/></svg>)"));
    const std::optional<QString> iconText =
        icon == u"<absent>"_s ? std::nullopt : std::optional<QString>(icon);
    ReactionIcon view(iconText, title, 40, QUrl(u"https://files.example.com/storage/v1"_s));
    // Read straight after construction, before the event loop has run, so the form is decided from
    // the texts alone and does not wait for a download.
    QCOMPARE(int(view.form()), form);
    QCOMPARE(view.size(), QSize(18, 18));
    if (view.form() == ReactionIcon::Form::Asset)
        QCOMPARE(view.source(), u"assets/شعور ونشاط/test-feeling.svg"_s);
    // Draws the widget once in whichever form it took, so the painting code runs for each row as
    // well.
    QVERIFY(!view.grab().isNull());
}

void CommentsTest::catalogueFallsBack() {
    // No backend answers on this port: the read fails and the fallback list stands in.
    halvio::supabase::SupabaseClient unreachable(u"http://127.0.0.1:9"_s, u"key"_s);
    ReactionService offline(unreachable);
    // A failed read still answers ok, with the short list of 8 entries as its value. A caller
    // therefore cannot tell from the outcome that the backend was out of reach.
    HALVIO_AWAIT_OK(fallback, offline.fetchCatalog());
    QCOMPARE(fallback.value->size(), 8);
    QCOMPARE(fallback.value->at(2).id, 20);
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader reader = makeReader(u"catalogue"_s);
    QVERIFY(reader.ok());
    ReactionService service(reader.client->client());
    // A read that succeeds but finds an empty table gives the 75 built-in entries, not the 8 used
    // after a failure. The expected size is worked out from the table as it is now, since it may
    // already hold rows.
    HALVIO_AWAIT_OK(read, service.fetchCatalog());
    // Only this test writes the catalogue: empty, it is the built-in list; with rows, the rows.
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/reactions_catalog?select=id"_s).toArray();
    QCOMPARE(read.value->size(), rows.isEmpty() ? 75 : int(rows.size()));
    // The larger id is stored first, so finding 910001 ahead of 910002 later shows that the list
    // is sorted by id and not by insertion. High ids also put both at the end, behind rows that
    // were there before.
    harness.adminRest("POST", u"/rest/v1/reactions_catalog"_s,
                      QJsonObject{{u"id"_s, 910002}, {u"title"_s, u"ب"_s}});
    harness.adminRest("POST", u"/rest/v1/reactions_catalog"_s,
                      QJsonObject{{u"id"_s, 910001},
                                  {u"category"_s, u"mood"_s},
                                  {u"title"_s, u"أ"_s},
                                  {u"icon"_s, u"⚡"_s}});
    HALVIO_AWAIT_OK(stored, service.fetchCatalog());
    // Removes the two rows before any of the checks on them, because a failing check returns from
    // the test and would leave them behind for later runs.
    harness.adminRest("DELETE", u"/rest/v1/reactions_catalog?id=in.(910001,910002)"_s);
    QVERIFY(stored.value->size() >= 2);
    // The last two entries are the rows added above: 910001 with all its fields, then 910002,
    // which has no category and no icon and so shows how missing columns are read.
    const ReactionModel& first = stored.value->at(stored.value->size() - 2);
    QCOMPARE(first.id, 910001);
    QCOMPARE(first.category, u"mood"_s);
    QCOMPARE(stored.value->last().category, u"default"_s);
    QCOMPARE(stored.value->last().icon, std::optional<QString>());
}

// ---- against the backend ----

Reader CommentsTest::makeReader(const QString& tag) {
    Reader r;
    r.client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
    // A failed sign-in leaves the API null and is reported through ok(), which the caller checks.
    // The notifications are made first because the comments API needs them in its constructor.
    if (r.client->ok()) {
        r.notifications = std::make_unique<halvio::NotificationsApi>(r.client->client());
        r.api = std::make_unique<CommentsApi>(r.client->client(), *r.notifications);
    }
    return r;
}

QString CommentsTest::adminPost(const QString& authorId, const QJsonObject& extra) {
    QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, u"a post"_s}};
    // The extra fields go in after the defaults and replace them on the same key, so a caller can
    // change the content as well as add a permission or a community.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        post.insert(it.key(), it.value());
    const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
    // The insert answers with the stored rows. An empty answer means that no post was made, and
    // the caller gets an empty id to check for.
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
}

QList<Comment> CommentsTest::readTree(CommentsApi& api, const QString& postId) {
    // Lives just for this call, so the stream opened for one reading is tied to it and not to the
    // whole test. The tree is copied into the return value before this object is destroyed.
    QObject context;
    CommentStream* stream = api.fetchComments(postId, &context);
    QSignalSpy trees(stream, &CommentStream::treeChanged);
    // Gives up after 15 seconds without a tree. The second condition covers a tree that came in
    // before the wait began, which wait() itself does not report. A timeout returns an empty list,
    // so callers compare sizes and contents.
    if (!trees.wait(15000) && trees.isEmpty())
        return {};
    return stream->tree();
}

void CommentsTest::threadOfTwoUsersReadsBackAsTheTree() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader alice = makeReader(u"alice"_s), bob = makeReader(u"bob"_s);
    QVERIFY(alice.ok() && bob.ok());
    // The names are set before the tree is read, because the later checks tell the authors apart
    // by the name shown with each comment and each reply.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + bob.client->userId(),
                      QJsonObject{{u"name"_s, u"Bob"_s}});
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + alice.client->userId(),
                      QJsonObject{{u"name"_s, u"Alice"_s}});
    const QString postId = adminPost(alice.client->userId());
    QVERIFY(!postId.isEmpty());

    // The value of a created comment is its id. Each following reply passes on the id of the one
    // before, which builds the chain root, reply, deep.
    HALVIO_AWAIT_OK(root, alice.api->createComment(u"root"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(reply,
                    bob.api->createReply(u"reply"_s, *root.value, postId, CommentType::Text));
    HALVIO_AWAIT_OK(deep,
                    alice.api->createReply(u"deep"_s, *reply.value, postId, CommentType::Voice,
                                           {.voiceUrl = u"https://s/v.m4a"_s, .voiceDuration = 4}));
    HALVIO_AWAIT_OK(second, bob.api->createComment(u"second"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(like, bob.api->toggleCommentReaction(*root.value, ReactionType::Like));

    const QList<Comment> tree = readTree(*alice.api, postId);
    QCOMPARE(tree.size(), 2);
    QCOMPARE(tree[0].content, u"second"_s); // newest first
    const Comment& r = tree[1];
    QCOMPARE(r.content, u"root"_s);
    QCOMPARE(r.userName, u"Alice"_s);
    QCOMPARE(r.likesCount(), 1);
    // Alice is the one reading. Bob's like is in the count, but it must not appear as her own
    // reaction.
    QCOMPARE_KIND(r.currentUserReaction, ReactionType::None);
    // Two comments below the root, reply and deep, although the root has one direct reply.
    QCOMPARE(r.totalRepliesCount(), 2);
    QCOMPARE(r.replies.size(), 1);
    QCOMPARE(r.replies[0].content, u"reply"_s);
    QCOMPARE(r.replies[0].depth, 1);
    QCOMPARE(r.replies[0].replyToUserName, std::optional<QString>(u"Alice"_s));
    QCOMPARE(r.replies[0].replies.size(), 1);
    const Comment& d = r.replies[0].replies[0];
    QCOMPARE(d.depth, 2);
    QCOMPARE(d.replyToUserName, std::optional<QString>(u"Bob"_s));
    QCOMPARE_KIND(d.type, CommentType::Voice);
    QCOMPARE(d.voiceDuration, std::optional<int>(4));
    // Bob sees his own reaction.
    QCOMPARE_KIND(readTree(*bob.api, postId)[1].currentUserReaction, ReactionType::Like);

    // Bob's comment and reply told Alice (her post, her comment); Alice's own writes told
    // nobody, and Bob's reply to a comment on her post told only that comment's author.
    const auto kinds = [&](const QString& receiver) {
        QStringList out;
        for (const QJsonValue& n :
             harness
                 .adminRest(
                     "GET",
                     u"/rest/v1/notifications?select=type,ref_id&order=type&receiver_id=eq."_s +
                         receiver)
                 .toArray()) {
            // Counts just the notifications that refer to something; rows with an empty ref_id are
            // left out of the comparison.
            if (!n.toObject().value(u"ref_id"_s).toString().isEmpty())
                out << n.toObject().value(u"type"_s).toString();
        }
        return out;
    };
    // Notifications can land after the write has answered, so this polls. The list is sorted by
    // type: "comment" is from Bob's second comment, "comment_reaction" from his like and "reply"
    // from his reply to the root.
    QTRY_COMPARE_WITH_TIMEOUT(kinds(alice.client->userId()),
                              (QStringList{u"comment"_s, u"comment_reaction"_s, u"reply"_s}),
                              15000);
    QCOMPARE(kinds(bob.client->userId()), QStringList{u"reply"_s});

    // Awaited by hand because there are two levels to check: whether the read worked, and whether
    // it found a comment. An id that matches nothing is a successful read with no value, not an
    // error.
    const auto ref = await(alice.api->fetchCommentById(d.id));
    QVERIFY(ref.ok() && ref.value->has_value());
    QCOMPARE((*ref.value)->postId, postId);
    QCOMPARE((*ref.value)->parentId, std::optional<QString>(r.replies[0].id));
    const auto none = await(alice.api->fetchCommentById(u"00000000-0000-0000-0000-000000000000"_s));
    QVERIFY(none.ok() && !none.value->has_value());
}

// More comments than one batch of ids: every comment still gets its own reactions.
void CommentsTest::manyCommentsReadTheirReactionsInBatches() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader alice = makeReader(u"many_a"_s), bob = makeReader(u"many_b"_s);
    QVERIFY(alice.ok() && bob.ok());
    const QString postId = adminPost(alice.client->userId());
    QVERIFY(!postId.isEmpty());
    constexpr int kComments = 250;
    QJsonArray comments;
    for (int i = 0; i < kComments; ++i)
        comments.append(QJsonObject{{u"post_id"_s, postId},
                                    {u"user_id"_s, alice.client->userId()},
                                    {u"content"_s, u"c%1"_s.arg(i)},
                                    {u"type"_s, u"text"_s}});
    // The reactions below pair the row at index i with the parity of i, while the later check
    // takes the number from the content. The two agree because the stored rows come back in the
    // order they were sent.
    const QJsonArray stored = harness.adminRest("POST", u"/rest/v1/comments"_s, comments).toArray();
    QCOMPARE(stored.size(), kComments);
    QJsonArray reactions;
    for (int i = 0; i < kComments; ++i)
        reactions.append(QJsonObject{{u"comment_id"_s, stored[i].toObject().value(u"id"_s)},
                                     {u"user_id"_s, bob.client->userId()},
                                     {u"type"_s, i % 2 ? u"love"_s : u"like"_s}});
    QCOMPARE(harness.adminRest("POST", u"/rest/v1/comment_reactions"_s, reactions).toArray().size(),
             kComments);

    const QList<Comment> tree = readTree(*bob.api, postId);
    QCOMPARE(tree.size(), kComments);
    // A comment "c17" has the number 17, which is odd, so it must carry Bob's love; an even one
    // carries his like. A batch that was lost or matched to the wrong ids would show as a total of
    // 0 or the wrong kind.
    for (const Comment& c : tree) {
        const bool odd = c.content.mid(1).toInt() % 2;
        QCOMPARE(c.totalReactions(), 1);
        QCOMPARE_KIND(c.currentUserReaction, odd ? ReactionType::Love : ReactionType::Like);
    }
}

// Another user floods a post with comments: whoever opens it reads the newest window, not the
// whole set on every change, and reaches the older ones a window step at a time.
void CommentsTest::floodedPostIsReadAsItsNewestComments() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader alice = makeReader(u"flood_a"_s), eve = makeReader(u"flood_e"_s);
    QVERIFY(alice.ok() && eve.ok());
    const QString postId = adminPost(alice.client->userId());
    QVERIFY(!postId.isEmpty());
    constexpr int kComments = 620;
    // The times are set by hand, one second apart and starting an hour ago. All 620 are thus
    // distinct and in the past, which makes c619 the newest and c0 the oldest without any ties.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QJsonArray comments;
    for (int i = 0; i < kComments; ++i)
        comments.append(
            QJsonObject{{u"post_id"_s, postId},
                        {u"user_id"_s, eve.client->userId()},
                        {u"content"_s, u"c%1"_s.arg(i)},
                        {u"type"_s, u"text"_s},
                        {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)}});
    QCOMPARE(harness.adminRest("POST", u"/rest/v1/comments"_s, comments).toArray().size(),
             kComments);

    QObject context;
    CommentStream* newest = alice.api->fetchComments(postId, &context);
    QSignalSpy newestTrees(newest, &CommentStream::treeChanged);
    QVERIFY(newestTrees.wait(15000) || !newestTrees.isEmpty());
    // The first window holds 500 of the 620: from c619 down to c120. The 120 below that are what
    // hasOlder() stands for.
    QCOMPARE(newest->tree().size(), 500);
    QCOMPARE(newest->tree().first().content, u"c%1"_s.arg(kComments - 1));
    QCOMPARE(newest->tree().last().content, u"c%1"_s.arg(kComments - 500));
    QVERIFY(newest->hasOlder());

    // The next window step reaches the oldest, and says nothing more is there.
    CommentStream* wider = alice.api->fetchComments(postId, &context, 2 * CommentStream::kPage);
    QSignalSpy widerTrees(wider, &CommentStream::treeChanged);
    QVERIFY(widerTrees.wait(15000) || !widerTrees.isEmpty());
    // Two steps are wide enough for all 620, so the list now ends at c0. The wider stream reads
    // the whole window again, and the newest comments are part of it too.
    QCOMPARE(wider->tree().size(), kComments);
    QCOMPARE(wider->tree().last().content, u"c0"_s);
    QVERIFY(!wider->hasOlder());
}

// A reply that names someone: the mention row is stored with the reply and the person named
// is told, whichever screen wrote it.
void CommentsTest::mentionInAReplyIsStoredAndAnnounced() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader alice = makeReader(u"mention_a"_s), bob = makeReader(u"mention_b"_s),
           carol = makeReader(u"mention_c"_s);
    QVERIFY(alice.ok() && bob.ok() && carol.ok());
    // Bob writes through his root's comments, which store the mentions and tell the people named.
    const auto bobsRoot = halvio::AppServices::forClient(bob.client->client());
    // Replaces the API that makeReader set up, so Bob's reply below goes through the one that
    // belongs to the root.
    bob.api = bobsRoot->comments().ownedBy(nullptr);
    // The time in milliseconds makes the name differ from one run to the next, so that the mention
    // cannot match a user left over from an earlier run.
    const QString handle = u"carol"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + carol.client->userId(),
                      QJsonObject{{u"username"_s, handle}});
    const QString postId = adminPost(alice.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(root, alice.api->createComment(u"root"_s, postId, CommentType::Text));
    // The name stands in the middle of the text with a space and a "!" after it, so the reader of
    // mentions has to stop at the right place.
    HALVIO_AWAIT_OK(reply, bob.api->createReply(u"شوف هذا @"_s + handle + u" !"_s, *root.value,
                                                postId, CommentType::Text));
    QVERIFY(reply.value);

    // The mention may be stored after the reply has answered, so the test polls. It asks for
    // exactly one row for this comment and this person, which would also catch the same mention
    // being stored twice.
    QTRY_COMPARE_WITH_TIMEOUT(
        harness
            .adminRest("GET", u"/rest/v1/mentions?select=id&comment_id=eq."_s + *reply.value +
                                  u"&mentioned_user_id=eq."_s + carol.client->userId())
            .toArray()
            .size(),
        1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !harness
             .adminRest("GET", u"/rest/v1/notifications?select=id&receiver_id=eq."_s +
                                   carol.client->userId() + u"&sender_id=eq."_s +
                                   bob.client->userId())
             .toArray()
             .isEmpty(),
        15000);
}

void CommentsTest::readerNeverGetsFilteredRows() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), reader = makeReader(u"reader"_s),
           blocked = makeReader(u"blocked"_s);
    QVERIFY(author.ok() && reader.ok() && blocked.ok());
    const QString postId = adminPost(author.client->userId());
    // Five comments with different fates. The reader is to see "kept" alone. The author sees three
    // at the top level, "kept", "hidden" and "blocked", since "under hidden" is a reply and
    // "deleted" is gone for everybody.
    HALVIO_AWAIT_OK(kept, author.api->createComment(u"kept"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(hidden, author.api->createComment(u"hidden"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(under, blocked.api->createReply(u"under hidden"_s, *hidden.value, postId,
                                                    CommentType::Text));
    HALVIO_AWAIT_OK(byBlocked, blocked.api->createComment(u"blocked"_s, postId, CommentType::Text));
    HALVIO_AWAIT_OK(gone, author.api->createComment(u"deleted"_s, postId, CommentType::Text));
    harness.adminRest("PATCH", u"/rest/v1/comments?id=eq."_s + *gone.value,
                      QJsonObject{{u"is_deleted"_s, true}});
    // Stored through the reader's own client and not by the admin, and before the tree is read, so
    // the block is already in force for the first reading.
    QVERIFY(await((*reader.client)
                      ->from(u"blocks"_s)
                      .insert(QJsonObject{{u"user_id"_s, reader.client->userId()},
                                          {u"blocked_user_id"_s, blocked.client->userId()}})
                      .execute())
                .ok());
    HALVIO_AWAIT_OK(hide, reader.api->hideComment(*hidden.value));
    QVERIFY(*hide.value);

    const QList<Comment> seen = readTree(*reader.api, postId);
    // Shape writes one opening bracket per comment at whatever depth, so counting them gives the
    // size of the whole tree. The list size alone would miss an unwanted reply below "kept".
    QCOMPARE(shape(seen).count(u'('), 1);
    QCOMPARE(seen.first().content, u"kept"_s);
    // The author sees everything but the deleted row.
    QCOMPARE(readTree(*author.api, postId).size(), 3);

    HALVIO_AWAIT_OK(list, reader.api->getUserHiddenComments());
    QCOMPARE(list.value->size(), 1);
    QCOMPARE(list.value->first().commentContent, u"hidden"_s);
    HALVIO_AWAIT_OK(ids, reader.api->getHiddenCommentIds());
    QCOMPARE(*ids.value, QSet<QString>{*hidden.value});
    // Takes back the hiding while the block stays, so the two reasons can be told apart: "hidden"
    // returns to the tree, but the reply below it by the blocked user does not.
    HALVIO_AWAIT_OK(unhide, reader.api->unhideComment(*hidden.value));
    QVERIFY(*unhide.value);
    QCOMPARE(readTree(*reader.api, postId).size(), 2); // the blocked reply still stays out
}

// Another reader's reaction on a comment reaches an open tree without a reload; one by a user
// the watcher blocked never reaches them (the change feed reads each change as its subscriber).
void CommentsTest::othersReactionsReachTheOpenTree() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"react_a"_s), watcher = makeReader(u"react_w"_s),
           fan = makeReader(u"react_f"_s), blocked = makeReader(u"react_b"_s);
    QVERIFY(author.ok() && watcher.ok() && fan.ok() && blocked.ok());
    const QString postId = adminPost(author.client->userId());
    HALVIO_AWAIT_OK(made, author.api->createComment(u"للتفاعل"_s, postId, CommentType::Text));
    QVERIFY(await((*watcher.client)
                      ->from(u"blocks"_s)
                      .insert(QJsonObject{{u"user_id"_s, watcher.client->userId()},
                                          {u"blocked_user_id"_s, blocked.client->userId()}})
                      .execute())
                .ok());

    QObject context;
    CommentStream* stream = watcher.api->fetchComments(postId, &context);
    QList<QList<Comment>> trees;
    // Collects each tree as it arrives, so the test can look at the latest one and also count how
    // many there have been.
    stream->listen(&context, [&trees](const QList<Comment>& t) { trees.append(t); });
    QTRY_COMPARE_WITH_TIMEOUT(trees.size(), 1, 15000);
    QCOMPARE(trees.last().first().totalReactions(), 0);

    HALVIO_AWAIT_OK(love, fan.api->toggleCommentReaction(*made.value, ReactionType::Love));
    // The toggle's own answer goes to the fan. The watcher's tree changes later by way of the live
    // feed, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(trees.last().first().reactionCounts.value(ReactionType::Love) == 1,
                             15000);
    // A second kind from the same user replaces the first. The fan now has a like and no love,
    // which is why the total checked further down is 1 and not 2.
    HALVIO_AWAIT_OK(like, fan.api->toggleCommentReaction(*made.value, ReactionType::Like));
    QTRY_VERIFY_WITH_TIMEOUT(trees.last().first().reactionCounts.value(ReactionType::Like) == 1,
                             15000);
    // The number of trees so far. That nothing arrives can be shown just by waiting, so the next
    // lines make sure this number stands still for a second and a half after the blocked user's
    // like.
    const qsizetype seen = trees.size();
    HALVIO_AWAIT_OK(hidden, blocked.api->toggleCommentReaction(*made.value, ReactionType::Like));
    QVERIFY(halvio::test::staysTrue([&] { return trees.size() == seen; }, 1500ms));
    QCOMPARE(trees.last().first().totalReactions(), 1);

    // Taken back: the count goes with it.
    HALVIO_AWAIT_OK(undo, fan.api->toggleCommentReaction(*made.value, ReactionType::None));
    // The blocked user's like is still stored at this point. The total falls to 0 because the
    // watcher is not shown it.
    QTRY_COMPARE_WITH_TIMEOUT(trees.last().first().totalReactions(), 0, 15000);
}

void CommentsTest::secondClientsCommentArrivesOnTheStream() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader watcher = makeReader(u"watcher"_s), writer = makeReader(u"writer"_s);
    QVERIFY(watcher.ok() && writer.ok());
    const QString postId = adminPost(watcher.client->userId());
    HALVIO_AWAIT_OK(first, watcher.api->createComment(u"first"_s, postId, CommentType::Text));

    QObject context;
    CommentStream* stream = watcher.api->fetchComments(postId, &context);
    QList<QList<Comment>> trees;
    stream->listen(&context, [&trees](const QList<Comment>& t) { trees.append(t); });
    QTRY_COMPARE_WITH_TIMEOUT(trees.size(), 1, 15000);
    QCOMPARE(trees.last().size(), 1);

    HALVIO_AWAIT_OK(
        added, writer.api->createReply(u"from afar"_s, *first.value, postId, CommentType::Text));
    // The emptiness check comes first because the next part indexes the list. The reply belongs
    // below the first comment and is not a new entry at the top level.
    QTRY_VERIFY_WITH_TIMEOUT(!trees.last().isEmpty() && trees.last()[0].replies.size() == 1, 15000);
    QCOMPARE(trees.last()[0].replies[0].id, *added.value);

    // A later listener gets the last tree at once.
    int late = 0;
    stream->listen(&context, [&late](const QList<Comment>& t) { late = int(t.size()); });
    // There is no waiting between listen() and this line, so the listener must have been called
    // from within it. The value is 1 because just the top level is counted, and the new reply sits
    // below it.
    QCOMPARE(late, 1);

    HALVIO_AWAIT_OK(removed, writer.api->deleteComment(*added.value));
    QVERIFY(*removed.value);
    QTRY_VERIFY_WITH_TIMEOUT(trees.last()[0].replies.isEmpty(), 15000);
    // The post's stored counter went up for the reply and down again when it was deleted, leaving
    // the first comment alone. It is read through the admin, apart from the stream.
    const QJsonArray post =
        harness.adminRest("GET", u"/rest/v1/posts?select=comments_count&id=eq."_s + postId)
            .toArray();
    QCOMPARE(post.first().toObject().value(u"comments_count"_s).toInt(), 1);
}

void CommentsTest::refusedWritesAnswerFalse() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), other = makeReader(u"other"_s);
    QVERIFY(author.ok() && other.ok());
    const QString postId = adminPost(author.client->userId());
    HALVIO_AWAIT_OK(id, author.api->createComment(u"mine"_s, postId, CommentType::Text));

    // Someone else's comment: neither edited nor deleted; the caller keeps showing it.
    HALVIO_AWAIT_OK(edit, other.api->editComment(*id.value, u"taken"_s));
    // A refusal is an ok outcome with the value false, not an error. HALVIO_AWAIT_OK checks the
    // outcome and this line the answer, so the two must not be mixed up when adding a case.
    QVERIFY(!*edit.value);
    HALVIO_AWAIT_OK(del, other.api->deleteComment(*id.value));
    QVERIFY(!*del.value);
    // The author may edit this comment, so it is the text of blanks that causes the refusal here.
    HALVIO_AWAIT_OK(empty, author.api->editComment(*id.value, u"   "_s));
    QVERIFY(!*empty.value);
    HALVIO_AWAIT_OK(missing, author.api->deleteComment(u"00000000-0000-0000-0000-000000000001"_s));
    QVERIFY(!*missing.value);
    HALVIO_AWAIT_OK(hideMissing, other.api->hideComment(u"00000000-0000-0000-0000-000000000002"_s));
    QVERIFY(!*hideMissing.value);
    // The comment may be reported, as the "spam" report further down shows; a reason of blanks is
    // what gets refused.
    HALVIO_AWAIT_OK(reportEmpty, other.api->reportComment(*id.value, u" "_s));
    QVERIFY(!*reportEmpty.value);
    // Reads the row as the admin after all the refusals. The text is still the first one, so a
    // false answer really meant that nothing had been changed.
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/comments?id=eq."_s + *id.value)
                 .toArray()
                 .first()
                 .toObject()
                 .value(u"content"_s)
                 .toString(),
             u"mine"_s);

    // The same calls made by someone who is allowed, with proper input, now answer true. This
    // shows that the refusals above came from the rules and not from calls that fail in general.
    HALVIO_AWAIT_OK(edited, author.api->editComment(*id.value, u"new text"_s));
    QVERIFY(*edited.value);
    HALVIO_AWAIT_OK(report, other.api->reportComment(*id.value, u"spam"_s));
    QVERIFY(*report.value);
    // Exactly one report is stored: the refused one with the empty reason left no row behind.
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/comment_reports?comment_id=eq."_s + *id.value)
                 .toArray()
                 .size(),
             1);

    // An empty send is refused before anything is written.
    const auto blank = await(author.api->createComment(u"  "_s, postId, CommentType::Text));
    // Creating differs from editing here: blank text gives an error outcome, while an edit with
    // blank text answers false.
    QCOMPARE(blank.kind, decltype(blank)::Kind::OtherError);
    // Empty text is accepted when the comment has something else to show, in this case the media
    // of a sticker.
    HALVIO_AWAIT_OK(sticker, author.api->createComment(QString(), postId, CommentType::Sticker,
                                                       {.mediaUrl = u"https://s/st.png"_s}));
    HALVIO_AWAIT_OK(gone, author.api->deleteComment(*id.value));
    QVERIFY(*gone.value);
}

void CommentsTest::permissionRefusalsCarryTheirMessage_data() {
    // Either the post's own permission or its community turns the comment down. The message column
    // is the exact text the caller receives, in English for the post's permission and in Arabic
    // for the community.
    QTest::addColumn<QString>("permission");
    QTest::addColumn<bool>("community");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << u"none"_s << false << u"Comments are disabled for this post."_s;
    QTest::newRow("followers, not following")
        << u" Followers "_s << false << u"Only followers can comment on this post."_s;
    QTest::newRow("community without comments")
        << u"everyone"_s << true << u"التعليقات معطلة لهذا المجتمع"_s;
}

void CommentsTest::permissionRefusalsCarryTheirMessage() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    QFETCH(QString, permission);
    QFETCH(bool, community);
    QFETCH(QString, message);
    Reader author = makeReader(u"author"_s), other = makeReader(u"other"_s);
    QVERIFY(author.ok() && other.ok());
    QJsonObject extra;
    if (community) {
        // The community is made with its comments turned off, and its id then goes into the post.
        // In this case the post's own permission is not written at all, so the refusal comes from
        // the community.
        const QJsonArray c =
            harness
                .adminRest("POST", u"/rest/v1/communities"_s,
                           QJsonObject{{u"name"_s, u"c"_s}, {u"allow_comments"_s, false}})
                .toArray();
        QVERIFY(!c.isEmpty());
        extra.insert(u"community_id"_s, c.first().toObject().value(u"id"_s));
    } else {
        // The stored value is one of the backend's; the client still reads it leniently.
        extra.insert(u"comment_permission"_s, permission.trimmed().toLower());
    }
    const QString postId = adminPost(author.client->userId(), extra);
    QVERIFY(!postId.isEmpty());
    const auto out = await(other.api->createComment(u"hi"_s, postId, CommentType::Text));
    // Unlike a refused edit, which answers false, a refused comment is an error that carries the
    // message to show. The other user has not followed the author, which is what the followers
    // case needs.
    QCOMPARE(out.kind, decltype(out)::Kind::OtherError);
    QCOMPARE(out.otherError, message);
    // The message alone is not enough: the post must also be left without a comment.
    QVERIFY(
        harness.adminRest("GET", u"/rest/v1/comments?post_id=eq."_s + postId).toArray().isEmpty());
    // The author of a community post without comments is refused too, the others not.
    const auto own = await(author.api->createComment(u"mine"_s, postId, CommentType::Text));
    // With "none" and "followers" the author can still comment on the own post, so ok() is true. A
    // community without comments makes no such exception, and there it is false.
    QCOMPARE(own.ok(), !community);
}

void CommentsTest::hidingAndListeningAnswers() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), listener = makeReader(u"listener"_s);
    QVERIFY(author.ok() && listener.ok());
    const QString postId = adminPost(author.client->userId());
    // A voice comment needs no text, and the duration is left out on purpose for the check at the
    // end.
    HALVIO_AWAIT_OK(id, author.api->createComment(QString(), postId, CommentType::Voice,
                                                  {.voiceUrl = u"https://s/a.m4a"_s}));
    HALVIO_AWAIT_OK(once, listener.api->recordAudioListen(*id.value));
    QVERIFY(*once.value);
    HALVIO_AWAIT_OK(again, listener.api->recordAudioListen(*id.value));
    // A listener counts once: the second call answers false and adds nothing, so the stored count
    // below is 1 and not 2.
    QVERIFY(!*again.value);
    HALVIO_AWAIT_OK(hide, listener.api->hideComment(*id.value));
    QVERIFY(*hide.value);
    // Hiding works the other way round from listening: doing it again still answers true, because
    // the comment is hidden afterwards either way.
    HALVIO_AWAIT_OK(twice, listener.api->hideComment(*id.value));
    QVERIFY(*twice.value);
    const QJsonObject row = harness.adminRest("GET", u"/rest/v1/comments?id=eq."_s + *id.value)
                                .toArray()
                                .first()
                                .toObject();
    QCOMPARE(row.value(u"listen_count"_s).toInt(), 1);
    // An unknown duration has to stay unknown. A stored 0 would be a claim that the recording has
    // no length.
    QVERIFY(!row.contains(u"voice_duration"_s) || row.value(u"voice_duration"_s).isNull());
}

void CommentsTest::reactionToggleFollowsTheTable() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), fan = makeReader(u"fan"_s);
    QVERIFY(author.ok() && fan.ok());
    const QString postId = adminPost(author.client->userId());
    HALVIO_AWAIT_OK(id, author.api->createComment(u"c"_s, postId, CommentType::Text));
    const QString query = u"/rest/v1/comment_reactions?comment_id=eq."_s + *id.value;
    const auto stored = [&] {
        // An empty string stands for no stored row, which is how the steps below write a reaction
        // that was taken away.
        const QJsonArray rows = harness.adminRest("GET", query).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"type"_s).toString();
    };
    // previous state, requested kind, stored afterwards
    const struct {
        ReactionType requested;
        const char* after;
    } steps[] = {{ReactionType::None, ""},     {ReactionType::Like, "like"},
                 {ReactionType::Love, "love"}, {ReactionType::Love, ""},
                 {ReactionType::Sad, "sad"},   {ReactionType::None, ""}};
    // Each step starts from what the one before left, so the order of the table matters. None on
    // nothing does nothing, Like is stored, Love replaces it, Love again removes it, Sad is stored
    // and None removes it. Reading the table after each step checks the stored row and not the
    // client's own idea of it.
    for (const auto& s : steps) {
        HALVIO_AWAIT_OK(step, fan.api->toggleCommentReaction(*id.value, s.requested));
        QCOMPARE(stored(), QString::fromLatin1(s.after));
    }
    HALVIO_AWAIT_OK(like, fan.api->toggleCommentReaction(*id.value, ReactionType::Like));
    // Read by the author and not by the fan, so the list shows other people's reactions and names
    // who made them.
    HALVIO_AWAIT_OK(list, author.api->getCommentReactions(*id.value));
    QCOMPARE(list.value->total, 1);
    QCOMPARE_KIND(list.value->reactions.first().type, ReactionType::Like);
    QCOMPARE(list.value->reactions.first().users.first().userId, fan.client->userId());
    // Text that is no valid id gives an empty list with a total of 0, and the outcome is still ok.
    HALVIO_AWAIT_OK(none, author.api->getCommentReactions(u"not-an-id"_s));
    QCOMPARE(none.value->total, 0);
}

void CommentsTest::hiddenCommentsPageShowsAndUnhides() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), hider = makeReader(u"hider"_s);
    QVERIFY(author.ok() && hider.ok());
    // The avatar is set to null so that the card has no picture to load and shows the person icon,
    // which is looked for below.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + author.client->userId(),
                      QJsonObject{{u"name"_s, u"كاتب التعليق"_s}, {u"avatar_url"_s, QJsonValue()}});
    const QString postId = adminPost(author.client->userId());
    HALVIO_AWAIT_OK(id, author.api->createComment(u"تعليق سيُخفى"_s, postId, CommentType::Text));

    {
        // This page ends with the block, before the comment is hidden. The second page is then a
        // new one that loads the list from the start.
        halvio::HiddenCommentsPage page(*hider.api);
        page.resize(420, 560);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 15000);
        QVERIFY(page.findChild<QWidget*>(u"hiddenCommentsEmpty"_s));
        halvio::test::saveScreenshot(&page, u"hidden_comments_empty"_s);
    }
    HALVIO_AWAIT_OK(hide, hider.api->hideComment(*id.value));
    halvio::HiddenCommentsPage page(*hider.api);
    page.resize(420, 560);
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 15000);
    QCOMPARE(page.records().size(), 1);
    // The card is polled for separately, as it may be built a moment after the records are there.
    // The labels below are used without a null check and rely on this line.
    QTRY_VERIFY(page.findChild<QWidget*>(u"hiddenCommentCard"_s));
    QCOMPARE(page.findChild<QLabel*>(u"hiddenCommentText"_s)->text(), u"تعليق سيُخفى"_s);
    QCOMPARE(page.findChild<QLabel*>(u"hiddenCommentName"_s)->text(), u"كاتب التعليق"_s);
    QVERIFY(page.findChild<QLabel*>(u"hiddenCommentPersonIcon"_s));
    halvio::test::saveScreenshot(&page, u"hidden_comments_one"_s);

    auto* unhide = page.findChild<QAction*>(u"unhide"_s);
    QVERIFY(unhide);
    // Triggers the action directly, so the test does not depend on opening the menu or on where it
    // appears.
    unhide->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(page.records().isEmpty(), 15000);
    QTRY_VERIFY(page.findChild<QWidget*>(u"hiddenCommentsEmpty"_s));
    // The page emptying itself would not prove the change was saved, so this asks the backend
    // whether the row is gone.
    QVERIFY(harness.adminRest("GET", u"/rest/v1/hidden_comments?comment_id=eq."_s + *id.value)
                .toArray()
                .isEmpty());
}

// The main function it makes runs a full application object, which the widgets in these tests
// need. The moc output is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(CommentsTest)
#include "comments_test.moc"
