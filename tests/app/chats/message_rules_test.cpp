// The decisions of a message bubble and of the composer, without widgets or a backend: the clock
// and date-line texts, the read mark, the content kind, the file row's name, the reaction
// counts of a choice, the swipe directions, what the composer refuses, and safe download names.
#include "app/chats/chat_attachment_rules.h"
#include "app/chats/chat_reactions.h"
#include "app/chats/message_bubble_rules.h"
#include "platform/media/safe_download.h"
#include "platform/stickers/giphy_stickers.h"
#include "tests/support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using Content = MessageBubbleRules::Content;
using Swipe = MessageBubbleRules::Swipe;

namespace {
// Stands for the signed-in user's id: a message whose senderId equals it is an outgoing one.
const QString kMe = u"me"_s;
// The heart is two code points, U+2764 and the variation selector U+FE0F. Tests below depend on
// the difference, since the first code point alone is not taken for the heart.
const QString kHeart = QString::fromUtf8("\u2764\uFE0F");

// Fills in just the fields the read mark depends on. Leaving out readAt makes an unread message.
Message message(const QString& id, const QString& sender, const QDateTime& at,
                std::optional<QDateTime> readAt = std::nullopt) {
    Message m;
    m.id = id;
    m.senderId = sender;
    m.createdAt = at;
    m.readAt = readAt;
    return m;
}

using Counts = QMap<QString, int>;

// Bitwise CRC-32 as PNG chunks need it, so that the header built by hand below passes the reader's
// checksum. The register starts with all bits set and is inverted at the end.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // Each step shifts out one bit. The term 0u - (crc & 1u) is all ones when that bit was set
        // and zero otherwise, so the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

// Lets the two enums be column types, so a failing row is compared as Content or Swipe and not as
// a bare number.
Q_DECLARE_METATYPE(Content)
Q_DECLARE_METATYPE(Swipe)

class MessageRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clockTexts_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        // The hour is on a 12-hour clock and unpadded, while the minute keeps two digits: 13:05
        // becomes 1:05 with the afternoon letter.
        QTest::newRow("afternoon") << 13 << 5 << u"١:٠٥ م"_s;
        // Hour 0 must read as 12 with the morning letter, and hour 12 below as 12 with the
        // afternoon one. A plain remainder by 12 would show 0 for both.
        QTest::newRow("after midnight") << 0 << 30 << u"١٢:٣٠ ص"_s;
        QTest::newRow("noon") << 12 << 0 << u"١٢:٠٠ م"_s;
        QTest::newRow("before noon") << 11 << 59 << u"١١:٥٩ ص"_s;
    }
    void clockTexts() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // The date is arbitrary, since the text holds only the time of day.
        const QDateTime at(QDate(2026, 3, 4), QTime(hour, minute));
        QCOMPARE(MessageBubbleRules::formatMessageTime(at), expected);
    }

    // Whole 24-hour periods decide the line, not calendar days.
    void dateLines_data() {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("prefix");
        // The current time is passed in as a column rather than taken from the clock, so the
        // weekday and year rows hold on whatever day the test runs.
        const QDateTime now(QDate(2026, 12, 17), QTime(10, 0)); // a Thursday
        QTest::addColumn<QDateTime>("now");
        // 23 hours before Thursday 10:00 is Wednesday 11:00, yet the line still says today because
        // no full 24 hours have passed. Two hours earlier, at Wednesday 09:00, it says yesterday.
        QTest::newRow("23 hours, previous day") << now.addSecs(-23 * 3600) << u"اليوم "_s << now;
        QTest::newRow("25 hours") << now.addSecs(-25 * 3600) << u"أمس "_s << now;
        QTest::newRow("6 days: weekday") << now.addDays(-6) << u"الجمعة "_s << now;
        // A time in the future gives a negative difference. Three days ahead is Sunday the 20th
        // and gets its weekday name, not the word for today.
        QTest::newRow("ahead of the clock") << now.addDays(3) << u"الأحد "_s << now;
        // Past a week the line turns to day and month, here the 9th of December. The year is added
        // only when it differs from the current one, as the next row shows.
        QTest::newRow("8 days, this year") << now.addDays(-8) << u"٩ ديسمبر "_s << now;
        QTest::newRow("last year")
            << QDateTime(QDate(2025, 2, 1), QTime(9, 0)) << u"١ فبراير ٢٠٢٥ "_s << now;
    }
    void dateLines() {
        QFETCH(QDateTime, at);
        QFETCH(QString, prefix);
        QFETCH(QDateTime, now);
        const QString line = MessageBubbleRules::formatMessageDateTime(at, now);
        // Only the beginning and the end are fixed: the day text comes first and the clock text
        // last, the latter taken from the same formatter the bubbles use.
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
        QVERIFY(line.endsWith(MessageBubbleRules::formatMessageTime(at)));
    }

    // Only the newest own read message carries the mark; on equal times the earlier one.
    void readMarkOnTheNewestOwnReadMessage() {
        const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
        // The list is out of time order on purpose: message 3 was sent after message 2 but stands
        // before it, so position alone cannot give the answer. Message 4 is newer but from the
        // other party, and message 5 is newer but unread, which leaves 3.
        const QList<Message> list{
            message(u"1"_s, kMe, t0, t0.addSecs(60)),
            message(u"3"_s, kMe, t0.addSecs(300), t0.addSecs(400)),
            message(u"2"_s, kMe, t0.addSecs(120), t0.addSecs(130)),
            message(u"4"_s, u"other"_s, t0.addSecs(500), t0.addSecs(600)),
            message(u"5"_s, kMe, t0.addSecs(700)),
        };
        QStringList marked;
        for (const Message& m : list)
            if (MessageBubbleRules::isLatestReadOutgoingMessage(m, list, kMe))
                marked << m.id;
        QCOMPARE(marked, QStringList{u"3"_s});
        // Both messages have the same sending and reading times. Exactly one may carry the mark,
        // and the first in the list wins.
        const QList<Message> tie{message(u"a"_s, kMe, t0, t0), message(u"b"_s, kMe, t0, t0)};
        QVERIFY(MessageBubbleRules::isLatestReadOutgoingMessage(tie.first(), tie, kMe));
        QVERIFY(!MessageBubbleRules::isLatestReadOutgoingMessage(tie.last(), tie, kMe));
    }

    void contentKinds_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("official");
        QTest::addColumn<Content>("expected");
        // The type column holds plain integers, cast back to MediaType when the row is fetched.
        const int text = int(MediaType::Text), emoji = int(MediaType::Emoji),
                  image = int(MediaType::Image), video = int(MediaType::Video),
                  audio = int(MediaType::Audio), voice = int(MediaType::Voice),
                  file = int(MediaType::File), link = int(MediaType::Link);
        QTest::newRow("text") << text << u"مرحبا"_s << QString() << false << Content::Text;
        // A deleted message is known by its exact placeholder text; its type is still Text.
        QTest::newRow("deleted text")
            << text << u"تم حذف هذه الرسالة"_s << QString() << false << Content::Deleted;
        // Blanks around the heart are ignored, but the variation selector is not: the row after
        // this one lacks it and stays an ordinary emoji.
        QTest::newRow("heart with blanks")
            << emoji << u" "_s + kHeart + u" "_s << QString() << false << Content::Heart;
        QTest::newRow("heart without selector")
            << emoji << QString::fromUtf8("\u2764") << QString() << false << Content::Emoji;
        QTest::newRow("image") << image << QString() << u"chat/x/1.jpg"_s << false
                               << Content::Image;
        QTest::newRow("official image")
            << image << QString() << u"a/b.jpg"_s << true << Content::OfficialImage;
        // The address is two blanks, which is not an empty string, so mediaUrl is set on the
        // message. The rule itself must see that a blank address is no address.
        QTest::newRow("image without address")
            << image << QString() << u"  "_s << false << Content::Unsupported;
        QTest::newRow("video") << video << QString() << u"https://x/v.mp4"_s << false
                               << Content::Video;
        QTest::newRow("official video")
            << video << QString() << u"v.mp4"_s << true << Content::OfficialVideo;
        QTest::newRow("audio") << audio << QString() << u"chat/x/1.m4a"_s << false
                               << Content::Audio;
        // Voice is refused even with the same address that makes the audio row playable, so the
        // kind decides here and not the address.
        QTest::newRow("voice") << voice << QString() << u"chat/x/1.m4a"_s << false
                               << Content::Unsupported;
        QTest::newRow("file") << file << u"a.pdf"_s << u"chat/x/1.pdf"_s << false << Content::File;
        // A link counts as a shared post because of its text. The next row has the same media
        // value with other text and is unsupported.
        QTest::newRow("shared post")
            << link << u"شارك منشوراً معك - Post ID: 7"_s << u"7"_s << false << Content::SharedPost;
        QTest::newRow("other link") << link << u"رابط"_s << u"7"_s << false << Content::Unsupported;
    }
    void contentKinds() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, media);
        QFETCH(bool, official);
        QFETCH(Content, expected);
        Message m;
        m.type = MediaType(type);
        m.content = content;
        // An empty column leaves mediaUrl unset, so the text rows test a message without any
        // address rather than one with an empty address.
        if (!media.isEmpty())
            m.mediaUrl = media;
        QCOMPARE(MessageBubbleRules::contentOf(m, false, official), expected);
        // A delete started on this screen shows as deleted whatever the kind.
        QCOMPARE(MessageBubbleRules::contentOf(m, true, official), Content::Deleted);
    }

    void fileRowNames_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("extension");
        // With no content the name is the last part of the address, and the query after the
        // question mark is cut off; otherwise the extension would read as pdf?token=1.
        QTest::newRow("name from the address")
            << QString() << u"https://h/storage/v1/object/x/report.pdf?token=1"_s << u"report.pdf"_s
            << u"PDF"_s << u"pdf"_s;
        // Content wins over the address as the name and keeps its letter case. The label is upper
        // case and the extension lower case whatever the name uses.
        QTest::newRow("name from the content")
            << u"Report.PDF"_s << u"chat/c/1.pdf"_s << u"Report.PDF"_s << u"PDF"_s << u"pdf"_s;
        QTest::newRow("no extension")
            << u"README"_s << u"chat/c/1"_s << u"README"_s << u"?"_s << QString();
        // A dot with nothing after it is treated as no extension: the label is a question mark and
        // the extension is empty.
        QTest::newRow("trailing dot")
            << u"notes."_s << u"chat/c/1"_s << u"notes."_s << u"?"_s << QString();
    }
    void fileRowNames() {
        QFETCH(QString, content);
        QFETCH(QString, media);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, extension);
        Message m;
        m.type = MediaType::File;
        m.content = content;
        m.mediaUrl = media;
        QCOMPARE(MessageBubbleRules::fileDisplayName(m), name);
        // The label and extension are derived from the expected name, so a wrong display name does
        // not also disturb these two checks.
        QCOMPARE(MessageBubbleRules::fileExtensionLabel(name), label);
        QCOMPARE(MessageBubbleRules::fileExtension(name), extension);
    }

    // The optimistic counts of a choice; choosing one's own reaction again takes it back.
    void reactionChoices_data() {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<Counts>("before");
        QTest::addColumn<bool>("noop");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<Counts>("after");
        QTest::addColumn<QString>("toggled");
        QTest::newRow("first reaction")
            << QString() << u"love"_s << Counts{{u"like"_s, 1}} << false << u"love"_s
            << Counts{{u"like"_s, 1}, {u"love"_s, 1}} << u"love"_s;
        // Changing a reaction moves one count: love goes from 1 to 0 and its key disappears
        // instead of staying with a zero, while like enters at 1.
        QTest::newRow("changed") << u"love"_s << u"like"_s << Counts{{u"love"_s, 1}} << false
                                 << u"like"_s << Counts{{u"like"_s, 1}} << u"like"_s;
        // Taking a reaction back sends the previous type, love, as the one to toggle, not the word
        // remove. The count falls from 3 to 2 and the user is left with no reaction.
        QTest::newRow("removed") << u"love"_s << u"remove"_s << Counts{{u"love"_s, 3}} << false
                                 << QString() << Counts{{u"love"_s, 2}} << u"love"_s;
        QTest::newRow("own chosen again") << u"love"_s << u"love"_s << Counts{{u"love"_s, 1}}
                                          << false << QString() << Counts{} << u"love"_s;
        // With nothing to take back the choice is marked as a no-op and the counts stay as they
        // were.
        QTest::newRow("remove without one")
            << QString() << u"remove"_s << Counts{{u"like"_s, 1}} << true << QString()
            << Counts{{u"like"_s, 1}} << QString();
        // The previous type does not have to be in the reaction table: wow is counted down from 1
        // and dropped, and fire enters at 1.
        QTest::newRow("unknown previous counts")
            << u"wow"_s << u"fire"_s << Counts{{u"wow"_s, 1}} << false << u"fire"_s
            << Counts{{u"fire"_s, 1}} << u"fire"_s;
    }
    void reactionChoices() {
        QFETCH(QString, previous);
        QFETCH(QString, chosen);
        QFETCH(Counts, before);
        QFETCH(bool, noop);
        QFETCH(QString, mine);
        QFETCH(Counts, after);
        QFETCH(QString, toggled);
        const ChatReactions::Choice c = ChatReactions::choose(previous, chosen, before);
        QCOMPARE(c.noop, noop);
        QCOMPARE(c.counts, after);
        // For a no-op only the flag and the unchanged counts are checked; the mine and toggled
        // columns of such a row are not compared.
        if (!noop) {
            QCOMPARE(c.mine, mine);
            QCOMPARE(c.toggleType, toggled);
        }
    }

    void reactionTable() {
        QStringList types;
        for (const ReactionMeta& m : ChatReactions::table())
            types << m.type;
        // The order is compared as well as the content, so moving an entry in the table fails
        // here.
        QCOMPARE(types,
                 (QStringList{u"laugh"_s, u"angry"_s, u"sad"_s, u"love"_s, u"like"_s, u"fire"_s}));
        QCOMPARE(ChatReactions::metaForType(u"love"_s).emoji, kHeart);
        // An unknown type falls back to the laugh entry, the first in the table, so a lookup still
        // yields an entry.
        QCOMPARE(ChatReactions::metaForType(u"nope"_s).type, u"laugh"_s);
    }

    // One direction per action: the reply panel's answers, the delete panel's deletes an own
    // message and does nothing to the other party's.
    void swipeDirections_data() {
        QTest::addColumn<bool>("towardEnd");
        QTest::addColumn<bool>("own");
        QTest::addColumn<Swipe>("expected");
        // Toward the end means reply for both parties' messages. Toward the start depends on
        // ownership: delete for one's own, nothing for the other's.
        QTest::newRow("other, toward end") << true << false << Swipe::Reply;
        QTest::newRow("other, toward start") << false << false << Swipe::None;
        QTest::newRow("own, toward end") << true << true << Swipe::Reply;
        QTest::newRow("own, toward start") << false << true << Swipe::Delete;
    }
    void swipeDirections() {
        QFETCH(bool, towardEnd);
        QFETCH(bool, own);
        QFETCH(Swipe, expected);
        QCOMPARE(MessageBubbleRules::swipeAction(towardEnd, own), expected);
    }

    void durations_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0:00"_s;
        QTest::newRow("65") << qint64(65) << u"1:05"_s;
        QTest::newRow("600") << qint64(600) << u"10:00"_s;
        // Minutes are not carried into hours: 4500 seconds are 75 full minutes and are shown as
        // 75:00.
        QTest::newRow("75 minutes") << qint64(4500) << u"75:00"_s;
    }
    void durations() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(MessageBubbleRules::formatDuration(seconds), text);
    }

    void linksOpenOnlyWithSafeSchemes() {
        // One text covers three cases: a web address whose query must stay inside the link, a bare
        // mail address that gains the mailto scheme, and typed markup that must come out escaped
        // instead of becoming a tag.
        const QString html = MessageBubbleRules::linkifiedHtml(
            u"زر https://a.example/x?y=1 أو a@b.org <b>"_s, u"blue"_s);
        QVERIFY(html.contains(u"href=\"https://a.example/x?y=1\""_s));
        QVERIFY(html.contains(u"href=\"mailto:a@b.org\""_s));
        QVERIFY(html.contains(u"&lt;b&gt;"_s));
        QVERIFY(MessageBubbleRules::isOpenableLink(QUrl(u"https://a.example"_s)));
        QVERIFY(MessageBubbleRules::isOpenableLink(QUrl(u"mailto:a@b.org"_s)));
        // Having a scheme is not enough: file and javascript addresses are refused, while https
        // and mailto are accepted above.
        QVERIFY(!MessageBubbleRules::isOpenableLink(QUrl(u"file:///etc/passwd"_s)));
        QVERIFY(!MessageBubbleRules::isOpenableLink(QUrl(u"javascript:alert(1)"_s)));
    }

    // The size is told before the type; the type test ignores case.
    void fileRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        // This is 1000 × 1024 × 1024 bytes, the 1000MB named in the refusal text. The limit itself
        // is still accepted; the first refused size is one byte more.
        const qint64 limit = 1048576000;
        QTest::newRow("at the limit") << u"a.pdf"_s << limit << QString();
        // This file breaks both rules, and the expected text is the one about size, which fixes
        // the order of the checks.
        QTest::newRow("one byte more, bad type")
            << u"a.xyz"_s << limit + 1 << u"حجم الملف أكبر من الحد المسموح (1000MB)"_s;
        QTest::newRow("upper-case extension") << u"Report.PDF"_s << qint64(10) << QString();
        // The refusal puts the extension after a dot, so a name without one ends in a lone dot. A
        // name with a trailing dot gives the same text.
        QTest::newRow("no extension") << u"README"_s << qint64(10) << u"نوع الملف غير مدعوم: ."_s;
        QTest::newRow("trailing dot") << u"a."_s << qint64(10) << u"نوع الملف غير مدعوم: ."_s;
        QTest::newRow("not allowed") << u"a.bat"_s << qint64(10) << u"نوع الملف غير مدعوم: .bat"_s;
        QTest::newRow("executable travels") << u"setup.exe"_s << qint64(10) << QString();
    }
    void fileRefusals() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        // An accepted file yields no value, which becomes an empty string here and matches the
        // empty refusal column.
        QCOMPARE(ChatAttachmentRules::fileRefusal(name, size).value_or(QString()), refusal);
        QCOMPARE(ChatAttachmentRules::allowedExtensions().size(), 61);
    }

    // A picture that does not decode or is too large is refused before it is read whole.
    void imageRefusals() {
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good.png"_s);
        // The pixels are left unset because only a well-formed file of small dimensions is needed;
        // what it shows does not matter.
        QImage(40, 30, QImage::Format_RGB32).save(good);
        QVERIFY(!ChatAttachmentRules::imageRefusal(good));

        const QString corrupt = dir.filePath(u"broken.jpg"_s);
        QFile c(corrupt);
        QVERIFY(c.open(QIODevice::WriteOnly));
        // The 200 letters after the opening bytes are no picture data, so the file must be refused
        // for its content despite its picture name.
        c.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(200, 'x'));
        c.close();
        QVERIFY(ChatAttachmentRules::imageRefusal(corrupt));

        // A PNG header announcing 20,000 × 20,000 pixels, with no picture behind it.
        const QString huge = dir.filePath(u"huge.png"_s);
        // The byte count is passed explicitly, here and for the header fields below. Those fields
        // contain zero bytes, at which a plain C string would end.
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QByteArray ihdr("IHDR", 4);
        char wh[8];
        // PNG stores its numbers in big-endian order, so width and height are converted rather
        // than copied from memory.
        qToBigEndian<quint32>(20000, wh);
        qToBigEndian<quint32>(20000, wh + 4);
        ihdr += QByteArray(wh, 8) + QByteArray("\x08\x02\x00\x00\x00", 5);
        char len[4];
        // The header's data is 13 bytes, 8 for width and height and 5 for the remaining fields.
        // The chunk name is not part of this length.
        qToBigEndian<quint32>(13, len);
        char crc[4];
        // The checksum covers the chunk name and its data but not the length, which is why ihdr
        // begins with its name and the length is kept apart.
        qToBigEndian<quint32>(crc32(ihdr), crc);
        png += QByteArray(len, 4) + ihdr + QByteArray(crc, 4);
        // An empty data chunk: the reader stops its header there.
        qToBigEndian<quint32>(crc32("IDAT"), crc);
        png += QByteArray(4, '\0') + QByteArray("IDAT") + QByteArray(crc, 4);
        QFile h(huge);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(png);
        h.close();
        // The exact text is compared because the file has no pixels either: a general refusal to
        // decode would also reject it, without showing that the dimensions were noticed.
        QCOMPARE(ChatAttachmentRules::imageRefusal(huge).value_or(QString()),
                 u"أبعاد الصورة كبيرة جدًا"_s);
    }

    void stickerRefusals_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("refused");
        // The second column is the address of a local service, empty when none is set. With https
        // no such address is needed.
        QTest::newRow("https") << u"https://media.example/a.gif"_s << QString() << false;
        QTest::newRow("plain http") << u"http://media.example/a.gif"_s << QString() << true;
        // Plain http is accepted only where it matches the given local address. The next row
        // differs just in its port, 9999 instead of 54330, and is refused.
        QTest::newRow("local stand-in")
            << u"http://127.0.0.1:54330/a.gif"_s << u"http://127.0.0.1:54330"_s << false;
        QTest::newRow("other local port")
            << u"http://127.0.0.1:9999/a.gif"_s << u"http://127.0.0.1:54330"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString() << true;
        QTest::newRow("blanks") << u"   "_s << QString() << true;
    }
    void stickerRefusals() {
        QFETCH(QString, address);
        QFETCH(QString, local);
        QFETCH(bool, refused);
        QCOMPARE(ChatAttachmentRules::stickerRefusal(address, local).has_value(), refused);
    }

    void safeDownloadNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        // Backslashes separate folders as slashes do, on whatever platform the test runs, and only
        // the last part is kept.
        QTest::newRow("folder parts") << u"..\\..\\evil.pdf"_s << u"evil.pdf"_s;
        QTest::newRow("unix parts") << u"../../.bashrc"_s << u".bashrc"_s;
        QTest::newRow("drive") << u"C:\\Windows\\x.dll"_s << u"x.dll"_s;
        // The name is cut at the colon, which on Windows would address a second stream of the
        // file.
        QTest::newRow("stream") << u"a.txt:hidden"_s << u"a.txt"_s;
        // Windows reserves such names for devices, in any letter case and even with an extension,
        // so an underscore is put in front.
        QTest::newRow("reserved") << u"CON"_s << u"_CON"_s;
        QTest::newRow("reserved with extension") << u"nul.txt"_s << u"_nul.txt"_s;
        // Dots and blanks at the end are removed together, however they are mixed, since Windows
        // drops them and would store a different name.
        QTest::newRow("trailing dots") << u"notes. . "_s << u"notes"_s;
        // When nothing usable remains, a fixed name takes its place, so the result is still a file
        // name.
        QTest::newRow("nothing left") << u".."_s << u"download"_s;
    }
    void safeDownloadNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(media::SafeDownload::safeFileName(name), safe);
    }

    void downloadsNeverReplaceAFile() {
        QTemporaryDir dir;
        // An empty file is enough, since it is the existence of the name that matters and not the
        // content.
        QFile f(dir.filePath(u"a.pdf"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The name is first reduced to a.pdf, so the result stays in the given folder. As that
        // name is taken, a number goes before the extension, giving a (1).pdf.
        QCOMPARE(media::SafeDownload::freePath(dir.path(), u"..\\a.pdf"_s),
                 dir.filePath(u"a (1).pdf"_s));
    }

    void stickerSettings() {
        stickers::GifServiceSettings blank;
        blank.url = u"https://gif.example"_s;
        // A key made of blanks counts as no key, even with a valid address beside it.
        blank.apiKey = u"   "_s;
        QVERIFY(!stickers::GiphyStickers::isConfigured(blank));
        blank.apiKey = u"abc"_s;
        QVERIFY(stickers::GiphyStickers::isConfigured(blank));
        // The text shown to the user ends with the path of the settings file, so they can see
        // where the key belongs.
        QVERIFY(stickers::GiphyStickers::notConfiguredText(u"/x/gif_service.json"_s)
                    .endsWith(u"/x/gif_service.json"_s));
    }
};

HALVIO_REGISTER_TEST(MessageRulesTest)
#include "message_rules_test.moc"
