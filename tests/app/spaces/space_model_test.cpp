// The space model read from rows and from its own cache form, the copy rules and the rules the
// screens share (user names, links, statistics, share texts, tab filters).
#include "app/spaces/share_space_sheet.h"
#include "app/spaces/space.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_statistics_page.h"
#include "app/spaces/space_tabs_widget.h"
#include "app/spaces/spaces_api.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QToolButton>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Space;
using halvio::SpaceCategory;
using halvio::SpacePrivacy;
using halvio::SpacesApi;
using halvio::Website;

// Works on values built in place, without a backend or a signed-in user. A slot ending in _data
// fills the table over which the slot of the same name runs, once for each row.
class SpaceModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBareRowTakesTheFallbacks() {
        // Taken before the row is parsed. The row has no created_at, so the fallback must be the
        // time of parsing, which cannot be earlier than this.
        const QDateTime before = QDateTime::currentDateTime();
        const Space s = Space::fromJson({{u"id"_s, u"s1"_s}, {u"name"_s, u"مساحة"_s}});
        QCOMPARE(s.category, SpaceCategory::other);
        QCOMPARE(s.privacy, SpacePrivacy::public_);
        QCOMPARE(s.followersCount, 0);
        QVERIFY(s.websites.isEmpty() && s.socialLinks.isEmpty());
        QVERIFY(!s.isFollowing && !s.isOwner && !s.canPost);
        QVERIFY(s.createdAt >= before);
    }

    void enumerationsReadOnlyTheirExactNames_data() {
        // The expected enumerators are stored as int, and the slot casts the parsed ones the same
        // way before it compares them.
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("privacy");
        QTest::newRow("exact") << QJsonObject{{u"category"_s, u"art"_s},
                                              {u"privacy"_s, u"followers"_s}}
                               << int(SpaceCategory::art) << int(SpacePrivacy::followers);
        // Matching minds the case: "Art" is not art and "Private" is not private, so both values
        // drop to their fallbacks, which for privacy is public_.
        QTest::newRow("capital letter")
            << QJsonObject{{u"category"_s, u"Art"_s}, {u"privacy"_s, u"Private"_s}}
            << int(SpaceCategory::other) << int(SpacePrivacy::public_);
        // A number as category takes the fallback and does not throw, unlike a number as name,
        // which refuses the whole row further down.
        QTest::newRow("unknown and of another kind")
            << QJsonObject{{u"category"_s, 3}, {u"privacy"_s, u"secret"_s}}
            << int(SpaceCategory::other) << int(SpacePrivacy::public_);
    }
    void enumerationsReadOnlyTheirExactNames() {
        QFETCH(QJsonObject, row);
        QFETCH(int, category);
        QFETCH(int, privacy);
        const Space s = Space::fromJson(row);
        QCOMPARE(int(s.category), category);
        QCOMPARE(int(s.privacy), privacy);
    }

    void picturesFallBackAndSurviveTheCache() {
        // Each picture comes through its second choice of key: cover_image is null, so cover_url
        // is read, and only avatar_url is given for the profile image. The website has no id, and
        // is_following is set so that its loss in the cache can be seen.
        const Space s = Space::fromJson(
            {{u"id"_s, u"s1"_s},
             {u"cover_image"_s, QJsonValue::Null},
             {u"cover_url"_s, u"x"_s},
             {u"avatar_url"_s, u"a"_s},
             {u"created_at"_s, u"2025-03-05T10:00:00Z"_s},
             {u"websites"_s,
              QJsonArray{QJsonObject{{u"name"_s, u"n"_s}, {u"url"_s, u"https://e.x"_s}}}},
             {u"is_following"_s, true}});
        QCOMPARE(s.coverImage.value_or(QString()), u"x"_s);
        QCOMPARE(s.profileImage.value_or(QString()), u"a"_s);
        // A website stored without an id gets one while it is parsed.
        QVERIFY(!s.websites.first().id.isEmpty());
        const Space back = Space::fromJson(s.toJson());
        QCOMPARE(back.coverImage, s.coverImage);
        QCOMPARE(back.profileImage, s.profileImage);
        QCOMPARE(back.createdAt, s.createdAt);
        // Comparing two QDateTime values compares moments, whatever their time zones, so the line
        // above would pass for a local time too. The zone needs its own check.
        QCOMPARE(back.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(back.websites, s.websites);
        // The row said true, yet the copy read back from the cache form says false: following
        // belongs to the viewer and has to come from a fresh answer.
        QVERIFY(!back.isFollowing);
    }

    void aValueOfTheWrongKindRefusesTheRow_data() {
        // Each row breaks a single key. None of them has an id, but a missing key is no reason to
        // refuse: the enumeration rows above lack one too and still parse.
        QTest::addColumn<QJsonObject>("row");
        QTest::newRow("number as name") << QJsonObject{{u"name"_s, 5}};
        // Text that holds a number is not converted; "5" is refused just as a word would be.
        QTest::newRow("text as count") << QJsonObject{{u"followers_count"_s, u"5"_s}};
        QTest::newRow("bad date") << QJsonObject{{u"created_at"_s, u"yesterday"_s}};
        QTest::newRow("website not a map") << QJsonObject{{u"websites"_s, QJsonArray{1}}};
    }
    void aValueOfTheWrongKindRefusesTheRow() {
        QFETCH(QJsonObject, row);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Space::fromJson(row));
    }

    void copiesSetButNeverClear() {
        Space s = Space::fromJson({{u"id"_s, u"s1"_s}, {u"username"_s, u"old"_s}});
        // With no field set, the copy keeps the old user name.
        Space::Changes none;
        QCOMPARE(s.copyWith(none).username.value_or(QString()), u"old"_s);
        // A field set to 0 still counts as set. If 0 were taken for "not given", the copy below
        // would keep the 7 and not become 0.
        Space::Changes zero;
        zero.followersCount = 0;
        s.followersCount = 7;
        QCOMPARE(s.copyWith(zero).followersCount, 0);
        // copyWith returns a new space and leaves the one it was called on alone.
        QCOMPARE(s.followersCount, 7);
        // The two differ only in their id. Equality ignores it, so the hash must ignore it as
        // well: equal values with different hashes would be lost in a QSet or QHash.
        const Website a{u"1"_s, u"n"_s, u"u"_s}, b{u"2"_s, u"n"_s, u"u"_s};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
    }

    void userNamesAndLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("username");
        QTest::addColumn<bool>("link");
        QTest::newRow("lower name") << u"my_space1"_s << true << false;
        // Two characters are too few and 31 are too many. The 30-character candidates further down
        // pass the same check, which makes 30 the longest allowed.
        QTest::newRow("two characters") << u"ab"_s << false << false;
        QTest::newRow("31 characters") << QString(31, u'a') << false << false;
        // U+0430 looks like the Latin a but is another character, so a name that merely looks the
        // same as a Latin one is refused.
        QTest::newRow("Cyrillic a") << u"\u0430bc"_s << false << false;
        QTest::newRow("https") << u"https://example.com/x"_s << false << true;
        // The scheme is compared without regard to case.
        QTest::newRow("http upper scheme") << u"HTTP://example.com"_s << false << true;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false << false;
        // A scheme alone is not enough: a link needs a host to be openable.
        QTest::newRow("no host") << u"https://"_s << false << false;
    }
    void userNamesAndLinks() {
        QFETCH(QString, text);
        QFETCH(bool, username);
        QFETCH(bool, link);
        QCOMPARE(SpacesApi::isValidUsername(text), username);
        QCOMPARE(SpacesApi::isOpenableLink(text), link);
    }

    void takenNamesOfferTheFirstFreeCandidates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("offered");
        // Candidates are tried in order and the taken ones skipped: shop1 is gone, so the offer is
        // the next three.
        QTest::newRow("first taken") << u"shop"_s << QStringList{u"shop1"_s}
                                     << QStringList{u"shop2"_s, u"shop3"_s, u"shop4"_s};
        // Plain numbers from 1 to 99 come before the form with an underscore, so these 99 names
        // must all be taken before abc_1 is offered.
        QStringList numbered;
        for (int i = 1; i <= 99; ++i)
            numbered.append(u"abc"_s + QString::number(i));
        // Adds 98 of the 99 underscore names, which makes 197 taken names. Only abc_7 is left, and
        // the offer is then shorter than three because no further forms are tried.
        QStringList allButOne = numbered;
        for (int i = 1; i <= 99; ++i)
            if (i != 7)
                allButOne.append(u"abc_"_s + QString::number(i));
        QTest::newRow("numbers all taken")
            << u"abc"_s << numbered << QStringList{u"abc_1"_s, u"abc_2"_s, u"abc_3"_s};
        QTest::newRow("one free of all") << u"abc"_s << allButOne << QStringList{u"abc_7"_s};
        // Candidates the save would refuse are never offered.
        QTest::newRow("29 characters")
            << QString(29, u'a') << QStringList{}
            << QStringList{QString(29, u'a') + u"1"_s, QString(29, u'a') + u"2"_s,
                           QString(29, u'a') + u"3"_s};
        // One more digit would make 31 characters, over the limit, so there is nothing to offer.
        // At 29 characters a single digit still fits, but two digits or an underscore and a digit
        // do not.
        QTest::newRow("30 characters") << QString(30, u'a') << QStringList{} << QStringList{};
    }
    void takenNamesOfferTheFirstFreeCandidates() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, offered);
        const QStringList candidates = SpacesApi::usernameCandidates(name);
        // Checks the whole candidate list, not just the three that end up being offered.
        for (const QString& c : candidates)
            QVERIFY2(SpacesApi::isValidUsername(c), qPrintable(c));
        QCOMPARE(SpacesApi::firstFree(candidates, taken), offered);
    }

    void statisticsShowRealFigures_data() {
        QTest::addColumn<qint64>("posts");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<qint64>("likes");
        QTest::addColumn<qint64>("average");
        QTest::addColumn<QString>("engagement");
        // With no posts and no views both divisions would be by zero: the average is then 0 and
        // the engagement a dash.
        QTest::newRow("no posts") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << u"—"_s;
        // 10 / 3 is 3.33, shown as 3, and 4 likes on 10 views are 40.0%.
        QTest::newRow("3 posts 10 views")
            << qint64(3) << qint64(10) << qint64(4) << qint64(3) << u"40.0%"_s;
        // 5 / 2 is 2.5 and must become 3; rounding halves to the even number would give 2.
        QTest::newRow("half rounds away")
            << qint64(2) << qint64(5) << qint64(1) << qint64(3) << u"20.0%"_s;
    }
    void statisticsShowRealFigures() {
        QFETCH(qint64, posts);
        QFETCH(qint64, views);
        QFETCH(qint64, likes);
        QFETCH(qint64, average);
        QFETCH(QString, engagement);
        QCOMPARE(halvio::SpaceStatisticsPage::averageViews(views, posts), average);
        QCOMPARE(halvio::SpaceStatisticsPage::engagementText(likes, views), engagement);
        // An unknown number of likes shows the dash, even when there are views to divide by.
        QCOMPARE(halvio::SpaceStatisticsPage::engagementText(std::nullopt, views), u"—"_s);
    }

    void shareTextsUseTheRoute() {
        Space s = Space::fromJson({{u"id"_s, u"abc"_s}, {u"name"_s, u"نادي القراءة"_s}});
        // The base address already ends in a slash, and the link must not double it.
        QCOMPARE(halvio::ShareSpaceSheet::webLink(u"https://halvio.example/"_s, s.id),
                 u"https://halvio.example/space/abc"_s);
        // A hashtag ends at a blank, so the blank in the space's name becomes an underscore.
        QVERIFY(halvio::ShareSpaceSheet::feedPostText(s).endsWith(u"#مساحة #نادي_القراءة"_s));
        QVERIFY(halvio::ShareSpaceSheet::externalText(s, u"L"_s).contains(u"\n\n\n\nL"_s));
    }

    void tabsFilterThePosts() {
        // The type keeps its default, so the .mp4 ending of the address is the only sign of a
        // video.
        halvio::Post video;
        video.mediaUrl = u"https://cdn/x.mp4"_s;
        halvio::Post photo;
        photo.type = halvio::PostType::Image;
        photo.content = u"انظر www.example.com"_s;
        QVERIFY(halvio::SpaceTabsWidget::isVideo(video) &&
                !halvio::SpaceTabsWidget::isPhoto(video));
        QVERIFY(halvio::SpaceTabsWidget::isPhoto(photo) && halvio::SpaceTabsWidget::isLink(photo));
        // A text of 120 characters comes back shortened to 103.
        QCOMPARE(halvio::SpaceTabsWidget::linkText(QString(120, u'x')).size(), 103);
    }

    void moreVideosFloatARefreshButtonUntilPressed() {
        halvio::SpaceServices services;
        int refreshed = 0;
        halvio::SpaceTabsWidget tabs(services,
                                     {[] { return 0; }, [](int) -> QWidget* { return nullptr; }},
                                     [&refreshed]() -> QCoro::Task<> {
                                         // The coroutine never suspends, so the counter has
                                         // already gone up when click() returns and can be
                                         // compared without waiting.
                                         ++refreshed;
                                         co_return;
                                     },
                                     {});
        // The button shows only while this tab is current, as the last step proves.
        tabs.setTab(halvio::SpaceTabsWidget::Videos);
        const auto videos = [](int n) {
            QList<halvio::Post> out;
            for (int i = 0; i < n; ++i) {
                halvio::Post p;
                p.id = QString::number(i);
                p.type = halvio::PostType::Video;
                out.append(p);
            }
            return out;
        };
        auto* button = tabs.findChild<QToolButton*>(u"spaceNewVideos"_s);
        QVERIFY(button);
        tabs.setPosts(videos(2));
        // The first two videos are the starting point, not news. The widget is never shown, so
        // isVisible() would be false throughout; isHidden() tells whether the button itself was
        // hidden.
        QVERIFY(!tabs.hasNewVideos() && button->isHidden());
        tabs.setPosts(videos(3));
        QVERIFY(tabs.hasNewVideos() && !button->isHidden());
        tabs.setPosts(videos(3)); // the same count keeps the button until pressed
        QVERIFY(tabs.hasNewVideos());
        button->click();
        QVERIFY(!tabs.hasNewVideos() && button->isHidden());
        QCOMPARE(refreshed, 1);
        tabs.setPosts(videos(1)); // fewer: no button
        QVERIFY(!tabs.hasNewVideos());
        tabs.setTab(halvio::SpaceTabsWidget::Links);
        tabs.setPosts(videos(4)); // more, but shown only over the grid
        QVERIFY(tabs.hasNewVideos() && button->isHidden());
    }
};

HALVIO_REGISTER_TEST(SpaceModelTest)

#include "space_model_test.moc"
