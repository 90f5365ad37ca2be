// The community's own screens against the local backend with owner A, member B and outsider C:
// the page with its header, tabs and actions, the members, roles and settings screens, the
// search, inviting followers and the share sheet; the picture checks, the counts and texts as
// pure rules; and screenshots light and dark at 500, 900, 1024, 1320 and 1400 px.
#include "app/accounts/accounts_api.h"
#include "app/communities/communities_api.h"
#include "app/communities/community_detail_page.h"
#include "app/communities/community_image_rules.h"
#include "app/communities/community_members_page.h"
#include "app/communities/community_roles_manager_page.h"
#include "app/communities/community_route_page.h"
#include "app/communities/community_search_page.h"
#include "app/communities/community_services.h"
#include "app/communities/community_settings_page.h"
#include "app/communities/invite_followers_page.h"
#include "app/communities/share_community_sheet.h"
#include "app/core/app_theme.h"
#include "app/core/user_facing_error.h"
#include "app/home/app_services.h"
#include "app/share/share_services.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/communities/community_member.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::CommunitiesApi;
using halvio::Community;
using halvio::CommunityDetailPage;
using halvio::CommunityImageRules;
using halvio::test::await;
using halvio::test::CommunityMember;
using halvio::test::waitFor;

namespace {

// Reads the follower ids of `me` from the follows table without looking at a row's status. Only
// the id comes from the backend; each entry gets the same fixed display name and empty remaining
// fields. An answer whose data is not an array gives an empty list. `me` is taken by value so that
// it lives in the coroutine frame across the wait, while `client` is a bare pointer that must
// outlive the task.
QCoro::Task<QList<halvio::PickerUser>> followersOf(halvio::supabase::SupabaseClient* client,
                                                   QString me) {
    // The query is a named local, so it stays in the coroutine frame until the awaited request has
    // finished.
    const halvio::supabase::PostgrestFilterBuilder query =
        client->from(u"follows"_s).select(u"follower_id"_s).eq(u"following_id"_s, me);
    const auto answer = co_await query.execute();
    QList<halvio::PickerUser> out;
    for (const QJsonValue& v : answer.data.toArray())
        out.append({v.toObject().value(u"follower_id"_s).toString(), u"متابع"_s, QString(),
                    QString(), QString()});
    co_return out;
}

// The co_return makes this a coroutine, so it has the task type the services expect while giving
// an empty list without any request.
QCoro::Task<QList<halvio::PickerUser>> nobody() {
    co_return QList<halvio::PickerUser>{};
}

// One user's window with the screens on a navigator, handed services of that user.
struct CommunityWindow {
    // `services` points at this member, so the struct must stay where it was built: moving it
    // would leave that pointer on the old object. Members are destroyed in reverse order, so the
    // window and its pages go first, then `services`, then `share`.
    halvio::ShareServices share;
    halvio::CommunityServices services;
    std::unique_ptr<QWidget> window;
    // Owned by `window` through Qt's parent chain, so it is never deleted here and is valid only
    // as long as the window.
    halvio::Navigator* navigator = nullptr;

    // Fills the services with raw pointers into `m`, so the member must be declared before the
    // window and outlive it. The width is a parameter because the screenshots are taken at several
    // widths; the height is fixed at 1000.
    CommunityWindow(CommunityMember& m, int width = 900) {
        share.posts = &m.posts->create;
        // The trailing slash is deliberate input: the link text test uses the same base and
        // expects a single slash before "community".
        share.webSiteUrl = u"https://halvio.app/"_s;
        services.api = m.api.get();
        services.invites = m.invites.get();
        services.reads = m.reads.get();
        services.share = &share;
        services.postsRefresh = &m.postsRefresh;
        halvio::supabase::SupabaseClient* client = &m.user->client();
        const QString me = m.id();
        // The lambda is not a coroutine itself; it copies its captures into the arguments of
        // followersOf. The running task therefore does not depend on the lambda still existing.
        services.fetchFollowersUsers = [client, me] { return followersOf(client, me); };
        services.fetchFollowingUsers = [] { return nobody(); };
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 1000);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the navigator gets the full width of the window, so a page in a 500 px
        // window is really laid out at 500 px.
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new halvio::Navigator(new QWidget, window.get());
        layout->addWidget(navigator);
        // A widget reports isVisible() only when its window is shown, and several tests check
        // exactly that on buttons.
        window->show();
    }
    // Pushes the page and hands back the same pointer with its own type, so a test can create,
    // show and then drive a page in one expression. Later pushes go on top of earlier ones in the
    // same navigator.
    template <typename Page> Page* open(Page* page) {
        navigator->push(page);
        return page;
    }
    CommunityDetailPage* detail(const Community& c) {
        return open(new CommunityDetailPage(c, services));
    }
    // Gives the latest text shown in this window, so a test that expects two messages in a row
    // clears the first one before the second action.
    QString snack() const { return halvio::lastSnackBarText(window.get()); }
};

// Creates a community through the owner's own API and returns its id, or an empty string when
// creation fails. Callers can test the id with isEmpty() before they build anything on it. By
// default the community is open to join and allows invitations.
QString made(CommunityMember& owner, const QString& name, bool allowInvites = true,
             const QString& joinType = u"open"_s) {
    CommunitiesApi::NewCommunity c;
    c.name = name;
    c.description = u"مكان للحديث عن "_s + name;
    c.category = u"ثقافة"_s;
    c.joinType = joinType;
    const auto o = await(owner.api->createCommunity(c));
    if (!o.ok())
        return {};
    // Turning invitations off takes a second request after the creation, because it goes through
    // the settings call, which needs the new id. Only this one setting is filled in.
    if (!allowInvites) {
        CommunitiesApi::Settings s;
        s.allowInvites = false;
        await(owner.api->updateCommunitySettings(*o.value, s));
    }
    return *o.value;
}

// Reads the community as `m` sees it. The value is wrapped twice: the outcome may have failed, and
// a successful outcome may still hold no community. Both cases give a default-built Community, so
// a test notices them by its fields and not by an error.
Community read(CommunityMember& m, const QString& id) {
    const auto o = await(m.api->getCommunity(id));
    return o.ok() && *o.value ? **o.value : Community{};
}

bool join(CommunityMember& m, const QString& id) {
    return await(m.api->joinCommunity(id)).ok();
}

// Draws a one-coloured picture and returns it encoded as PNG, whatever file name a test later
// gives it. The buffer writes straight into `bytes`. With `alpha` the fill has an alpha of 100 out
// of 255, so the picture really is see-through and does not merely have an alpha channel.
QByteArray pictureBytes(QSize size, bool alpha = false) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(0, 128, 255, 100) : QColor(0x1E, 0x88, 0xE5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC that PNG chunks carry, worked out bit by bit: it starts with all bits set, uses the
// reflected polynomial and inverts the result at the end. Leaving out either inversion would give
// a checksum that PNG readers refuse.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be widened
        // with its sign and flip the upper 24 bits too.
        crc ^= quint8(ch);
        // The subtraction makes a mask from the lowest bit: 1 becomes all ones and 0 stays zero,
        // so the polynomial is applied only when a set bit is shifted out. A crc of 1, for
        // example, becomes 0xEDB88320 after one round.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the highest byte first, as PNG stores its numbers, with shifts of 24, 16, 8 and 0. The
// value 20000 is 0x00004E20 and is written as 00 00 4E 20. The four positions must already exist,
// since the bytes are replaced and not appended.
void putBigEndian(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A PNG whose header claims `side` × `side` pixels, with a valid header checksum and one
// pixel's data behind it.
QByteArray hugePngHeader(quint32 side) {
    // Starting from a real one-pixel PNG keeps the signature and the other chunks valid, so that
    // the claimed size is the only thing out of the ordinary.
    QByteArray bytes = pictureBytes(QSize(1, 1));
    // The IHDR chunk: length (4) and type (4) after the signature (8), then width and height,
    // and its checksum over type and data after its 13 bytes.
    putBigEndian(bytes, 16, side);
    putBigEndian(bytes, 20, side);
    // This has to come after both sizes are written, because the checksum covers them. It runs
    // over 17 bytes from offset 12, the 4 of the type and the 13 of the data, and is stored right
    // behind them at 29. With the old checksum a reader could refuse the file as damaged and the
    // size would not be what is tested.
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

// The file is closed when `f` goes out of scope on return, so the bytes are on disk before the
// caller opens the returned path. The path is good only while `dir` lives, because the directory
// is removed with it.
QString writeFile(QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// A community's page as its route opens it, on a navigator of its own.
struct RouteWindow {
    halvio::Navigator navigator{new QWidget};
    CommunityDetailPage* page = nullptr;
    // Unlike CommunityWindow, the navigator here is the top-level window itself and the services
    // come from a full AppServices, which must outlive this struct.
    RouteWindow(const QString& communityId, halvio::AppServices& root, int width) {
        navigator.resize(width, 1000);
        navigator.show();
        auto* route = new halvio::CommunityRoutePage(communityId, root.communityServices());
        navigator.push(route);
        // The page is looked up directly after the push, so this finds it only if the route has
        // built it by then. Otherwise `page` is null, which the tests check before using it. The
        // pointer does not own the page.
        page = route->findChild<CommunityDetailPage*>();
    }
};

} // namespace

// Runs the community screens in two groups: rules checked through static functions without any
// request, and flows against a real backend. The flows share one harness but create their own
// users and communities, so they do not depend on each other's rows or order. Within a flow one
// user changes something through the API or a screen, and the result is then read from another
// user's screen, from that user's API, or directly through the harness's admin requests.
class CommunityDetailScreensTest : public QObject {
    Q_OBJECT
    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // Qt Test runs none of the other slots when this one fails, so the pure rules are also skipped
    // when the backend is not usable.
    void initTestCase() { QVERIFY(harness.valid()); }

    // ---- Rules ----

    void countsAreWrittenInFullBelowAThousand_data() {
        // The column names and types have to match the QFETCH lines of the test exactly; qint64 is
        // therefore spelled out in each row.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("full");
        QTest::newRow("0") << qint64(0) << true;
        QTest::newRow("999") << qint64(999) << true;
        QTest::newRow("1000") << qint64(1000) << false;
        QTest::newRow("25000") << qint64(25000) << false;
    }
    void countsAreWrittenInFullBelowAThousand() {
        QFETCH(qint64, count);
        QFETCH(bool, full);
        const QString text = CommunityDetailPage::formatCount(count);
        // Compares the outcome of the comparison with the flag, so one line covers both
        // directions: 999 must equal the plain Arabic-locale number and 1000 must differ from it.
        QCOMPARE(text == QLocale(QLocale::Arabic).toString(count), full);
        // An empty text would also differ from the plain number and so pass the rows for 1000 and
        // 25000; this rules it out.
        QVERIFY(!text.isEmpty());
    }

    // Only members with a picture enter the preview, at most the limit.
    void thePreviewKeepsMembersWithPictures() {
        // Twelve rows of which 0, 4 and 8 have a picture. The others carry the word "null" as
        // text, which must count as having none.
        QList<QJsonObject> rows;
        for (int i = 0; i < 12; ++i)
            rows.append({{u"id"_s, QString::number(i)},
                         {u"avatar_url"_s, i % 4 == 0 ? u"https://x/a.png"_s : u"null"_s}});
        // The limit of 9 is not reached here, as only three rows qualify. Once all twelve have a
        // picture, the same limit cuts the list to nine.
        QCOMPARE(CommunityDetailPage::withPictures(rows, 9).size(), 3);
        for (QJsonObject& r : rows)
            r.insert(u"avatar_url"_s, u"https://x/a.png"_s);
        QCOMPARE(CommunityDetailPage::withPictures(rows, 9).size(), 9);
        // The picture may also come under the key avatarUrl. The row is replaced as a whole, so
        // the other spelling cannot be what lets it through.
        rows[0] = QJsonObject{{u"avatarUrl"_s, u"https://x/b.png"_s}};
        QCOMPARE(CommunityDetailPage::withPictures(rows, 1).first().value(u"avatarUrl"_s),
                 QJsonValue(u"https://x/b.png"_s));
    }

    void membersFilterAndNewBadge_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QString() << QStringList{u"u1"_s, u"u2"_s, u"u3"_s};
        QTest::newRow("capitals") << u"SARA"_s << QStringList{u"u1"_s};
        QTest::newRow("user name") << u"omar_x"_s << QStringList{u"u2"_s};
        QTest::newRow("id") << u"u3"_s << QStringList{u"u3"_s};
        QTest::newRow("nobody") << u"zzz"_s << QStringList{};
    }
    void membersFilterAndNewBadge() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // Each row names its id differently (id, user_id, userId) and the names sit under
        // different keys as well, so both the filter and rowId have to know the variants. The
        // third row has no name at all.
        const QList<QJsonObject> rows{
            {{u"id"_s, u"u1"_s}, {u"full_name"_s, u"Sara Ali"_s}},
            {{u"user_id"_s, u"u2"_s}, {u"name"_s, u"عمر"_s}, {u"username"_s, u"omar_x"_s}},
            {{u"userId"_s, u"u3"_s}}};
        QStringList found;
        // The query is put in lower case before the call, so "SARA" arrives as "sara" and must
        // still find "Sara Ali".
        for (const QJsonObject& r : halvio::CommunityMembersPage::filterRows(rows, query.toLower()))
            found << halvio::CommunityMembersPage::rowId(r);
        QCOMPARE(found, ids);
        // One fixed moment serves both as the base of the joining dates and as the current time of
        // the check, so the limit cannot shift while the test runs.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto joined = [](const QDateTime& at) {
            return QJsonObject{{u"joined_at"_s, at.toString(Qt::ISODateWithMs)}};
        };
        using halvio::CommunityMembersPage;
        // The badge lasts less than four days: 3 days and 23 hours is still new, and exactly four
        // days is not. A date in the future counts as new, as a device clock running behind would
        // produce, while a text that is no date does not.
        QVERIFY(
            CommunityMembersPage::isNewMember(joined(now.addSecs(-(3 * 86400 + 23 * 3600))), now));
        QVERIFY(!CommunityMembersPage::isNewMember(joined(now.addDays(-4)), now));
        QVERIFY(CommunityMembersPage::isNewMember(joined(now.addDays(2)), now));
        QVERIFY(!CommunityMembersPage::isNewMember(QJsonObject{{u"joined_at"_s, u"soon"_s}}, now));
        // With neither a name nor a user name in the row, a general word for "user" is shown in
        // place of an empty line.
        QCOMPARE(CommunityMembersPage::displayName(rows[2]), u"مستخدم"_s);
    }

    // The share texts and the link the router knows.
    void theShareSheetsTexts() {
        // The name has two blanks in a row on purpose. The sentence and the subject must keep them
        // as they are, while in the hashtag each blank becomes one underscore, giving Book__Club.
        Community c;
        c.id = u"5b8f0b4e-0c1a-4f4c-9d1e-2a3b4c5d6e7f"_s;
        c.name = u"Book  Club"_s;
        QCOMPARE(halvio::ShareCommunitySheet::feedPostText(c),
                 u"شاهدوا هذا المجتمع: Book  Club\n\n\n\n#مجتمع #Book__Club"_s);
        QCOMPARE(halvio::ShareCommunitySheet::webLink(u"https://halvio.app/"_s, c.id),
                 u"https://halvio.app/community/"_s + c.id);
        QCOMPARE(halvio::ShareCommunitySheet::subject(c), u"مجتمع Book  Club على هالفيـو"_s);
    }

    // Pictures are judged by their content and size before they are decoded.
    void picturesAreCheckedBeforeDecoding_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<QString>("extension");
        // The name says JPG but the content is PNG. The test later asks for jpg from the prepared
        // bytes themselves, so the picture must really be encoded as JPEG and not only be named
        // so.
        QTest::newRow("avatar png") << u"Photo.JPG"_s << pictureBytes(QSize(1200, 900))
                                    << u"avatar"_s << QString() << u"jpg"_s;
        // JPEG has no alpha channel, so a see-through picture has to stay PNG. At 3000 px wide it
        // also exercises the limit on the longer side.
        QTest::newRow("transparent cover") << u"c.png"_s << pictureBytes(QSize(3000, 1000), true)
                                           << u"cover"_s << QString() << u"png"_s;
        QTest::newRow("html named png")
            << u"evil.png"_s << QByteArray("<html><script>alert(1)</script></html>") << u"cover"_s
            << CommunityImageRules::unsupportedText() << QString();
        QTest::newRow("20000 square") << u"big.png"_s << hugePngHeader(20000) << u"cover"_s
                                      << u"أبعاد الصورة كبيرة جدًا"_s << QString();
        // The first bytes are those of a JPEG but no picture follows, so the expected text speaks
        // of a damaged file. The blank after \xE0 also ends the escape, which would otherwise take
        // in further hex digits.
        QTest::newRow("corrupted jpeg")
            << u"broken.jpg"_s << QByteArray("\xFF\xD8\xFF\xE0 this is not a picture at all")
            << u"avatar"_s << u"تعذّر قراءة الصورة: الملف تالف أو غير مدعوم"_s << QString();
    }
    void picturesAreCheckedBeforeDecoding() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        // The result is either a text, which is the reason for the refusal, or the prepared
        // picture. A refused row ends the test early, because there is nothing prepared to look
        // at.
        const auto out = CommunityImageRules::prepare(writeFile(dir, name, bytes), kind);
        if (!refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(out));
            QCOMPARE(std::get<QString>(out), refusal);
            return;
        }
        QVERIFY(std::holds_alternative<CommunityImageRules::Prepared>(out));
        const auto& p = std::get<CommunityImageRules::Prepared>(out);
        QCOMPARE(p.type.extension, extension);
        // Detects the type from the bytes again, so that the extension reported with the picture
        // cannot differ from what is in it.
        QCOMPARE(CommunityImageRules::typeOf(p.bytes)->extension, extension);
        const QImage decoded = QImage::fromData(p.bytes);
        // The limit applies to the longer side, which is why the larger of width and height is
        // compared below. It depends on whether the picture is an avatar or a cover.
        const int side =
            kind == u"avatar" ? CommunityImageRules::kAvatarSide : CommunityImageRules::kCoverSide;
        QVERIFY(std::max(decoded.width(), decoded.height()) <= side);
    }

    // One byte over the bucket's limit is refused before the file is read.
    void aPictureOverTheLimitIsRefused() {
        QTemporaryDir dir;
        QFile f(dir.filePath(u"large.png"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file begins with a valid small picture and is then stretched to the wanted length,
        // so its size is the only reason to refuse it. Stretching avoids building that many bytes
        // in memory.
        f.write(pictureBytes(QSize(4, 4)));
        QVERIFY(f.resize(CommunityImageRules::kMaxFileBytes + 1));
        f.close();
        const auto out = CommunityImageRules::prepare(f.fileName(), u"avatar"_s);
        QVERIFY(std::holds_alternative<QString>(out));
        QCOMPARE(std::get<QString>(out), CommunityImageRules::tooLargeText());
    }

    void theRoleVocabularyOfTheRolesScreen() {
        using halvio::CommunityRolesManagerPage;
        // The colours depend on the exact spelling: "Manager" and "manager" are two different
        // entries, so changing the case of a role before the lookup would change its colour.
        QCOMPARE(CommunityRolesManagerPage::_roleIcon(u"Manager"_s), u"person"_s);
        QCOMPARE(CommunityRolesManagerPage::_roleColor(u"Manager"_s), QColor(0xB7, 0x1C, 0x1C));
        QCOMPARE(CommunityRolesManagerPage::_roleColor(u"manager"_s), QColor(0x1D, 0x4E, 0xD8));
        // An editor's menu leaves out the editor's own role and keeps a fixed order. The menu
        // depends on the current role in its length too: five entries here, six for a member.
        QCOMPARE(
            CommunityRolesManagerPage::menuRoles(u"editor"_s),
            (QStringList{u"manager"_s, u"author"_s, u"moderator"_s, u"analyst"_s, u"member"_s}));
        QCOMPARE(CommunityRolesManagerPage::menuRoles(u"member"_s).size(), 6);
        using halvio::CommunitySettingsPage;
        QCOMPARE(CommunitySettingsPage::joinTypeText(u"secret"_s), u"غير محدد"_s);
        // An unknown failure is shown with its original text behind a prefix. Only the known
        // refusal about ownership is turned into a sentence about missing permission, so that text
        // has to stay the same as the one the API returns.
        QCOMPARE(CommunitySettingsPage::saveFailureText(u"new row violates row-level security"_s),
                 u"خطأ في الحفظ: new row violates row-level security"_s);
        QCOMPARE(
            CommunitySettingsPage::saveFailureText(u"فقط مالك المجتمع يمكنه تعديل المعلومات"_s),
            u"ليس لديك صلاحية لتعديل هذا المجتمع"_s);
    }

    // ---- Against the backend ----

    // A renames the community and changes its cover; B's open page shows them after its
    // refresh; A makes B a moderator on the roles page, and B then sees the invite button with
    // invitations off.
    void theOwnersChangesReachTheMembersPage() {
        CommunityMember a(harness, u"page-owner"_s), b(harness, u"page-member"_s);
        QVERIFY(a.ok() && b.ok());
        const QString cid = made(a, u"نادي الكتاب"_s, false);
        QVERIFY(!cid.isEmpty());
        QVERIFY(join(b, cid));
        // B's page is opened before A changes anything, so it holds the old name, cover and role
        // until it is refreshed further down.
        CommunityWindow wb(b);
        CommunityDetailPage* page = wb.detail(read(b, cid));
        QVERIFY(waitFor([&] { return page->isMember() && page->postsLoaded(); }));
        // Both the rule and the screen are checked: a plain member may not invite while
        // invitations are off, and the button is missing altogether, not just hidden.
        QVERIFY(!page->_canInviteToCommunity());
        QVERIFY(!halvio::test::findByName(page, u"communityInviteButton"_s));
        QVERIFY(halvio::test::findByName(page, u"communityMoreOptionsButton"_s)->isVisible());

        CommunitiesApi::InfoChange rename;
        // The blanks around the name are there to be trimmed; the page is later expected to show
        // the name without them.
        rename.name = u"  نادي الروايات  "_s;
        QVERIFY(await(a.api->updateCommunityInfo(cid, rename)).ok());
        const QByteArray cover = pictureBytes(QSize(64, 32));
        const auto stored = await(a.api->uploadCommunityImage(cid, cover, u"cover"_s));
        QVERIFY2(stored.ok(), qPrintable(stored.describe()));
        QVERIFY(stored.value->contains(cid + u"/cover_"_s));

        CommunityWindow wa(a);
        auto* roles = wa.open(
            new halvio::CommunityRolesManagerPage(read(a, cid), a.api.get(), a.invites.get()));
        // The member list and A's right to manage must both have arrived before the role change,
        // which needs them. At that point A is the only one counted as management.
        QVERIFY(waitFor([&] { return roles->members().size() == 2 && roles->_canManage(); }));
        QCOMPARE(roles->managementCount(), 1);
        QVERIFY(await(roles->_changeRole(b.id(), u"moderator"_s)).ok());
        QCOMPARE(wa.snack(), u"تم تحديث الدور بنجاح"_s);

        // B's page is refreshed explicitly. The new role is still waited for separately below, so
        // the test does not assume that it has arrived when the refresh reports success.
        QVERIFY(await(page->_refreshAll()).ok());
        QVERIFY(waitFor([&] { return page->community().name == u"نادي الروايات"_s; }));
        QCOMPARE(page->community().coverUrl, std::optional<QString>(*stored.value));
        QVERIFY(waitFor([&] { return page->myRole() == u"moderator"_s; }));
        // Invitations are still off for the community, so it is the moderator role alone that now
        // gives B the right to invite.
        QVERIFY(page->_canInviteToCommunity());
        QVERIFY(
            waitFor([&] { return halvio::test::findByName(page, u"communityInviteButton"_s); }));
        QCOMPARE(halvio::test::findByName<QLabel>(page, u"communityDetailTitle"_s)->text(),
                 u"نادي الروايات"_s);

        // Neither B nor anybody but A changes the record, and says so in plain words.
        CommunitiesApi::InfoChange hijack;
        hijack.name = u"مختطف"_s;
        const auto refused = await(b.api->updateCommunityInfo(cid, hijack));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.otherError, u"فقط مالك المجتمع يمكنه تعديل المعلومات"_s);
        const auto picture = await(b.api->uploadCommunityImage(cid, cover, u"avatar"_s));
        QCOMPARE(picture.otherError, u"فقط مالك المجتمع يمكنه تغيير الصور"_s);
        const auto archive = await(b.api->archiveCommunity(cid, true));
        QCOMPARE(archive.otherError, u"فقط مالك المجتمع يمكنه أرشفة المجتمع"_s);
        // Bad input: an empty name and 10,000 characters of description change nothing.
        CommunitiesApi::InfoChange blank;
        blank.name = u"   "_s;
        QCOMPARE(await(a.api->updateCommunityInfo(cid, blank)).otherError, u"اسم المجتمع مطلوب"_s);
        CommunitiesApi::InfoChange longText;
        longText.description = QString(10000, u'ع');
        QCOMPARE(await(a.api->updateCommunityInfo(cid, longText)).otherError,
                 u"الوصف أطول من 5000 حرف"_s);
        // Reads the record once more after the refused calls: neither B's attempt nor the blank
        // name has replaced the name A gave it.
        QCOMPARE(read(a, cid).name, u"نادي الروايات"_s);
    }

    // B invites all its followers: one invitation each, a second run sends nothing new; A
    // archives the community and C's hub list drops it; A deletes it and its members,
    // invitations and pictures are gone.
    void invitingArchivingAndDeleting() {
        // The two followers are created with the same label and are still separate users, which
        // the expected count of two people relies on.
        CommunityMember a(harness, u"life-owner"_s), b(harness, u"life-member"_s),
            c(harness, u"life-outsider"_s), f1(harness, u"life-follower"_s),
            f2(harness, u"life-follower"_s);
        QVERIFY(a.ok() && b.ok() && c.ok() && f1.ok() && f2.ok());
        const QString cid = made(a, u"نادي الرحلات"_s);
        QVERIFY(join(b, cid));
        // The follow rows are written through the admin request before the invite page opens,
        // because that page loads B's followers through the window's services.
        for (CommunityMember* f : {&f1, &f2})
            harness.adminRest("POST", u"/rest/v1/follows"_s,
                              QJsonObject{{u"follower_id"_s, f->id()},
                                          {u"following_id"_s, b.id()},
                                          {u"status"_s, u"accepted"_s}});
        CommunityWindow wb(b);
        auto* invite =
            wb.open(new halvio::InviteFollowersPage(cid, u"نادي الرحلات"_s, wb.services));
        QVERIFY(waitFor([&] { return !invite->isLoading() && invite->people().size() == 2; }));
        QVERIFY(await(invite->_inviteAllFollowers()).ok());
        QCOMPARE(wb.snack(), u"تم إرسال 2 دعوة"_s);
        // The first message is removed so that the next check can only see the text of the second
        // run.
        halvio::clearSnackBars(wb.window.get());
        QVERIFY(await(invite->_inviteAllFollowers()).ok());
        QCOMPARE(wb.snack(), u"لا يوجد متابعون جدد لإرسال الدعوات"_s);
        // Counts the rows in the table itself, so two runs over two followers must have left two
        // invitations and not four, whatever the screen says.
        const QJsonArray invites =
            harness.adminRest("GET", u"/rest/v1/community_invites?community_id=eq."_s + cid)
                .toArray();
        QCOMPARE(invites.size(), 2);

        const QByteArray avatar = pictureBytes(QSize(40, 40));
        QVERIFY(await(a.api->uploadCommunityImage(cid, avatar, u"avatar"_s)).ok());
        // The pictures of a community lie in a folder named after its id. A listing that fails
        // counts as zero, so the check for exactly one picture also shows that the listing works
        // before the deletion is judged by it.
        const auto listed = [&] {
            return await(a.user->client().storage().from(CommunitiesApi::kImagesBucket).list(cid))
                .valueOr({})
                .size();
        };
        QCOMPARE(listed(), 1);

        // Asks for the hub list as the given user and looks for this community in it. C is checked
        // before and after the archiving, so its absence afterwards is a change and not a list
        // that lacked it from the start.
        const auto visibleTo = [&](CommunityMember& m) {
            const QList<Community> all = await(m.reads->fetchCommunities()).valueOr({});
            return std::any_of(all.begin(), all.end(),
                               [&](const Community& x) { return x.id == cid; });
        };
        QVERIFY(visibleTo(c));
        QVERIFY(await(a.api->archiveCommunity(cid, true)).ok());
        QVERIFY(!visibleTo(c));

        // This window opens after the archiving, so the settings page starts with a freshly read,
        // archived community and its facts must say so.
        CommunityWindow wa(a);
        auto* settings = wa.open(new halvio::CommunitySettingsPage(read(a, cid), wa.services));
        QVERIFY(waitFor([&] { return settings->members().size() == 2; }));
        QCOMPARE(halvio::test::findByName<QLabel>(settings, u"communityFacts"_s)
                     ->text()
                     .contains(u"الحالة: مؤرشف"_s),
                 true);
        halvio::test::click(halvio::test::findByName(settings, u"communityDeleteRow"_s));
        QPushButton* yes = nullptr;
        // The confirmation is not assumed to be there right after the click. The assignment inside
        // the condition keeps the button for the next click, and the search covers the whole
        // window because the button need not be inside the settings page.
        QVERIFY(waitFor([&] {
            return (yes = halvio::test::findByName<QPushButton>(wa.window.get(),
                                                                u"communityDeleteYes"_s));
        }));
        halvio::test::click(yes);
        QVERIFY(waitFor([&] { return wa.snack() == u"تم حذف المجتمع نهائياً بنجاح"_s; }));
        QVERIFY(
            harness.adminRest("GET", u"/rest/v1/communities?id=eq."_s + cid).toArray().isEmpty());
        QVERIFY(harness.adminRest("GET", u"/rest/v1/community_members?community_id=eq."_s + cid)
                    .toArray()
                    .isEmpty());
        QVERIFY(harness.adminRest("GET", u"/rest/v1/community_invites?community_id=eq."_s + cid)
                    .toArray()
                    .isEmpty());
        // The rows are gone once the success message shows, but the picture is waited for, so its
        // removal is allowed to finish a little later.
        QVERIFY(waitFor([&] { return listed() == 0; }));
    }

    // The share sheet's feed post lands as B's own post; the link copies the router's path.
    void sharingToTheFeed() {
        CommunityMember a(harness, u"share-owner"_s), b(harness, u"share-member"_s);
        QVERIFY(a.ok() && b.ok());
        const QString cid = made(a, u"نادي المشاركة"_s);
        CommunityWindow wb(b);
        // B has not joined here: the community is open, so B can read it, and the post goes to the
        // main feed and not into the community.
        auto* sheet = wb.open(new halvio::ShareCommunitySheet(read(b, cid), wb.services));
        QVERIFY(await(sheet->_shareToMainFeed()).ok());
        QVERIFY(waitFor([&] { return wb.snack() == u"تمت المشاركة في القسم الرئيسي"_s; }));
        const QJsonArray posts =
            harness.adminRest("GET", u"/rest/v1/posts?user_id=eq."_s + b.id()).toArray();
        QCOMPARE(posts.size(), 1);
        const QJsonObject post = posts.first().toObject();
        QVERIFY(
            post.value(u"content"_s).toString().startsWith(u"شاهدوا هذا المجتمع: نادي المشاركة"_s));
        // isNull() is true only for a JSON null and not for a missing key, so the column must be
        // in the answer and be empty. That is what makes it a post of the main feed.
        QVERIFY(post.value(u"community_id"_s).isNull());
    }

    // Search: "%" and "_" match only themselves; an outsider of a private community finds
    // neither posts nor members.
    void searchInsideTheCommunity() {
        CommunityMember a(harness, u"find-owner"_s), b(harness, u"find-member"_s),
            c(harness, u"find-outsider"_s);
        QVERIFY(a.ok() && b.ok() && c.ok());
        const QString cid = made(a, u"نادي البحث"_s);
        QVERIFY(join(b, cid));
        // The texts come in pairs that differ only in the special character. Taken as a pattern,
        // "50%" would also match the text with a plain 50, and "_" would match the blank in the
        // other file text, giving two hits where one is expected.
        for (const QString& text :
             {u"خصم 50% اليوم"_s, u"خصم 50 اليوم"_s, u"ملف_مهم"_s, u"ملف مهم"_s})
            harness.adminRest("POST", u"/rest/v1/posts"_s,
                              QJsonObject{{u"user_id"_s, a.id()},
                                          {u"content"_s, text},
                                          {u"community_id"_s, cid}});
        CommunityWindow wb(b);
        auto* search = wb.open(new halvio::CommunitySearchPage(read(b, cid), wb.services));
        // Returns the number of posts found, or -1 when the search does not finish, so a hanging
        // search cannot pass for one without results. It relies on setText marking the search as
        // running at once; otherwise the wait could end on the results of the previous text.
        const auto searchFor = [&](const QString& text) {
            search->field()->setText(text);
            return waitFor([&] { return !search->isSearching(); }) ? search->postResults().size()
                                                                   : -1;
        };
        QCOMPARE(searchFor(u"50%"_s), 1);
        QCOMPARE(searchFor(u"ملف_"_s), 1);
        QCOMPARE(searchFor(u"خصم"_s), 2);
        // A blank after the words starts nothing new; an emptied field shows the prompt again.
        halvio::test::type(search->field(), u" "_s);
        QCOMPARE(search->lastSearch(), u"خصم"_s);
        QVERIFY(!search->isSearching());
        // Clearing takes effect at once: the last search and both result lists are checked without
        // waiting.
        search->field()->clear();
        QVERIFY(search->lastSearch().isEmpty());
        QVERIFY(search->postResults().isEmpty() && search->memberResults().isEmpty());

        CommunitiesApi::Settings closed;
        closed.isPrivate = true;
        QVERIFY(await(a.api->updateCommunitySettings(cid, closed)).ok());
        // C asks the API directly and not through a screen. A refusal and an empty answer both
        // count as finding nothing.
        QVERIFY(await(c.reads->searchCommunityPosts(cid, u"خصم"_s)).valueOr({}).isEmpty());
        QVERIFY(await(c.reads->searchCommunityMembers(cid, u"a"_s)).valueOr({}).isEmpty());
        // The member still finds both posts, which shows that the closed community hides them from
        // C and that they have not simply disappeared.
        QCOMPARE(await(b.reads->searchCommunityPosts(cid, u"خصم"_s)).valueOr({}).size(), 2);
    }

    // "/community/not-a-uuid" says the community is not there; a real id shows its page.
    void theRouteShowsThePage() {
        CommunityMember a(harness, u"route-owner"_s);
        QVERIFY(a.ok());
        const QString cid = made(a, u"نادي المسار"_s);
        CommunityWindow w(a);
        // The malformed id is answered at once, so no wait is needed. The random but well-formed
        // id further down can only be judged by asking the backend, so that text is waited for.
        auto* bad = w.open(new halvio::CommunityRoutePage(u"not-a-uuid"_s, w.services));
        QVERIFY(halvio::test::findByText(bad, u"المجتمع غير موجود"_s));
        auto* good = w.open(new halvio::CommunityRoutePage(cid, w.services));
        auto* page = good->findChild<CommunityDetailPage*>();
        QVERIFY(page);
        QVERIFY(waitFor([&] { return page->community().name == u"نادي المسار"_s; }));
        // Being the owner and being a member are separate facts about the viewer, and the creator
        // of a community must end up with both before the settings button is checked.
        QVERIFY(waitFor([&] { return page->isOwner() && page->isMember(); }));
        QVERIFY(halvio::test::findByName(page, u"communitySettingsButton"_s)->isVisible());
        auto* gone = w.open(new halvio::CommunityRoutePage(
            QUuid::createUuid().toString(QUuid::WithoutBraces), w.services));
        QVERIFY(waitFor([&] { return halvio::test::findByText(gone, u"المجتمع غير موجود"_s); }));
    }

    // Opened by its route with only the id, the page's actions wait for the community's first
    // read: a private community's join button stays off and neither menu shows before it is
    // known whose community it is.
    void actionsWaitForTheFirstRead_data() {
        QTest::addColumn<bool>("owner");
        QTest::newRow("its owner") << true;
        QTest::newRow("a stranger") << false;
    }
    void actionsWaitForTheFirstRead() {
        QFETCH(bool, owner);
        CommunityMember a(harness, u"first-read-owner"_s);
        QVERIFY(a.ok());
        const QString cid = made(a, u"نادي الانتظار"_s);
        CommunitiesApi::Settings closed;
        closed.isPrivate = true;
        QVERIFY(await(a.api->updateCommunitySettings(cid, closed)).ok());

        // Declared before the client that sends its requests through it, so it is destroyed after
        // the client.
        halvio::test::UnreachableNetwork network;
        auto options = harness.clientOptions();
        options.networkAccessManager = &network;
        // A request that gets no answer ends after three seconds, so the silent phase cannot hold
        // up the refresh that follows for long.
        options.requestTimeout = std::chrono::seconds(3);
        auto client = harness.makeClient(options);
        const halvio::test::BackendHarness::User viewer =
            owner ? a.user->user() : harness.createUser(u"first-read-viewer"_s);
        QCOMPARE(halvio::test::signInClient(*client, viewer), QString());
        {
            // The services and the window live in an inner scope, so they are gone before the
            // client is asked to settle at the end.
            const std::shared_ptr<halvio::AppServices> root =
                halvio::AppServices::forClient(*client);
            // Only the communities path stays without an answer. Everything else goes on working,
            // so the page is held back by this one read, and the mode is set before the page is
            // opened so that its first read is already caught.
            network.setMode(halvio::test::UnreachableNetwork::Mode::Silent,
                            u"/rest/v1/communities"_s);
            RouteWindow shown(cid, *root, 900);
            CommunityDetailPage* page = shown.page;
            QVERIFY(page);
            QPushButton* join = nullptr;
            QVERIFY(waitFor([&] {
                join = halvio::test::findByName<QPushButton>(page, u"communityJoinButton"_s);
                return join != nullptr;
            }));
            // At this point the page knows only the id. Even for the owner the settings button
            // must not show, and for the stranger the join button must not be usable.
            QVERIFY(!page->communityRead());
            QVERIFY(!join->isEnabled());
            QVERIFY(!halvio::test::findByName(page, u"communitySettingsButton"_s)->isVisible());
            QVERIFY(!halvio::test::findByName(page, u"communityMoreOptionsButton"_s)->isVisible());

            // The network has to answer again before the click, since the refresh is what brings
            // the missing read. The longer limit of 20 seconds leaves room for the earlier request
            // to time out first.
            network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
            halvio::test::findByName<QPushButton>(page, u"communityPanelRefresh"_s)->click();
            QVERIFY(waitFor([&] { return page->communityRead(); }, 20000));
            QCOMPARE(page->community().name, u"نادي الانتظار"_s);
            // Exactly one of the two menus appears once the owner is known: the settings for the
            // owner, the other options for the stranger.
            QCOMPARE(halvio::test::findByName(page, u"communitySettingsButton"_s)->isVisible(),
                     owner);
            QCOMPARE(halvio::test::findByName(page, u"communityMoreOptionsButton"_s)->isVisible(),
                     !owner);
            // The join button is looked up again because the earlier pointer may belong to a
            // header that has since been rebuilt.
            QVERIFY(waitFor([&] {
                join = halvio::test::findByName<QPushButton>(page, u"communityJoinButton"_s);
                return join && page->isMember() == owner;
            }));
            // The community is private, so for the stranger the button must stay off even after
            // the read. For the owner either state is accepted.
            QVERIFY(!join->isEnabled() || owner);
        }
        QVERIFY(halvio::test::settleClient(*client));
    }

    // When the members' profiles cannot be read, the names the device already knows stand in
    // for them, on the members page opened from the community page.
    void membersFallBackToTheProfileCache() {
        CommunityMember b(harness, u"cached-member"_s);
        QVERIFY(b.ok());
        halvio::test::UnreachableNetwork network;
        auto options = harness.clientOptions();
        options.networkAccessManager = &network;
        auto client = harness.makeClient(options);
        const halvio::test::BackendHarness::User owner = harness.createUser(u"cached-owner"_s);
        QCOMPARE(halvio::test::signInClient(*client, owner), QString());
        {
            const std::shared_ptr<halvio::AppServices> root =
                halvio::AppServices::forClient(*client);
            CommunitiesApi::NewCommunity c;
            c.name = u"نادي الذاكرة"_s;
            HALVIO_AWAIT_OK(cid, root->communities().createCommunity(c));
            QVERIFY(join(b, *cid.value));
            // Part of B's id goes into the name, so this text is particular to this run and exists
            // only in the cache. Finding it on the screen shows that the cache was used.
            const QString remembered = u"سارة من الذاكرة "_s + b.id().left(6);
            // This is a copy of the stored map: the entry is added to the copy, and only the set()
            // below puts the changed map in place.
            auto cache = root->accounts().profileCache().value();
            halvio::UserProfile known;
            known.id = b.id();
            known.name = remembered;
            cache.insert(b.id(), known);
            root->accounts().profileCache().set(cache);

            // Refused only now, because signing in, creating the community and joining it need a
            // working network. The member rows still load; just the profiles behind them fail.
            network.setMode(halvio::test::UnreachableNetwork::Mode::Refused,
                            u"/rest/v1/profiles"_s);
            RouteWindow shown(*cid.value, *root, 1400);
            CommunityDetailPage* page = shown.page;
            QVERIFY(page && waitFor([&] { return page->communityRead(); }, 20000));
            halvio::test::findByName<QPushButton>(page, u"communityPanelMembers"_s)->click();
            halvio::CommunityMembersPage* members = nullptr;
            // The navigator may still show the community page in the first rounds, for which the
            // cast gives null. Both members, owner and B, must be listed even though no profile
            // could be read.
            QVERIFY(waitFor([&] {
                members =
                    qobject_cast<halvio::CommunityMembersPage*>(shown.navigator.currentPage());
                return members && !members->isLoading() && members->allMembers().size() == 2;
            }));
            QVERIFY(waitFor([&] { return halvio::test::findByText(members, remembered); }));
            network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        }
        QVERIFY(halvio::test::settleClient(*client));
    }

    // The counts, the tab labels and the side panel are the community's, not the first page of
    // posts; a refresh keeps as many posts as the user had reached.
    void countsAreTheCommunitysAndARefreshKeepsThePlace() {
        CommunityMember a(harness, u"counts-owner"_s);
        QVERIFY(a.ok());
        const QString cid = made(a, u"نادي الأعداد"_s);
        // The creation time starts an hour back and moves on by a second per number, so post 0 is
        // the oldest and a higher number is always newer. With 55 posts, numbers 0 to 2 are the
        // pictures and fall outside the newest 50.
        const auto post = [&](int i, bool image) {
            QJsonObject row{
                {u"user_id"_s, a.id()},
                {u"content"_s, u"منشور %1"_s.arg(i)},
                {u"community_id"_s, cid},
                {u"created_at"_s,
                 QDateTime::currentDateTimeUtc().addSecs(-3600 + i).toString(Qt::ISODateWithMs)}};
            if (image) {
                row.insert(u"type"_s, u"image"_s);
                row.insert(u"media_url"_s, u"https://cdn.example/%1.png"_s.arg(i));
            }
            harness.adminRest("POST", u"/rest/v1/posts"_s, row);
        };
        // The pictures are the oldest: none of them is on the first page.
        for (int i = 0; i < 55; ++i)
            post(i, i < 3);
        const std::shared_ptr<halvio::AppServices> root =
            halvio::AppServices::forClient(a.user->client());
        RouteWindow shown(cid, *root, 1400);
        CommunityDetailPage* page = shown.page;
        QVERIFY(page);
        // The header is built again with each change: its tabs are looked up each time.
        const auto tab = [&](int index) {
            // An empty text stands for a header that is not built at the moment, so a waiting
            // check simply tries again instead of using an old tab bar.
            auto* tabs = halvio::test::findByName<QTabBar>(page, u"communityTabs"_s);
            return tabs ? tabs->tabText(index) : QString();
        };
        QVERIFY(waitFor([&] { return page->postsLoaded() && tab(0) == u"الكل (55)"; }, 20000));
        // Only 50 posts are loaded while the label says 55, and the picture tab says 3 although
        // none of the loaded posts is a picture. Counting the loaded rows would therefore give
        // wrong labels.
        QCOMPARE(page->allPosts().size(), 50);
        QCOMPARE(tab(1), u"صور (3)"_s);
        QVERIFY(halvio::test::findByName<QLabel>(page, u"communityInfoStats"_s)
                    ->text()
                    .startsWith(u"المنشورات: 55\n"_s));
        QVERIFY(halvio::test::findByName<QLabel>(page, u"communityCountsText"_s)
                    ->text()
                    .startsWith(CommunityDetailPage::formatCount(55) + u" منشورات"_s));

        // The user scrolls down to the next page.
        auto* list = halvio::test::findByName<halvio::LazyList>(page, u"communityDetailList"_s);
        // The scrolling is repeated in every round because the number of rows can change while the
        // next page loads, and the last row is then a different one.
        QVERIFY(waitFor(
            [&] {
                list->scrollToRow(list->rowCount() - 1);
                return page->allPosts().size() == 55;
            },
            20000));
        // The new post is the newest of all. Expecting 56 means that the refresh keeps the 55
        // already reached and adds this one; falling back to the first page would give 50.
        post(55, false);
        halvio::test::findByName<QPushButton>(page, u"communityPanelRefresh"_s)->click();
        QVERIFY(waitFor([&] { return page->allPosts().size() == 56; }, 20000));
        // Back at the top, the header has the new count.
        list->setScrollOffset(0);
        QVERIFY(waitFor([&] { return tab(0) == u"الكل (56)"; }));
        QVERIFY(a.user->settle());
    }

    // Scrolling fades the avatar in proportion and repaints it only when it changes.
    void theHeaderFades() {
        CommunityMember a(harness, u"fade-owner"_s);
        QVERIFY(a.ok());
        const QString cid = made(a, u"نادي الظل"_s);
        for (int i = 0; i < 12; ++i)
            harness.adminRest(
                "POST", u"/rest/v1/posts"_s,
                QJsonObject{{u"user_id"_s, a.id()},
                            {u"content"_s, QString(u"منشور طويل رقم %1\n\n\n\n\n"_s.arg(i))},
                            {u"community_id"_s, cid}});
        CommunityWindow w(a);
        CommunityDetailPage* page = w.detail(read(a, cid));
        QVERIFY(waitFor([&] { return page->allPosts().size() == 12; }));
        // At 70 px the avatar has moved up by 20 and is half faded. At 300 px it has moved by 40
        // and is fully faded, so both values stop at an end and do not keep growing with the
        // distance.
        page->list()->setScrollOffset(70);
        QCOMPARE(page->avatarOffset(), -20.0);
        QCOMPARE(page->avatarOpacity(), 0.5);
        // The scroll handler is called again at the same offset: the values stay the same, so the
        // counter of repaints must not move.
        const int repaints = page->avatarRepaints();
        page->_onScroll();
        QCOMPARE(page->avatarRepaints(), repaints);
        page->list()->setScrollOffset(300);
        QCOMPARE(page->avatarOffset(), -40.0);
        QCOMPARE(page->avatarOpacity(), 0.0);
        page->list()->setScrollOffset(0);
        QCOMPARE(page->avatarOpacity(), 1.0);
        page->setCurrentTab(CommunityDetailPage::About);
        QVERIFY(waitFor([&] { return halvio::test::findByName(page, u"communityAbout"_s); }));
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Five widths in two themes make ten rows, each named after its pair, such as "900 dark".
        for (int width : {500, 900, 1024, 1320, 1400})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(u"%1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)))
                    << width << dark;
    }
    void screenshots() {
        QFETCH(int, width);
        // The theme belongs to the whole application, so it is applied before any window is built
        // and set back to light at the end.
        QFETCH(bool, dark);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // Goes behind each picture's name, so the ten rows do not overwrite each other: the first
        // one at 900 px in dark becomes community_page_900_dark.
        const QString suffix = u"_"_s + QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        CommunityMember a(harness, u"shots-owner"_s), b(harness, u"shots-member"_s);
        QVERIFY(a.ok() && b.ok());
        const QString cid = made(a, u"محبو القراءة"_s);
        QVERIFY(join(b, cid));
        harness.adminRest("POST", u"/rest/v1/posts"_s,
                          QJsonObject{{u"user_id"_s, a.id()},
                                      {u"content"_s, u"اقتراح كتاب الأسبوع"_s},
                                      {u"community_id"_s, cid}});
        CommunityWindow w(a, width);
        // The short wait lets pending layout and painting happen before the window is saved. The
        // whole window is taken, so whichever page was pushed last is in the picture.
        const auto shot = [&](const QString& name) {
            QTest::qWait(150);
            halvio::test::saveScreenshot(w.window.get(), name + suffix);
        };
        CommunityDetailPage* page = w.detail(read(a, cid));
        QVERIFY(waitFor([&] { return page->postsLoaded() && page->memberRowCount() == 2; }));
        shot(u"community_page"_s);
        // Relies on the tab values from Photos to About following each other without a gap. The
        // tab the page opens with was already saved by the line above.
        for (int tab = CommunityDetailPage::Photos; tab <= CommunityDetailPage::About; ++tab) {
            page->setCurrentTab(tab);
            shot(u"community_page_tab%1"_s.arg(tab));
        }
        auto* members = w.open(new halvio::CommunityMembersPage(read(a, cid), a.api.get()));
        QVERIFY(waitFor([&] { return !members->isLoading(); }));
        shot(u"community_members"_s);
        auto* roles = w.open(
            new halvio::CommunityRolesManagerPage(read(a, cid), a.api.get(), a.invites.get()));
        QVERIFY(waitFor([&] { return roles->members().size() == 2; }));
        shot(u"community_roles"_s);
        auto* settings = w.open(new halvio::CommunitySettingsPage(read(a, cid), w.services));
        // The four is written out here, so it has to follow when the settings page gains or loses
        // a tab.
        for (int tab = 0; tab < 4; ++tab) {
            settings->tabs()->setCurrentIndex(tab);
            shot(u"community_settings_tab%1"_s.arg(tab));
        }
        auto* search = w.open(new halvio::CommunitySearchPage(read(a, cid), w.services));
        search->field()->setText(u"كتاب"_s);
        QVERIFY(waitFor([&] { return !search->isSearching(); }));
        shot(u"community_search"_s);
        w.open(new halvio::InviteFollowersPage(cid, u"محبو القراءة"_s, w.services));
        shot(u"community_invite_followers"_s);
        w.open(new halvio::ShareCommunitySheet(read(a, cid), w.services));
        shot(u"community_share"_s);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it, as the last line does.
HALVIO_REGISTER_TEST(CommunityDetailScreensTest)

#include "community_detail_screens_test.moc"
