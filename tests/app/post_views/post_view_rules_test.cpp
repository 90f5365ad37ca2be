// The list rules of the post views: sort chips, the merge of pending comments with the live
// tree, local reaction and tree edits, the pending copy, storage names and the comment right.
#include "app/post_views/post_view_rules.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Comment;
using halvio::CommentType;
using halvio::Post;
using halvio::PostViewRules;
using halvio::ReactionType;

using RulesCounts = QMap<ReactionType, int>;

namespace {

// Builds a comment with just the fields these tests need. An empty parent makes a top-level
// comment, and t is an offset in seconds from one fixed instant, so time order depends on t alone
// and comments with the default t share one time.
Comment rulesComment(const QString& id, const QString& user, const QString& text,
                     std::optional<QString> parent = {}, qint64 t = 0) {
    Comment c;
    c.id = id;
    c.userId = user;
    c.content = text;
    c.parentId = parent;
    // Seconds become milliseconds here: t = 3 gives 1'700'000'003'000.
    c.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + t * 1000);
    return c;
}

// Reads one level only. A test that cares about replies calls it again on the replies of the
// comment in question.
QStringList rulesIds(const QList<Comment>& list) {
    QStringList out;
    for (const Comment& c : list)
        out << c.id;
    return out;
}

// "a" (t1, 4 likes), "b" (t3, 2 likes, 3 replies one of them two levels down), "c" (t2).
QList<Comment> rulesSortFixture() {
    // List order (a, b, c), time order (a, c, b), its reverse (b, c, a) and engagement order (b,
    // a, c) all differ, so a chip that fell back to another chip's order would fail its row.
    Comment a = rulesComment(u"a"_s, u"u1"_s, u"a"_s, {}, 1);
    a.reactionCounts = {{ReactionType::Like, 4}};
    Comment b = rulesComment(u"b"_s, u"u2"_s, u"b"_s, {}, 3);
    b.reactionCounts = {{ReactionType::Like, 2}, {ReactionType::Love, 9}};
    Comment b1 = rulesComment(u"b1"_s, u"u3"_s, u"b1"_s, u"b"_s, 4);
    Comment b11 = rulesComment(u"b11"_s, u"u1"_s, u"b11"_s, u"b1"_s, 5);
    // The nested reply decides the engagement row. With direct replies alone b would score 2 + 2 =
    // 4 and tie with the 4 likes of a; counting b11 as well makes it 5.
    b1.replies = {b11};
    b.replies = {b1, rulesComment(u"b2"_s, u"u1"_s, u"b2"_s, u"b"_s, 6)};
    Comment c = rulesComment(u"c"_s, u"u3"_s, u"c"_s, {}, 2);
    return {a, b, c};
}

} // namespace

// QtTest runs the private slots as tests, and a slot named like another with _data added fills
// that test's table, one run per row. The class sits in a .cpp file, so the .moc include at the
// end has to stay after it.
class PostViewRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sortChips_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("newest") << PostViewRules::newest() << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("oldest") << PostViewRules::oldest() << QStringList{u"a"_s, u"c"_s, u"b"_s};
        // 2 likes + 3 replies (one nested) beat 4 likes; other kinds do not count.
        QTest::newRow("most engaged")
            << PostViewRules::mostEngaged() << QStringList{u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("all: stream order")
            << PostViewRules::allComments() << QStringList{u"a"_s, u"b"_s, u"c"_s};
    }
    void sortChips() {
        QFETCH(QString, label);
        QFETCH(QStringList, order);
        const QList<Comment> input = rulesSortFixture();
        const QList<Comment> sorted = PostViewRules::filterComments(input, label);
        // A failed QCOMPARE leaves the test function, so past this point "b" is known to be in the
        // list and the search below can't end at end().
        QCOMPARE(rulesIds(sorted), order);
        // Replies keep their order and the input is left as it was.
        const auto b = std::find_if(sorted.begin(), sorted.end(),
                                    [](const Comment& c) { return c.id == u"b"_s; });
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(rulesIds(b->replies), (QStringList{u"b1"_s, u"b2"_s}));
        QCOMPARE(rulesIds(input), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    }

    // "fresh" is the tree as the stream brings it, "held" the tree on screen with its pending
    // comments. The last two columns are the ids expected at the top level and under s1 after the
    // merge.
    void mergeWithLiveTree_data() {
        QTest::addColumn<QList<Comment>>("fresh");
        QTest::addColumn<QList<Comment>>("held");
        QTest::addColumn<QStringList>("topLevel");
        QTest::addColumn<QStringList>("repliesOfS1");

        // s1 has the same author and text as p1 and p2 below but another id, so the pair can only
        // be recognised by content. s2 differs in both author and text.
        const Comment s1 = rulesComment(u"s1"_s, u"me"_s, u"أهلا"_s);
        const Comment s2 = rulesComment(u"s2"_s, u"other"_s, u"مرحبا"_s);
        const Comment p1 = rulesComment(u"temp_1"_s, u"me"_s, u"أهلا"_s);
        const Comment p2 = rulesComment(u"temp_2"_s, u"me"_s, u"أهلا"_s);
        const Comment p3 = rulesComment(u"temp_3"_s, u"me"_s, u"جديد"_s);
        const Comment p4 = rulesComment(u"temp_4"_s, u"me"_s, u"آخر"_s);
        const Comment reply = rulesComment(u"temp_5"_s, u"me"_s, u"رد"_s, u"s1"_s);
        // No row has a comment with the id "gone", so this reply has nowhere to hang.
        const Comment orphan = rulesComment(u"temp_6"_s, u"me"_s, u"رد"_s, u"gone"_s);
        // The stored copy of the reply: same text, author and parent, another id.
        Comment storedReply = rulesComment(u"s3"_s, u"me"_s, u"رد"_s, u"s1"_s);
        // A separate copy, so that the rows using s1 itself still get it without replies.
        Comment s1WithReply = s1;
        s1WithReply.replies = {storedReply};

        QTest::newRow("stored copy replaces the pending one")
            << QList<Comment>{s1, s2} << QList<Comment>{p1, s2} << QStringList{u"s1"_s, u"s2"_s}
            << QStringList{};
        // Stored and pending copies are not paired off one to one: a single match is enough to
        // drop p1 and p2 together.
        QTest::newRow("one stored copy takes both identical pending ones")
            << QList<Comment>{s1} << QList<Comment>{p1, p2} << QStringList{u"s1"_s}
            << QStringList{};
        QTest::newRow("identical pending ones both wait for their stored copy")
            << QList<Comment>{s2} << QList<Comment>{p1, p2}
            << QStringList{u"temp_2"_s, u"temp_1"_s, u"s2"_s} << QStringList{};
        // With p3 collected before p4 the result starts temp_4, temp_3. s2 stands in both lists
        // and still comes out once.
        QTest::newRow("pending ones go first, the last collected on top")
            << QList<Comment>{s2} << QList<Comment>{p3, p4, s2}
            << QStringList{u"temp_4"_s, u"temp_3"_s, u"s2"_s} << QStringList{};
        // copyWith swaps only the replies, so the held s1 carries the pending reply while the
        // fresh s1 has none. The merge must bring the reply over from one to the other.
        QTest::newRow("pending reply waits under its parent")
            << QList<Comment>{s1}
            << QList<Comment>{s1WithReply.copyWith({.replies = QList<Comment>{reply}})}
            << QStringList{u"s1"_s} << QStringList{u"temp_5"_s};
        QTest::newRow("pending reply is replaced by its stored reply")
            << QList<Comment>{s1WithReply}
            << QList<Comment>{s1WithReply.copyWith({.replies = QList<Comment>{reply}})}
            << QStringList{u"s1"_s} << QStringList{u"s3"_s};
        // Losing the parent must not lose the text the user wrote, so the reply moves up to the
        // top level.
        QTest::newRow("pending reply without its parent shows on top")
            << QList<Comment>{s1} << QList<Comment>{orphan} << QStringList{u"temp_6"_s, u"s1"_s}
            << QStringList{};
    }
    void mergeWithLiveTree() {
        QFETCH(QList<Comment>, fresh);
        QFETCH(QList<Comment>, held);
        QFETCH(QStringList, topLevel);
        QFETCH(QStringList, repliesOfS1);
        const QList<Comment> merged = PostViewRules::mergePendingWithStreamData(fresh, held);
        QCOMPARE(rulesIds(merged), topLevel);
        // Replies are compared only where s1 is in the result; rows without it leave their last
        // column unused.
        for (const Comment& c : merged)
            if (c.id == u"s1"_s)
                QCOMPARE(rulesIds(c.replies), repliesOfS1);
    }

    // A user holds at most one reaction, so each row gives the one held before, the counts before,
    // the one chosen and the counts after. None stands for no reaction on either side.
    void reactionLocally_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<RulesCounts>("counts");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<RulesCounts>("expected");
        using Counts = RulesCounts;
        const int none = int(ReactionType::None);
        const int like = int(ReactionType::Like);
        const int love = int(ReactionType::Love);
        QTest::newRow("first like") << none << Counts{} << like << Counts{{ReactionType::Like, 1}};
        QTest::newRow("moving from like to love")
            << like << Counts{{ReactionType::Like, 3}} << love
            << Counts{{ReactionType::Like, 2}, {ReactionType::Love, 1}};
        // A kind left at 0 would fail here, because a map with a zero entry is not equal to an
        // empty map.
        QTest::newRow("taking back the last like removes the kind")
            << like << Counts{{ReactionType::Like, 1}} << none << Counts{};
        // Choosing the held kind is not a toggle. Taking a reaction back is asked for with None,
        // as in the rows above and below.
        QTest::newRow("the same kind again leaves the counts")
            << love << Counts{{ReactionType::Love, 2}} << love << Counts{{ReactionType::Love, 2}};
        // One less than 5'000'000 would be 4'999'999; the expected 999'999 shows the cap applied
        // to the result.
        QTest::newRow("a count above the cap comes down to it")
            << like << Counts{{ReactionType::Like, 5'000'000}} << none
            << Counts{{ReactionType::Like, 999'999}};
    }
    void reactionLocally() {
        QFETCH(int, current);
        // The alias is needed: the comma in QMap<ReactionType, int> would split the macro's
        // arguments.
        QFETCH(RulesCounts, counts);
        QFETCH(int, chosen);
        QFETCH(RulesCounts, expected);
        // On a reply two levels down, so the walk has to descend.
        Comment deep = rulesComment(u"deep"_s, u"u"_s, u"x"_s, u"mid"_s);
        deep.currentUserReaction = ReactionType(current);
        deep.reactionCounts = counts;
        Comment mid = rulesComment(u"mid"_s, u"u"_s, u"x"_s, u"top"_s);
        mid.replies = {deep};
        Comment top = rulesComment(u"top"_s, u"u"_s, u"x"_s);
        top.replies = {mid};
        // "other" stands first, so the walk also has to pass a comment without a match before it
        // reaches the target at tree[1].replies[0].replies[0].
        QList<Comment> tree{rulesComment(u"other"_s, u"u"_s, u"y"_s), top};
        // QList shares its data until one side writes, so an edit that wrote past that sharing
        // would show up in this copy.
        const QList<Comment> before = tree;
        QVERIFY(PostViewRules::applyReactionLocally(tree, u"deep"_s, ReactionType(chosen)));
        const Comment& changed = tree[1].replies[0].replies[0];
        QCOMPARE(changed.reactionCounts, expected);
        QCOMPARE(int(changed.currentUserReaction), chosen);
        // The copy taken before is its own value.
        QCOMPARE(before[1].replies[0].replies[0].reactionCounts, counts);
    }

    // The id "dup" is in the tree twice: nested under mid, and at the top level after top. A plain
    // depth-first walk would meet the nested one first, which is how the test tells the search
    // orders apart.
    void treeEdits() {
        Comment top = rulesComment(u"top"_s, u"u"_s, u"x"_s);
        Comment mid = rulesComment(u"mid"_s, u"u"_s, u"x"_s, u"top"_s);
        mid.replies = {rulesComment(u"dup"_s, u"u"_s, u"x"_s, u"mid"_s)};
        top.replies = {mid, rulesComment(u"last"_s, u"u"_s, u"x"_s, u"top"_s)};
        QList<Comment> tree{top, rulesComment(u"dup"_s, u"u"_s, u"x"_s)};

        // A reply to a reply goes at the end of that reply's replies.
        QList<Comment> withReply = tree;
        QVERIFY(PostViewRules::insertReplyLocally(
            withReply, u"mid"_s, rulesComment(u"new"_s, u"u"_s, u"n"_s, u"mid"_s)));
        QCOMPARE(rulesIds(withReply[0].replies[0].replies), (QStringList{u"dup"_s, u"new"_s}));
        // An unknown parent is reported with false, so the caller can tell that nothing was
        // inserted.
        QVERIFY(!PostViewRules::insertReplyLocally(withReply, u"nowhere"_s, top));

        // The first match, the top level before the replies.
        QList<Comment> once = tree;
        QVERIFY(PostViewRules::removeCommentByIdRecursive(once, u"dup"_s));
        QCOMPARE(rulesIds(once), QStringList{u"top"_s});
        QCOMPARE(rulesIds(once[0].replies[0].replies), QStringList{u"dup"_s});

        QList<Comment> everywhere = tree;
        PostViewRules::removeCommentEverywhere(everywhere, u"dup"_s);
        QCOMPARE(rulesIds(everywhere), QStringList{u"top"_s});
        QVERIFY(everywhere[0].replies[0].replies.isEmpty());
        // A count already at zero stays there instead of going to -1.
        QCOMPARE(PostViewRules::decreased(0), 0);
    }

    // Without a name in the metadata the input's nameWhenAbsent is used. The reply's depth of 3 is
    // its parent's depth of 2 plus one.
    void pendingCopy_data() {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QJsonObject>("metadata");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("depth");
        QTest::newRow("top level, no name") << false << QJsonObject{} << u"You"_s << 0;
        QTest::newRow("reply to a reply")
            << true << QJsonObject{{u"name"_s, u"سارة"_s}, {u"avatar_url"_s, u"https://a/b.png"_s}}
            << u"سارة"_s << 3;
    }
    void pendingCopy() {
        QFETCH(bool, reply);
        QFETCH(QJsonObject, metadata);
        QFETCH(QString, name);
        QFETCH(int, depth);
        // The parent is itself a reply, to "pp". The copy must point at "p", the comment being
        // answered, and not at the head of the thread.
        Comment parent = rulesComment(u"p"_s, u"other"_s, u"x"_s, u"pp"_s);
        parent.userName = u"خالد"_s;
        parent.depth = 2;
        PostViewRules::PendingInput input;
        input.postId = u"post"_s;
        input.userId = u"me"_s;
        input.userMetadata = metadata;
        input.text = u"نص"_s;
        if (reply)
            input.replyingTo = parent;
        // The time is passed in, which makes the id predictable: 1234 gives "temp_1234".
        input.nowMs = 1234;
        input.nameWhenAbsent = u"You"_s;
        const Comment c = PostViewRules::pendingComment(input);
        QCOMPARE(c.id, u"temp_1234"_s);
        QVERIFY(PostViewRules::isPendingId(c.id));
        QCOMPARE(c.userName, name);
        // Without avatar_url the lookup yields an empty string, so the first row expects an empty
        // avatar.
        QCOMPARE(c.userAvatar, metadata.value(u"avatar_url"_s).toString());
        QCOMPARE(c.depth, depth);
        QCOMPARE(c.parentId, reply ? std::optional(u"p"_s) : std::nullopt);
        QCOMPARE(c.replyToUserName, reply ? std::optional(u"خالد"_s) : std::nullopt);
        QCOMPARE(int(c.type), int(CommentType::Text));
        QVERIFY(c.replies.isEmpty() && c.reactionCounts.isEmpty());
    }

    void attachmentNames_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("type");
        // The extension keeps its case for the storage name, while the type is found regardless of
        // case: "PNG" is still an image.
        QTest::newRow("image in capitals keeps them")
            << u"Photo.PNG"_s << u"PNG"_s << int(CommentType::Image);
        QTest::newRow("video") << u"clip.mov"_s << u"mov"_s << int(CommentType::Video);
        QTest::newRow("no dot") << u"README"_s << u"bin"_s << int(CommentType::File);
        QTest::newRow("last dot only") << u"notes.tar.gz"_s << u"gz"_s << int(CommentType::File);
    }
    void attachmentNames() {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        QFETCH(int, type);
        const QString ext = PostViewRules::extensionOf(fileName);
        QCOMPARE(ext, extension);
        QCOMPARE(int(PostViewRules::typeForExtension(ext)), type);
        QCOMPARE(PostViewRules::attachmentPath(u"p1"_s, 42, ext), u"comments/p1/42."_s + extension);
        QCOMPARE(PostViewRules::voicePath(u"p1"_s, 42), u"comments/voice/p1/42.m4a"_s);
        QCOMPARE(PostViewRules::elapsedText(0), u"00:00"_s);
        // 75 seconds are one minute and 15 seconds, both padded to two digits.
        QCOMPARE(PostViewRules::elapsedText(75), u"01:15"_s);
    }

    // The rows also fix which rule wins: signed out refuses even "everyone", while being the
    // author or a community post allows even "none".
    void commentRight_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("community");
        QTest::addColumn<int>("expected"); // 0 no, 1 yes, 2 ask about following
        QTest::newRow("signed out") << QString() << u"everyone"_s << false << 0;
        QTest::newRow("own post, comments off") << u"author"_s << u"none"_s << false << 1;
        QTest::newRow("community post") << u"r"_s << u"none"_s << true << 1;
        QTest::newRow("none") << u"r"_s << u"none"_s << false << 0;
        // Blanks around the value and its case are ignored, and "disabled" refuses just as "none"
        // does.
        QTest::newRow("disabled in capitals") << u"r"_s << u" DISABLED "_s << false << 0;
        QTest::newRow("followers with spaces") << u"r"_s << u" Followers "_s << false << 2;
        QTest::newRow("everyone") << u"r"_s << u"everyone"_s << false << 1;
    }
    void commentRight() {
        QFETCH(QString, reader);
        QFETCH(QString, permission);
        QFETCH(bool, community);
        QFETCH(int, expected);
        Post post;
        post.userId = u"author"_s;
        post.commentPermission = permission;
        post.isCommunityPost = community;
        const std::optional<bool> right = PostViewRules::commentRight(post, reader);
        // An empty optional means the answer depends on following, so it maps to 2 beside 0 and 1.
        QCOMPARE(right.has_value() ? int(*right) : 2, expected);
    }

    void imageForMenu_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list first") << int(halvio::PostType::Image)
                                    << QStringList{u"https://h/a.jpg"_s, u"https://h/b.jpg"_s}
                                    << QString() << u"https://h/a.jpg"_s;
        QTest::newRow("single address") << int(halvio::PostType::Image) << QStringList{}
                                        << u"https://h/c.png"_s << u"https://h/c.png"_s;
        QTest::newRow("video post")
            << int(halvio::PostType::Video) << QStringList{} << u"https://h/v.mp4"_s << QString();
        // The post type alone does not settle it: the .webm ending is enough to leave a text post
        // without an image.
        QTest::newRow("video address in a text post")
            << int(halvio::PostType::Text) << QStringList{} << u"https://h/v.webm"_s << QString();
        QTest::newRow("nothing") << int(halvio::PostType::Text) << QStringList{} << QString()
                                 << QString();
    }
    void imageForMenu() {
        QFETCH(int, type);
        QFETCH(QStringList, urls);
        QFETCH(QString, single);
        QFETCH(QString, expected);
        Post post;
        post.type = halvio::PostType(type);
        // Both fields are set only when the row has a value, so the other rows test a Post as it
        // is constructed.
        if (!urls.isEmpty())
            post.mediaUrls = urls;
        if (!single.isEmpty())
            post.mediaUrl = single;
        QCOMPARE(PostViewRules::firstImageUrl(post).value_or(QString()), expected);
    }
};

HALVIO_REGISTER_TEST(PostViewRulesTest)

#include "post_view_rules_test.moc"
