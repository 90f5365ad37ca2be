// The card's decisions without widgets: the optimistic reaction arithmetic, the picker's
// placement, attachment sizes, icons and program files, which links may open, and the forms.
#include "app/post_card/post_card_rules.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::PostCardRules;
using halvio::ReactionType;
using Counts = QMap<ReactionType, int>;

namespace {

// Builds just the fields the reaction tests look at. The counts arrive by value and are moved into
// the post, so the map a data row holds stays as it was for the comparison afterwards.
Post rulesPost(ReactionType mine, Counts counts, int likes) {
    Post post;
    post.id = u"p1"_s;
    post.userId = u"author"_s;
    post.currentUserReaction = mine;
    post.reactionCounts = std::move(counts);
    post.likesCount = likes;
    return post;
}

} // namespace

// Data-driven checks of pure functions: no widget, client or event loop is involved, so a failure
// here points at a rule itself and not at timing. A test with a _data twin runs once for each row
// the twin adds.
class PostCardRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kinds travel as int and are turned back with ReactionType(...) in the test. The first
    // four columns are the state before and the kind picked, the last three the state expected
    // afterwards. likesCount is a number of its own, not the sum of the map, so it is given and
    // checked separately.
    void reactionArithmetic_data() {
        QTest::addColumn<int>("mine");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<int>("likes");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("mineAfter");
        QTest::addColumn<Counts>("countsAfter");
        QTest::addColumn<int>("likesAfter");
        using R = ReactionType;
        auto i = [](R r) { return int(r); };
        // No kind before, Like picked: the Like entry appears with 1 and likes goes from 0 to 1.
        QTest::newRow("first like")
            << i(R::None) << Counts{} << 0 << i(R::Like) << i(R::Like) << Counts{{R::Like, 1}} << 1;
        // Picking the kind one already has takes it back. The count falls from 1 to 0 and the
        // entry must leave the map, as {Like: 0} would not equal the empty map expected here.
        QTest::newRow("like taken back, entry goes")
            << i(R::Like) << Counts{{R::Like, 1}} << 1 << i(R::Like) << i(R::None) << Counts{} << 0;
        // Like falls from 4 to 3 and stays in the map, the Sad entry is untouched, and likes
        // follows from 4 to 3.
        QTest::newRow("like taken back, others stay")
            << i(R::Like) << Counts{{R::Like, 4}, {R::Sad, 1}} << 4 << i(R::Like) << i(R::None)
            << Counts{{R::Like, 3}, {R::Sad, 1}} << 3;
        // A change between two kinds moves one count over: Love 2 becomes 1 and Like appears with
        // 1. The number of likes stays 2, since the reader was counted in it before and still is.
        QTest::newRow("love to like keeps likes")
            << i(R::Love) << Counts{{R::Love, 2}} << 2 << i(R::Like) << i(R::Like)
            << Counts{{R::Love, 1}, {R::Like, 1}} << 2;
        // Going from Like to Dislike removes the emptied Like entry, adds Dislike with 1 and
        // lowers likes from 1 to 0.
        QTest::newRow("like to dislike lowers likes")
            << i(R::Like) << Counts{{R::Like, 1}} << 1 << i(R::Dislike) << i(R::Dislike)
            << Counts{{R::Dislike, 1}} << 0;
        // The reader's earlier Wow is not in the map, as happens when counts and own kind come
        // from different moments. Taking it off must not leave a Wow entry of -1: the result holds
        // Funny with 1 and nothing else.
        QTest::newRow("map lacks the earlier kind") << i(R::Wow) << Counts{} << 0 << i(R::Funny)
                                                    << i(R::Funny) << Counts{{R::Funny, 1}} << 1;
        // Angry falls from 2 to 1 while likes stays at 5, because taking back a kind that never
        // raised the likes must not lower them.
        QTest::newRow("negative kind taken back leaves likes")
            << i(R::Angry) << Counts{{R::Angry, 2}} << 5 << i(R::Angry) << i(R::None)
            << Counts{{R::Angry, 1}} << 5;
    }
    void reactionArithmetic() {
        QFETCH(int, mine);
        QFETCH(Counts, counts);
        QFETCH(int, likes);
        QFETCH(int, chosen);
        QFETCH(int, mineAfter);
        QFETCH(Counts, countsAfter);
        QFETCH(int, likesAfter);
        // The input is const and the result is a new post, which lets a caller keep the old one
        // and put it back when a save fails.
        const Post before = rulesPost(ReactionType(mine), counts, likes);
        const Post after = PostCardRules::applyReaction(before, ReactionType(chosen));
        QCOMPARE(int(after.currentUserReaction), mineAfter);
        // Whole maps are compared, so a leftover entry with a count of zero or below fails the row
        // even when the expected kinds are right.
        QVERIFY(after.reactionCounts == countsAfter);
        QCOMPARE(after.likesCount, likesAfter);
        // The list's copy is never touched.
        QCOMPARE(int(before.currentUserReaction), mine);
    }

    // Counts the positive kinds over the full list of kinds, so a new kind that is treated as
    // positive changes the 6 and has to be decided on here. The labels for None and Like differ in
    // their first letter only, hamza above against hamza below, and are easily mistaken for one
    // another when edited.
    void positiveKindsAndLabels() {
        int positive = 0;
        for (ReactionType kind : halvio::allReactionTypes())
            positive += PostCardRules::isPositive(kind) ? 1 : 0;
        QCOMPARE(positive, 6);
        QVERIFY(PostCardRules::isPositive(ReactionType::Insightful));
        QVERIFY(!PostCardRules::isPositive(ReactionType::Dislike));
        QCOMPARE(PostCardRules::reactionLabel(ReactionType::None), u"أعجبني"_s);
        QCOMPARE(PostCardRules::reactionLabel(ReactionType::Like), u"إعجبني"_s);
        QCOMPARE(PostCardRules::reactionLabel(ReactionType::Godhave), u"اللَّه يرحمه"_s);
    }

    // The strip offers a fixed selection, not the whole enum: four kinds are left out on purpose
    // of the list, and None is not a choice. The second and last places are pinned as well, so
    // reordering the list fails here.
    void pickerOffersTwentyFiveKinds() {
        const auto& kinds = PostCardRules::pickerReactions();
        QCOMPARE(kinds.size(), 25);
        for (ReactionType left :
             {ReactionType::Celebrate, ReactionType::Insightful, ReactionType::Boring,
              ReactionType::Wonderful, ReactionType::None})
            QVERIFY(!kinds.contains(left));
        QCOMPARE(int(kinds.at(1)), int(ReactionType::Dislike));
        QCOMPARE(int(kinds.last()), int(ReactionType::Godhave));
    }

    // The rows agree with these sums: width is the screen less 8 on both sides, at most 376; left
    // is the press less the width, at least 8; top is the press less 140, at least 20 below the
    // inset. A strip narrower than 160 is not shown.
    void pickerPlacement_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("inset");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        // 20 - 376 is far below zero, so left stops at 8; top is 500 - 140 = 360.
        QTest::newRow("near the left edge")
            << QPoint(20, 500) << 1000 << 0 << true << 8 << 360 << 376;
        // 900 - 376 = 524: the strip's right end lies at the pressed point.
        QTest::newRow("ends at the finger")
            << QPoint(900, 500) << 1000 << 0 << true << 524 << 360 << 376;
        // 300 - 16 = 284 is less than 376 and becomes the width; 250 - 284 is negative, so left is
        // 8.
        QTest::newRow("narrow screen") << QPoint(250, 500) << 300 << 0 << true << 8 << 360 << 284;
        // 175 - 16 = 159, one short of the smallest width, gives no placement. The next row, one
        // pixel wider, reaches exactly 160 and is shown, which fixes the limit on both sides.
        QTest::newRow("too narrow") << QPoint(100, 500) << 175 << 0 << false << 0 << 0 << 0;
        QTest::newRow("smallest width") << QPoint(100, 500) << 176 << 0 << true << 8 << 360 << 160;
        // 100 - 140 would put the strip above the screen, so top stops at 20; left is 600 - 376 =
        // 224.
        QTest::newRow("near the top") << QPoint(600, 100) << 1000 << 0 << true << 224 << 20 << 376;
        // The same press with an inset of 30 moves the upper limit from 20 to 50.
        QTest::newRow("below a top inset")
            << QPoint(600, 100) << 1000 << 30 << true << 224 << 50 << 376;
    }
    void pickerPlacement() {
        QFETCH(QPoint, press);
        QFETCH(int, screen);
        QFETCH(int, inset);
        QFETCH(bool, shown);
        const auto placement = PostCardRules::pickerPlacement(press, screen, inset);
        QCOMPARE(placement.has_value(), shown);
        // Without a placement there is nothing to dereference. The zeros in the left, top and
        // width columns of such a row only fill the columns and are not compared.
        if (!shown)
            return;
        QTEST(placement->left, "left");
        QTEST(placement->top, "top");
        QTEST(placement->width, "width");
    }

    // Like and Love tie at 3, Wow and Sad at 1. QMap iterates by key, so ties are settled by the
    // order of the enum, not by the order written here. Three kinds at most come back, which
    // leaves Sad out although it has as many as Wow.
    void topReactionsKeepMapOrderOnTies() {
        const Counts counts{{ReactionType::Like, 3},
                            {ReactionType::Love, 3},
                            {ReactionType::Wow, 1},
                            {ReactionType::Sad, 1},
                            {ReactionType::Angry, 0}};
        const auto top = PostCardRules::topReactions(counts);
        QCOMPARE(top.size(), 3);
        QCOMPARE(int(top.at(0).first), int(ReactionType::Like));
        QCOMPARE(int(top.at(1).first), int(ReactionType::Love));
        QCOMPARE(int(top.at(2).first), int(ReactionType::Wow));
        // 3 + 3 + 1 + 1 + 0 = 8: the total runs over the whole map, not over the three kinds on
        // top.
        QCOMPARE(PostCardRules::totalReactions(counts), 8);
    }

    // Steps are of 1024: 1536 / 1024 = 1.5 and shows a decimal, 10240 / 1024 = 10 shows none. An
    // absent size gives an empty text, which differs from a known size of zero; a negative size
    // reads as zero.
    void formatBytes_data() {
        QTest::addColumn<std::optional<qint64>>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<qint64>() << QString();
        QTest::newRow("zero") << std::optional<qint64>(0) << u"0 B"_s;
        QTest::newRow("negative") << std::optional<qint64>(-5) << u"0 B"_s;
        QTest::newRow("bytes") << std::optional<qint64>(1023) << u"1023 B"_s;
        QTest::newRow("one and a half KB") << std::optional<qint64>(1536) << u"1.5 KB"_s;
        QTest::newRow("ten KB, no decimal") << std::optional<qint64>(10240) << u"10 KB"_s;
        QTest::newRow("one MB") << std::optional<qint64>(1048576) << u"1.0 MB"_s;
        // TB is the largest unit, so the number grows instead of the unit changing. 2048 times
        // 1024 to the fourth is 2^51, which fits qint64; the LL suffix makes the product 64-bit
        // from the first factor on.
        QTest::newRow("huge stays in TB")
            << std::optional<qint64>(2048LL * 1024 * 1024 * 1024 * 1024) << u"2048 TB"_s;
    }
    void formatBytes() {
        QFETCH(std::optional<qint64>, size);
        QTEST(PostCardRules::formatBytes(size), "text");
    }

    // The icon and the program flag are judged separately by the same name. What counts is the
    // ending after the last dot, whatever its case: "invoice.pdf.exe" is a program and gets no PDF
    // icon, while a file called just "exe" has no ending and is not one.
    void attachmentKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("program");
        QTest::newRow("pdf any case") << u"report.PDF"_s << u"picture_as_pdf"_s << false;
        QTest::newRow("double extension") << u"archive.tar.gz"_s << u"archive"_s << false;
        QTest::newRow("no dot") << u"README"_s << u"insert_drive_file"_s << false;
        QTest::newRow("windows program") << u"setup.exe"_s << u"insert_drive_file"_s << true;
        QTest::newRow("script in capitals") << u"RUN.BAT"_s << u"insert_drive_file"_s << true;
        QTest::newRow("disguised") << u"invoice.pdf.exe"_s << u"insert_drive_file"_s << true;
        QTest::newRow("shell script") << u"install.sh"_s << u"insert_drive_file"_s << true;
        QTest::newRow("java archive") << u"tool.jar"_s << u"insert_drive_file"_s << true;
        QTest::newRow("a file named exe") << u"exe"_s << u"insert_drive_file"_s << false;
        QTest::newRow("picture") << u"photo.webp"_s << u"image"_s << false;
    }
    void attachmentKinds() {
        QFETCH(QString, name);
        QTEST(PostCardRules::fileIconForExtension(name), "icon");
        QTEST(PostCardRules::isExecutableAttachment(name), "program");
    }

    // An empty second column means the address must be refused; otherwise it is the exact text the
    // resulting URL must have. The app's own scheme is among the refused ones, so a post cannot
    // carry a link that acts inside the app.
    void externalLinks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("https") << u"https://example.org/a?b=1"_s << u"https://example.org/a?b=1"_s;
        QTest::newRow("http") << u"http://example.org"_s << u"http://example.org"_s;
        QTest::newRow("mailto") << u"mailto:someone@example.org"_s
                                << u"mailto:someone@example.org"_s;
        QTest::newRow("no scheme gets https")
            << u"example.org/page"_s << u"https://example.org/page"_s;
        // A plain URL parser takes the part before the colon for a scheme, since dots are allowed
        // in scheme names. The rule has to recognise a host with a port here and put https in
        // front.
        QTest::newRow("host with port")
            << u"example.org:8080/x"_s << u"https://example.org:8080/x"_s;
        QTest::newRow("blanks around") << u"  https://example.org  "_s << u"https://example.org"_s;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("app scheme") << u"halvio://auth-callback?code=x"_s << QString();
        QTest::newRow("data") << u"data:text/html,<script>x</script>"_s << QString();
        // The scheme alone is not enough: an http address with an empty host is refused too.
        QTest::newRow("http without host") << u"http:///nothing"_s << QString();
        QTest::newRow("empty") << u"   "_s << QString();
    }
    void externalLinks() {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const auto url = PostCardRules::safeExternalUrl(address);
        // Whether there is a URL is compared first; its text only matters when one was given.
        QCOMPARE(url.has_value(), !opened.isEmpty());
        if (url)
            QCOMPARE(url->toString(), opened);
    }

    // The host is added in brackets when the label says something else, stands alone when there is
    // no label, and is not repeated when the label already is the host.
    void labelsShowTheRealHost() {
        const QUrl url(u"https://evil.example/login"_s);
        QCOMPARE(PostCardRules::linkTextWithHost(u"bank.example"_s, url),
                 u"bank.example (evil.example)"_s);
        QCOMPARE(PostCardRules::linkTextWithHost(QString(), url), u"evil.example"_s);
        QCOMPARE(PostCardRules::linkTextWithHost(u"evil.example"_s, url), u"evil.example"_s);
    }

    // White, short or long and with blanks around it, counts as no colour, and so does a value
    // without its hash. Such posts are drawn as plain text.
    void coloredText_data() {
        QTest::addColumn<std::optional<QString>>("color");
        QTest::addColumn<bool>("colored");
        QTest::newRow("short white") << std::optional<QString>(u"#fff"_s) << false;
        QTest::newRow("white with blanks") << std::optional<QString>(u" #FFFFFF "_s) << false;
        QTest::newRow("orange") << std::optional<QString>(u"#FF5722"_s) << true;
        QTest::newRow("no hash") << std::optional<QString>(u"FF5722"_s) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }
    void coloredText() {
        QFETCH(std::optional<QString>, color);
        Post post;
        post.bgColor = color;
        QTEST(PostCardRules::hasColoredText(post), "colored");
    }

    // A block hides a post through either person: the one who shared it or the writer of the
    // original inside it. An empty set and an unrelated id hide nothing.
    void hiddenByBlock() {
        Post post;
        post.userId = u"sharer"_s;
        auto original = std::make_shared<Post>();
        original->userId = u"writer"_s;
        post.originalPost = original;
        QVERIFY(!PostCardRules::computeHiddenByBlock(post, {}));
        QVERIFY(PostCardRules::computeHiddenByBlock(post, {u"sharer"_s}));
        QVERIFY(PostCardRules::computeHiddenByBlock(post, {u"writer"_s}));
        QVERIFY(!PostCardRules::computeHiddenByBlock(post, {u"someone"_s}));
    }

    // The source decides before the anonymous flag does: an anonymous post in a community still
    // gets the publisher header. The communityAuthor switch matters for community posts only, as
    // the space row with it set shows, and a source the rules do not know falls to the publisher
    // header.
    void headerVariants_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("communityAuthor");
        QTest::addColumn<int>("variant");
        using V = PostCardRules::HeaderVariant;
        QTest::newRow("no source, anonymous") << QString() << true << false << int(V::Anonymous);
        QTest::newRow("user post") << u"user_post"_s << false << false << int(V::Author);
        QTest::newRow("community, author first")
            << u"community_post"_s << false << true << int(V::CommunityAuthorFirst);
        QTest::newRow("community") << u"community_post"_s << false << false << int(V::Publisher);
        QTest::newRow("anonymous in a community")
            << u"community_post"_s << true << false << int(V::Publisher);
        QTest::newRow("space") << u"space_post"_s << false << true << int(V::Publisher);
        QTest::newRow("unknown source") << u"page_post"_s << false << false << int(V::Publisher);
    }
    void headerVariants() {
        QFETCH(QString, source);
        QFETCH(bool, anonymous);
        QFETCH(bool, communityAuthor);
        Post post;
        // An empty column leaves the source at its default instead of storing an empty string, so
        // the row tests a post with no source at all.
        if (!source.isEmpty())
            post.postSourceType = source;
        post.isAnonymous = anonymous;
        QTEST(int(PostCardRules::headerVariant(post, communityAuthor)), "variant");
    }

    // The order of precedence shows in the rows: a signed-out reader may not comment even where
    // everyone may, the author may even under "none", and for place posts the permission text is
    // not applied. Blanks and case in the permission do not matter.
    void commentRights_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("place");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("right"); // 0 no, 1 yes, 2 ask the follow relation
        QTest::newRow("signed out") << u"everyone"_s << false << QString() << 0;
        QTest::newRow("author with none") << u"none"_s << false << u"author"_s << 1;
        QTest::newRow("place post disabled") << u"disabled"_s << true << u"reader"_s << 1;
        QTest::newRow("none") << u"none"_s << false << u"reader"_s << 0;
        QTest::newRow("followers with blanks") << u" Followers "_s << false << u"reader"_s << 2;
        QTest::newRow("anything else") << u"everyone"_s << false << u"reader"_s << 1;
    }
    void commentRights() {
        QFETCH(QString, permission);
        QFETCH(bool, place);
        QFETCH(QString, reader);
        QFETCH(int, right);
        Post post;
        post.userId = u"author"_s;
        post.commentPermission = permission;
        post.isCommunityPost = place;
        // An empty reader column becomes nullopt, which is how the rule is told that nobody is
        // signed in.
        const auto answer = PostCardRules::commentRight(
            post, reader.isEmpty() ? std::nullopt : std::optional(reader));
        // The answer is an optional bool. No value means the permission alone cannot decide and
        // the caller must look up the follow relation; it is mapped to 2 so that it cannot pass
        // for a no.
        QCOMPARE(answer ? (*answer ? 1 : 0) : 2, right);
    }

    // A row without a status counts as a full membership, the same as "active". "banned" reads as
    // no membership.
    void membership() {
        QCOMPARE(PostCardRules::membershipFromStatus(std::nullopt), u"member"_s);
        QCOMPARE(PostCardRules::membershipFromStatus(u"active"_s), u"member"_s);
        QCOMPARE(PostCardRules::membershipFromStatus(u"pending"_s), u"pending"_s);
        QCOMPARE(PostCardRules::membershipFromStatus(u"banned"_s), u"none"_s);
    }

    void refreshKeepsColouredStyling() {
        Post current;
        current.bgColor = u"#FF5722"_s;
        current.customText = uR"({"text":"x"})"_s;
        current.likesCount = 1;
        Post fresh;
        fresh.likesCount = 7;
        fresh.pattern = u"dots"_s;
        // The fresh post wins for the counters, 7 over 1. Its background and custom text are
        // unset, so the current ones are kept, and the pattern that only the fresh post has is
        // taken over.
        const Post merged = PostCardRules::mergeVisualStyle(current, fresh);
        QCOMPARE(merged.likesCount, 7);
        QCOMPARE(merged.bgColor.value_or(QString()), u"#FF5722"_s);
        QCOMPARE(merged.customText.value_or(QString()), uR"({"text":"x"})"_s);
        QCOMPARE(merged.pattern.value_or(QString()), u"dots"_s);
    }

    // A read by id brings the counters and the reader's kind but not the columns it does not
    // select: the place, the link, the shared original and the publisher stay as they were.
    void readBackKeepsWhatItDoesNotRead() {
        Post current;
        current.id = u"p1"_s;
        current.locationName = u"جدة"_s;
        current.locationLatitude = 21.5;
        current.linkUrl = u"https://example.org/a"_s;
        current.spaceName = u"مساحة"_s;
        current.bgColor = u"#FF5722"_s;
        Post original;
        original.id = u"o1"_s;
        current.originalPost = std::make_shared<const Post>(original);
        current.likesCount = 1;
        current.currentUserReaction = halvio::ReactionType::Like;
        // Place, link, space name, original and background are left unset here: those are the
        // fields a read by id may lack, and the merged post must take them from the current one.
        Post fresh;
        fresh.id = u"p1"_s;
        fresh.likesCount = 3;
        fresh.commentsCount = 2;
        fresh.reactionCounts = {{halvio::ReactionType::Love, 3}};
        fresh.currentUserReaction = halvio::ReactionType::Love;
        fresh.pattern = u"dots"_s;
        const Post merged = PostCardRules::mergeReadBack(current, fresh);
        QCOMPARE(merged.likesCount, 3);
        QCOMPARE(merged.commentsCount, 2);
        QCOMPARE(merged.reactionCounts.value(halvio::ReactionType::Love), 3);
        QCOMPARE(int(merged.currentUserReaction), int(halvio::ReactionType::Love));
        QCOMPARE(merged.locationName.value_or(QString()), u"جدة"_s);
        QCOMPARE(merged.locationLatitude.value_or(0), 21.5);
        QCOMPARE(merged.linkUrl.value_or(QString()), u"https://example.org/a"_s);
        QCOMPARE(merged.spaceName.value_or(QString()), u"مساحة"_s);
        // The pointer is checked before the id, so a lost original fails the test instead of
        // crashing it.
        QVERIFY(merged.originalPost && merged.originalPost->id == u"o1"_s);
        QCOMPARE(merged.bgColor.value_or(QString()), u"#FF5722"_s);
        QCOMPARE(merged.pattern.value_or(QString()), u"dots"_s);
    }

    // One post is changed step by step to show which form wins. A video with the live hashtag is a
    // recorded broadcast; the second argument set to true hides it whatever it is; and the story
    // flag takes precedence over the broadcast form.
    void forms() {
        Post post;
        post.type = halvio::PostType::Video;
        post.mediaUrl = u"https://cdn.example/v.mp4"_s;
        post.content = u"تسجيل #بث_مباشر"_s;
        QCOMPARE(int(PostCardRules::form(post, false)), int(PostCardRules::Form::LiveRecorded));
        QCOMPARE(int(PostCardRules::form(post, true)), int(PostCardRules::Form::Hidden));
        post.isStory = true;
        QCOMPARE(int(PostCardRules::form(post, false)), int(PostCardRules::Form::Story));
        // The wording of the content marks this as a cover update, and that is why its picture is
        // not shown as full-width media although mediaUrl is set.
        Post update;
        update.content = u"قام بتحديث صورة الغلاف"_s;
        update.mediaUrl = u"https://cdn.example/c.jpg"_s;
        QVERIFY(!PostCardRules::hasFullWidthMedia(update));
        // The path is matched without regard to case, and a blank address is no video.
        QVERIFY(PostCardRules::isVideoUrl(u"https://x/VIDEO/1"_s));
        QVERIFY(!PostCardRules::isVideoUrl(u"  "_s));
    }
};

// A Q_OBJECT class defined in a .cpp needs its moc output included at the end of the same file,
// after the class is complete; otherwise the link fails for want of its meta-object.
HALVIO_REGISTER_TEST(PostCardRulesTest)
#include "post_card_rules_test.moc"
