/*
 * Checks, on literal JSON and plain values, how rows turn into group and message records and which
 * answers the group rules give for them. A slot with a partner ending in _data runs once per row
 * of that table, and QTEST compares the result with the named column of the current row; the other
 * slots are straight sequences of checks. The slots share no state, so their order does not
 * matter. Arabic texts are compared word for word, so rewording a label or a refusal means
 * changing it here too.
 */
#include "app/groups/chat_group.h"
#include "app/groups/chat_group_message.h"
#include "app/groups/group_rules.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ChatGroup;
using halvio::ChatGroupMessage;
namespace rules = halvio::group_rules;

namespace {
// The literal must be valid JSON: malformed text parses to a null document whose object() is
// empty, which is the same as a row without a creation time.
QJsonObject row(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

class GroupRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is the smallest one that yields a group, a creation time plus the keys under test,
    // so the other expected values in the line are the defaults.
    void groupRows_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("inSearch");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QStringList>("questions");
        const QString at = u"\"created_at\":\"2026-01-02T03:04:05Z\""_s;
        // The rest is pasted directly behind created_at, so it has to begin with a comma. It is
        // read as UTF-8 because some rows hold Arabic.
        auto j = [&](const char* rest) {
            return (u"{"_s + at + QString::fromUtf8(rest) + u"}"_s).toUtf8();
        };
        // With no is_disabled key the state is taken from is_active, inverted: false there gives a
        // disabled group.
        QTest::newRow("only is_active false")
            << j(",\"is_active\":false") << true << true << QString() << QStringList();
        QTest::newRow("is_disabled false, active") << j(",\"is_disabled\":false,\"is_active\":true")
                                                   << false << true << QString() << QStringList();
        // The two keys contradict each other here; is_disabled decides and is_active is not
        // consulted.
        QTest::newRow("is_disabled wins") << j(",\"is_disabled\":true,\"is_active\":true") << true
                                          << true << QString() << QStringList();
        QTest::newRow("explicit false hides")
            << j(",\"show_in_search\":false") << false << false << QString() << QStringList();
        // Only an explicit false hides a group from search. A null counts like a missing key and
        // leaves it visible.
        QTest::newRow("null keeps search")
            << j(",\"show_in_search\":null") << false << true << QString() << QStringList();
        QTest::newRow("camelCase avatar")
            << j(",\"avatarUrl\":\"b.jpg\"") << false << true << u"b.jpg"_s << QStringList();
        QTest::newRow("snake_case wins") << j(",\"avatarUrl\":\"b.jpg\",\"avatar_url\":\"a.jpg\"")
                                         << false << true << u"a.jpg"_s << QStringList();
        // Of the four entries the blank one and the null are dropped. The last keeps its outer
        // spaces, so blankness is tested on the text but the entry itself is not trimmed.
        QTest::newRow("questions cleaned")
            << j(",\"join_questions\":[\"لماذا؟\",\"  \",null,\" من أين؟ \"]") << false << true
            << QString() << QStringList{u"لماذا؟"_s, u" من أين؟ "_s};
        QTest::newRow("questions not a list")
            << j(",\"join_questions\":\"x\"") << false << true << QString() << QStringList();
    }
    void groupRows() {
        QFETCH(QByteArray, json);
        const auto g = ChatGroup::fromMap(QJsonDocument::fromJson(json).object());
        QVERIFY(g);
        QTEST(g->isDisabled, "disabled");
        QTEST(g->showInSearch, "inSearch");
        QTEST(g->avatarUrl, "avatar");
        QTEST(g->joinQuestions, "questions");
        // No row in the table sets these three, so they check the defaults. They also show that a
        // row without id and name still gives a group.
        QCOMPARE(g->privacy, u"private"_s);
        QCOMPARE(g->invitePermission, u"admins"_s);
        QCOMPARE(g->messagePermission, u"all"_s);
    }

    // Without a readable creation time there is no group; times go out in UTC.
    void creationTimeAndUtc() {
        QVERIFY(!ChatGroup::fromMap(row("{\"id\":\"x\",\"name\":\"n\"}")));
        QVERIFY(!ChatGroup::fromMap(row("{\"id\":\"x\",\"created_at\":\"yesterday\"}")));
        // The camelCase spelling of the creation time is accepted as well; toMap() below writes
        // the snake_case one.
        ChatGroup g =
            *ChatGroup::fromMap(row("{\"id\":\"x\",\"createdAt\":\"2026-01-02T03:04:05Z\"}"));
        // Noon at three hours east of UTC is 09:00 in UTC, the value expected in the map.
        g.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone(3 * 3600));
        const QJsonObject m = g.toMap();
        QCOMPARE(m.value(u"created_at"_s).toString(), u"2026-03-01T09:00:00.000Z"_s);
        // value() gives Undefined for a missing key, and isNull() is false for that, so this
        // passes only if the key is written with an explicit null.
        QVERIFY(m.value(u"archived_at"_s).isNull());
        QVERIFY(!m.contains(u"is_active"_s));
        // An exact count: a key added to or dropped from toMap() must be matched here.
        QCOMPARE(m.keys().size(), 16);
        const auto back = ChatGroup::fromMap(m);
        QVERIFY(back);
        // QDateTime compares instants, so the UTC time read back equals the one at +03:00.
        QCOMPARE(back->createdAt, g.createdAt);
    }

    void messageRows() {
        const auto plain = ChatGroupMessage::fromMap(
            row("{\"id\":\"1\",\"created_at\":\"2026-01-02T03:04:05Z\"}"));
        QVERIFY(plain);
        QCOMPARE(plain->messageType, u"text"_s);
        QCOMPARE(plain->content, QString());
        // A creation time that is a number refuses the message; so does content of the wrong type
        // below, although missing content is accepted as empty.
        QVERIFY(!ChatGroupMessage::fromMap(row("{\"id\":\"1\",\"created_at\":5}")));
        QVERIFY(!ChatGroupMessage::fromMap(
            row("{\"id\":\"1\",\"created_at\":\"2026-01-02T03:04:05Z\",\"content\":3}")));
        // The name shown comes from the attachments object, not from the stored path, which would
        // give 1.pdf.
        const auto file = ChatGroupMessage::fromMap(
            row("{\"id\":\"2\",\"created_at\":\"2026-01-02T03:04:05Z\",\"message_type\":\"file\","
                "\"content\":\"groups/g/1.pdf\",\"attachments\":{\"name\":\"تقرير.PDF\"}}"));
        QVERIFY(file);
        QCOMPARE(rules::fileNameOf(*file), u"تقرير.PDF"_s);
        QCOMPARE(rules::extensionLabel(rules::fileNameOf(*file)), u"PDF"_s);
        // The cache form must be readable by fromMap() again without losing the file name.
        QCOMPARE(ChatGroupMessage::fromMap(file->toCacheMap())->fileName, file->fileName);
    }

    void replyPreview_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("label");
        QTest::newRow("picture") << u"image"_s << u"groups/g/1.jpg"_s << u"صورة"_s;
        QTest::newRow("voice") << u"audio"_s << u"groups/g/1.m4a"_s << u"رسالة صوتية"_s;
        QTest::newRow("www") << u"text"_s << u"www.example.org مرحبا"_s << u"رابط"_s;
        QTest::newRow("https") << u"text"_s << u" https://example.org "_s << u"رابط"_s;
        QTest::newRow("stored file") << u"file"_s << u"groups/g/1.pdf"_s << u"رابط"_s;
        QTest::newRow("text trimmed") << u"text"_s << u"  أهلا  "_s << u"أهلا"_s;
    }
    void replyPreview() {
        QFETCH(QString, type);
        QFETCH(QString, content);
        ChatGroupMessage m;
        m.messageType = type;
        m.content = content;
        QTEST(rules::replyPreviewText(m), "label");
    }

    // An empty refusal column stands for an accepted file, since files() turns a missing refusal
    // into an empty string.
    void files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("upper-case allowed") << u"Report.PDF"_s << qint64(10) << QString();
        // The limit itself is still accepted; one byte more is not.
        QTest::newRow("exactly the limit") << u"a.zip"_s << rules::kMaxFileBytes << QString();
        // Size and type are both wrong in this row, and the size message has to win.
        QTest::newRow("one byte over, checked first")
            << u"a.xyz"_s << rules::kMaxFileBytes + 1
            << u"حجم الملف أكبر من الحد المسموح (1000MB)"_s;
        // Without a dot in the name the extension is empty, so the message ends in a bare dot. The
        // next row shows that the extension is quoted in lower case.
        QTest::newRow("no extension") << u"README"_s << qint64(1) << u"نوع الملف غير مدعوم: ."_s;
        QTest::newRow("unknown type") << u"a.XYZ"_s << qint64(1) << u"نوع الملف غير مدعوم: .xyz"_s;
    }
    void files() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QTEST(rules::fileRefusal(name, size).value_or(QString()), "refusal");
    }

    // The search text is one quoted value: commas, parentheses, quotes and wildcards in it
    // are only text.
    void searchFilter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filter");
        QTest::newRow("plain") << u"قهوة"_s << u"name.ilike.\"%قهوة%\",username.ilike.\"%قهوة%\""_s;
        QTest::newRow("syntax") << u"a,b.(c)"_s
                                << u"name.ilike.\"%a,b.(c)%\",username.ilike.\"%a,b.(c)%\""_s;
        // Two layers of escaping: % becomes \% so that it is no wildcard, then the backslash is
        // doubled inside the quoted value, giving \\%. The outer % signs are added afterwards and
        // stay wildcards.
        QTest::newRow("wildcards")
            << u"50%_x"_s << u"name.ilike.\"%50\\\\%\\\\_x%\",username.ilike.\"%50\\\\%\\\\_x%\""_s;
        // The order of the layers shows here. The final backslash is doubled for the pattern and
        // again for the quoting, making four, while the quote gets one backslash from the quoting
        // alone. Quoting first would have its own backslashes doubled and end the value early.
        QTest::newRow("quote and backslash")
            << u"a\"b\\"_s
            << u"name.ilike.\"%a\\\"b\\\\\\\\%\",username.ilike.\"%a\\\"b\\\\\\\\%\""_s;
    }
    void searchFilter() {
        QFETCH(QString, text);
        QTEST(rules::containsAnyFilter({u"name"_s, u"username"_s}, text), "filter");
    }

    void rights() {
        // An owner manages an admin but not an owner, an admin manages plain members only, and a
        // member manages nobody, not even another member.
        QVERIFY(rules::canManageMember(true, u"owner"_s, u"admin"_s));
        QVERIFY(!rules::canManageMember(true, u"owner"_s, u"owner"_s));
        QVERIFY(rules::canManageMember(false, u"admin"_s, u"member"_s));
        QVERIFY(!rules::canManageMember(false, u"admin"_s, u"admin"_s));
        QVERIFY(!rules::canManageMember(false, u"member"_s, u"member"_s));
        // The same member is refused under "admins" and let through under "members"; the owner may
        // invite under either setting tried here.
        QVERIFY(!rules::canInviteMembers(false, true, u"member"_s, u"admins"_s));
        QVERIFY(rules::canInviteMembers(false, true, u"member"_s, u"members"_s));
        QVERIFY(rules::canInviteMembers(true, true, u"owner"_s, u"admins"_s));
        // The flag picks between the app's own scheme and the web address. The base ends in a
        // slash, and the result must not double it.
        QCOMPARE(rules::inviteLink(u"ab"_s, false, u"https://halvio.example/"_s),
                 u"halvio://group-invite/ab"_s);
        QCOMPARE(rules::inviteLink(u"ab"_s, true, u"https://halvio.example/"_s),
                 u"https://halvio.example/group-invite/ab"_s);
        QVERIFY(!rules::isWellFormedToken(u"'; drop table x; --"_s));
        QVERIFY(rules::isWellFormedToken(QString(64, u'a')));
        // A result means refusal. Five join questions pass and six do not, which pins the limit
        // from both sides.
        QVERIFY(rules::groupTextRefusal(QString(10000, u'س'), {}, {}));
        QVERIFY(rules::groupTextRefusal(u"n"_s, {}, QStringList(6, u"؟"_s)));
        QVERIFY(!rules::groupTextRefusal(u"n"_s, {}, QStringList(5, u"؟"_s)));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, after the class has been
// declared.
HALVIO_REGISTER_TEST(GroupRecordsTest)

#include "group_records_test.moc"
