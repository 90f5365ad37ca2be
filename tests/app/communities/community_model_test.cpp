// The community record, the roles vocabulary and the hub's pure rules.
#include "app/communities/communities_api.h"
#include "app/communities/community_hub_rules.h"
#include "app/communities/community_invite_response_page.h"
#include "app/communities/community_reads_api.h"
#include "app/communities/create_community_wizard.h"
#include "app/communities/model/community.h"
#include "app/communities/model/community_roles.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Community;
using halvio::CommunityHubRules;
using Sort = halvio::CommunityHubRules::SortOption;

namespace {

// The keys of extra replace base keys of the same name, so passing created_at as "yesterday" gives
// a row whose only defect is its time.
QJsonObject rowWith(const QJsonObject& extra) {
    QJsonObject row{{u"id"_s, u"c1"_s},
                    {u"owner_id"_s, u"u1"_s},
                    {u"name"_s, u"نادي"_s},
                    {u"created_at"_s, u"2024-03-05T10:00:00+00:00"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Without a name the id serves as the name, which keeps the sorting lists short. A null category
// or description leaves the field unset, while an empty one is stored as given. A larger ageDays
// means an older community.
Community make(const QString& id, int members, const QString& name = {},
               const QString& category = {}, const QString& description = {}, int ageDays = 0) {
    Community c;
    c.id = id;
    c.name = name.isEmpty() ? id : name;
    c.memberCount = members;
    if (!category.isNull())
        c.category = category;
    if (!description.isNull())
        c.description = description;
    c.createdAt = QDateTime::currentDateTimeUtc().addDays(-ageDays);
    return c;
}

QStringList ids(const QList<Community>& list) {
    QStringList out;
    for (const Community& c : list)
        out << c.id;
    return out;
}

} // namespace

class CommunityModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromMapReadsTheRowWithItsDefaults_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("allowPosts");
        QTest::addColumn<QString>("joinType");
        // Both sources of the member count are present and disagree: the embedded 5 must be taken
        // over the column's 9.
        QTest::newRow("embedded count wins")
            << QJsonObject{{u"members"_s, QJsonArray{QJsonObject{{u"count"_s, 5}}}},
                           {u"members_count"_s, 9}}
            << 5 << true << u"open"_s;
        // An empty embedded array holds no count, so the value falls through to the column's 9.
        QTest::newRow("empty embed, column")
            << QJsonObject{{u"members"_s, QJsonArray{}}, {u"members_count"_s, 9}} << 9 << true
            << u"open"_s;
        // An explicit JSON null must act like a missing key: posting allowed, not private, join
        // type open. With neither count source in the row, the member count is 0.
        QTest::newRow("nulls take defaults") << QJsonObject{{u"allow_member_posts"_s, QJsonValue()},
                                                            {u"is_private"_s, QJsonValue()},
                                                            {u"join_type"_s, QJsonValue()}}
                                             << 0 << true << u"open"_s;
        QTest::newRow("stored values")
            << QJsonObject{{u"allow_member_posts"_s, false}, {u"join_type"_s, u"approval"_s}} << 0
            << false << u"approval"_s;
    }
    void fromMapReadsTheRowWithItsDefaults() {
        QFETCH(QJsonObject, extra);
        QFETCH(int, members);
        QFETCH(bool, allowPosts);
        QFETCH(QString, joinType);
        const Community c = Community::fromMap(rowWith(extra));
        QCOMPARE(c.memberCount, members);
        QCOMPARE(c.allowMemberPosts, allowPosts);
        QCOMPARE(c.joinType, joinType);
        // None of the data rows sets the fields checked from here on, or sets them only to null,
        // so the same defaults are expected for each row.
        QCOMPARE(c.postPermission, u"members"_s);
        QVERIFY(c.allowComments && c.allowInvites);
        QVERIFY(!c.isPrivate && !c.isArchived && !c.isDisabled && !c.requireApproval);
        QVERIFY(!c.description);
        // The hub's offline copy reads back unchanged.
        QCOMPARE(Community::fromMap(c.toMap()), c);
    }

    // Each row breaks a single field. A null flag takes its default, but a missing creation time
    // or a value of the wrong type must throw instead of being replaced quietly.
    void fromMapRefusesMalformedRows_data() {
        QTest::addColumn<QJsonObject>("row");
        QJsonObject noTime = rowWith({});
        noTime.remove(u"created_at"_s);
        QTest::newRow("no creation time") << noTime;
        QTest::newRow("bad time") << rowWith({{u"created_at"_s, u"yesterday"_s}});
        QTest::newRow("flag of another type") << rowWith({{u"is_private"_s, u"yes"_s}});
        QTest::newRow("count of another type") << rowWith({{u"members_count"_s, u"many"_s}});
    }
    void fromMapRefusesMalformedRows() {
        QFETCH(QJsonObject, row);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Community::fromMap(row));
    }

    void rolesNormalise_data() {
        QTest::addColumn<QString>("stored");
        // A QString column cannot carry nullopt, so this flag tells a role that was never stored
        // from one stored as an empty string. Both end up as member.
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        // Shows three steps at once: the blanks are trimmed, the case is folded, and owner becomes
        // admin.
        QTest::newRow("owner in capitals")
            << u"  OWNER "_s << false << u"admin"_s << u"مدير أساسي"_s;
        QTest::newRow("moderator") << u"MODERATOR"_s << false << u"moderator"_s << u"مشرف"_s;
        QTest::newRow("analyst") << u"analyst"_s << false << u"analyst"_s << u"محلل"_s;
        QTest::newRow("empty") << QString() << false << u"member"_s << u"عضو"_s;
        QTest::newRow("absent") << QString() << true << u"member"_s << u"عضو"_s;
        // A role outside the vocabulary falls back to member and gets that label too.
        QTest::newRow("unknown") << u"guest"_s << false << u"member"_s << u"عضو"_s;
    }
    void rolesNormalise() {
        QFETCH(QString, stored);
        QFETCH(bool, absent);
        QFETCH(QString, role);
        QFETCH(QString, label);
        const std::optional<QString> in = absent ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(halvio::CommunitiesApi::_normalizeCommunityRole(in), role);
        // The label is asked for the normalised role, not for the stored text.
        QCOMPARE(halvio::CommunityRoles::label(role), label);
    }

    void sortingOrdersEveryRuleDescending() {
        CommunityHubRules::Activity activity;
        // In each pair the first number is compared before the second. So busy with {3, 3} leads
        // although quiet-week has 5 in second place, and quiet-week then beats quieter by 5 to 2.
        activity.insert(u"quiet-week"_s, {0, 5});
        activity.insert(u"quieter"_s, {0, 2});
        activity.insert(u"busy"_s, {3, 3});
        // The two communities without an activity entry must come after those with one, even
        // though none-big has 900 members. Between themselves members decide, 900 before 3, and
        // not age, since none-big is the older by eight days.
        const QList<Community> list{make(u"quieter"_s, 50), make(u"quiet-week"_s, 1),
                                    make(u"busy"_s, 2), make(u"none-big"_s, 900, {}, {}, {}, 9),
                                    make(u"none-small"_s, 3, {}, {}, {}, 1)};
        QCOMPARE(ids(CommunityHubRules::sortList(list, Sort::MostActive, activity, {})),
                 (QStringList{u"busy"_s, u"quiet-week"_s, u"quieter"_s, u"none-big"_s,
                              u"none-small"_s}));
        QCOMPARE(ids(CommunityHubRules::sortList(list, Sort::MostMembers, activity, {})).first(),
                 u"none-big"_s);
        // At nine days none-big is the oldest in the list, so sorting by newest puts it last.
        QCOMPARE(ids(CommunityHubRules::sortList(list, Sort::Newest, activity, {})).last(),
                 u"none-big"_s);
        // The input stays as it was.
        QCOMPARE(list.first().id, u"quieter"_s);
    }

    void interestScoresAddUp() {
        // The keyword sport is found in the category and in the description, football in the name.
        // Each match adds its own points, 6 in total, and the capitals in the stored text make no
        // difference.
        const Community fans = make(u"f"_s, 1, u"Football fans"_s, u"Sport"_s, u"weekly sport"_s);
        QCOMPARE(CommunityHubRules::interestScore(fans, {u"sport"_s, u"football"_s}), 3 + 1 + 2);
        // One keyword found in name, category and description collects the points of all three
        // fields, again 6.
        const Community all = make(u"a"_s, 1, u"art"_s, u"art"_s, u"art"_s);
        QCOMPARE(CommunityHubRules::interestScore(all, {u"art"_s}), 6);
        QCOMPARE(CommunityHubRules::interestScore(all, {}), 0);
        // The score outranks size: a scores 6 with a single member, x scores 0 with 100.
        const QList<Community> ranked = CommunityHubRules::sortList(
            {make(u"x"_s, 100), all}, Sort::ClosestInterests, {}, {u"art"_s});
        QCOMPARE(ranked.first().id, u"a"_s);
    }

    void filtersAndCategories() {
        // The list mixes categories that differ in blanks or case, one that is empty and one that
        // is unset. Each community has one member, so member sorting cannot separate them.
        const QList<Community> list{
            make(u"1"_s, 1, u"Chess"_s, u" Games "_s), make(u"2"_s, 1, u"Go"_s, u"Games"_s),
            make(u"3"_s, 1, u"Poets"_s, u"games"_s, u"قصائد"_s), make(u"4"_s, 1, u"None"_s, u""_s),
            make(u"5"_s, 1, u"sale %_\\ now"_s)};
        // Categories are trimmed and then merged, so " Games " and "Games" give one entry, while
        // "games" stays separate because case counts. The entry that stands for all categories
        // comes first.
        QCOMPARE(CommunityHubRules::categories(list),
                 (QStringList{u"الكل"_s, u"Games"_s, u"games"_s}));
        QCOMPARE(ids(CommunityHubRules::applyFilters(list, u"Games"_s, {})),
                 (QStringList{u"1"_s, u"2"_s}));
        // The search text occurs only in the description of community 3, so descriptions are
        // searched as well as names.
        QCOMPARE(ids(CommunityHubRules::applyFilters(list, u"الكل"_s, u"قصا"_s)),
                 QStringList{u"3"_s});
        // Pattern characters are plain text here.
        QCOMPARE(ids(CommunityHubRules::applyFilters(list, u"الكل"_s, u"%_\\"_s)),
                 QStringList{u"5"_s});
        // Communities 1 and 2 are passed as ids to leave out. The other three tie on members and
        // are expected in input order.
        QCOMPARE(ids(CommunityHubRules::suggestedItems(list, {u"1"_s, u"2"_s}, u"الكل"_s, {},
                                                       Sort::MostMembers, {}, {})),
                 (QStringList{u"3"_s, u"4"_s, u"5"_s}));
        CommunityHubRules::Activity activity;
        activity.insert(u"2"_s, {4, 4});
        activity.insert(u"3"_s, {9, 9});
        // Only communities with an activity entry are listed, the busier first: 3 with 9 before 2
        // with 4.
        QCOMPARE(ids(CommunityHubRules::activeNowItems(list, activity)),
                 (QStringList{u"3"_s, u"2"_s}));
    }

    void interestKeywordsFromTheProfile() {
        // Interests may be one string split at both semicolons and commas. Parts are trimmed and
        // lower-cased, and the empty ones, such as the gap in "Art,,music", are dropped. The
        // profile category comes before them.
        QCOMPARE(CommunityHubRules::interestKeywords({{u"profile_category"_s, u" Sports "_s},
                                                      {u"interests"_s, u"Tech; Art,,music ;"_s}}),
                 (QStringList{u"sports"_s, u"tech"_s, u"art"_s, u"music"_s}));
        // An array is accepted too. "Art" and "art" become equal once lower-cased, so one remains.
        QCOMPARE(CommunityHubRules::interestKeywords(
                     {{u"interests"_s, QJsonArray{u"Art"_s, u""_s, u"art"_s}}}),
                 QStringList{u"art"_s});
    }

    void previewTimes_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // A time slightly ahead of now, as clocks that disagree can produce, must read as now and
        // not as a negative age.
        QTest::newRow("future") << qint64(-5) << u"الآن"_s;
        // Units are cut, not rounded: 3599 seconds is one second short of an hour and still reads
        // 59 minutes, and 23 hours 59 minutes reads 23 hours.
        QTest::newRow("59m59s") << qint64(3599) << u"قبل 59 دقيقة"_s;
        QTest::newRow("23h59m") << qint64(23 * 3600 + 59 * 60) << u"قبل 23 ساعة"_s;
        QTest::newRow("6 days") << qint64(6 * 86400 + 10) << u"قبل 6 يوم"_s;
    }
    void previewTimes() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // The same now is used to build the time and to format it. Reading the clock twice could
        // carry a case like 3599 seconds over its limit.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(CommunityHubRules::formatPreviewTime(now.addSecs(-secondsAgo), now), text);
        const QDateTime old(QDate(2024, 3, 5), QTime(9, 0));
        // Seven full days is where relative text ends and the plain date begins; six days still
        // reads as days.
        QCOMPARE(CommunityHubRules::formatPreviewTime(old, old.addDays(7)), u"2024/03/05"_s);
    }

    void activityCountsWindows() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // For community a, the post 23 hours 59 minutes old falls in both windows, the one 30
        // hours old only in the seven-day window, and the unreadable time in neither. That gives 1
        // and 2. The minute to spare also covers the milliseconds that Qt::ISODate leaves out.
        const QJsonArray rows{
            QJsonObject{
                {u"community_id"_s, u"a"_s},
                {u"created_at"_s, now.addSecs(-(23 * 3600 + 59 * 60)).toString(Qt::ISODate)}},
            QJsonObject{{u"community_id"_s, u"a"_s},
                        {u"created_at"_s, now.addSecs(-30 * 3600).toString(Qt::ISODate)}},
            QJsonObject{{u"community_id"_s, u"a"_s}, {u"created_at"_s, u"not a time"_s}},
            QJsonObject{{u"community_id"_s, u"z"_s}, {u"created_at"_s, now.toString(Qt::ISODate)}}};
        const auto counts = halvio::CommunityReadsApi::countActivity({u"a"_s, u"b"_s}, rows, now);
        QCOMPARE(counts.value(u"a"_s).value(u"posts_24h"_s).toInt(), 1);
        QCOMPARE(counts.value(u"a"_s).value(u"posts_7d"_s).toInt(), 2);
        QCOMPARE(counts.value(u"b"_s).value(u"posts_24h"_s).toInt(), 0);
        // Community z has a post but was not asked for, so it must get no entry.
        QVERIFY(!counts.contains(u"z"_s));
    }

    void wizardChoicesMakeTheRow_data() {
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QString>("joinType");
        QTest::addColumn<bool>("approval");
        QTest::newRow("public") << u"public"_s << false << u"open"_s << false;
        QTest::newRow("private") << u"private"_s << true << u"approval"_s << true;
        // Hidden is private like the choice before it, but entry is by invitation and so needs no
        // approval flag.
        QTest::newRow("hidden") << u"hidden"_s << true << u"invite_only"_s << false;
    }
    void wizardChoicesMakeTheRow() {
        QFETCH(QString, visibility);
        QFETCH(bool, isPrivate);
        QFETCH(QString, joinType);
        QFETCH(bool, approval);
        halvio::CreateCommunityWizard::Choices c;
        c.name = u"  اسم  "_s;
        c.visibility = visibility;
        // With all four kinds of post switched off, members cannot post at all, which the row
        // expresses as allowMemberPosts false.
        c.textPosts = c.imagePosts = c.videoPosts = c.audioPosts = false;
        auto row = halvio::CreateCommunityWizard::communityOf(c);
        QCOMPARE(row.name, u"اسم"_s);
        QCOMPARE(row.isPrivate, isPrivate);
        QCOMPARE(row.joinType, joinType);
        QCOMPARE(row.requireApproval, approval);
        QVERIFY(!row.allowMemberPosts);
        QCOMPARE(row.description, QString());
        c.audioPosts = true;
        // One kind switched back on is enough to allow member posts again.
        QVERIFY(halvio::CreateCommunityWizard::communityOf(c).allowMemberPosts);
    }

    // Builds a notification in which each value needs a fallback: a blank sender, the text "null"
    // as community name, no invitation id in the data, and a community id under a camel-case key
    // with blanks around it.
    void inviteNotificationsFallBack() {
        halvio::AppNotification n;
        n.senderName = u"  "_s;
        n.refId = u"ref-1"_s;
        n.data = QJsonObject{{u"community_name"_s, u"null"_s}, {u"communityId"_s, u" c9 "_s}};
        const auto invite = halvio::CommunityInviteResponsePage::inviteOf(n);
        // The data names no invitation, so the notification's refId is used.
        QCOMPARE(invite.inviteId, std::optional<QString>(u"ref-1"_s));
        QCOMPARE(invite.communityId, std::optional<QString>(u"c9"_s));
        // The word "null" stored as text counts as no name, and the general word for a community
        // takes its place. The sentence does the same for the blank sender.
        QCOMPARE(invite.communityName, u"المجتمع"_s);
        QCOMPARE(halvio::CommunityInviteResponsePage::sentence(n.senderName, invite.communityName),
                 u"مستخدم قام بدعوتك للانضمام إلى مجتمع \"المجتمع\"."_s);
        n.refId.reset();
        // With refId gone too there is no source left, and the id must be unset, not an empty
        // string.
        QVERIFY(!halvio::CommunityInviteResponsePage::inviteOf(n).inviteId);
    }
};

HALVIO_REGISTER_TEST(CommunityModelTest)

#include "community_model_test.moc"
