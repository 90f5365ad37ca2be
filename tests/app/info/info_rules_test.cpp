// The information area's pure rules: the support forms' fields and contents, the inbox's
// dates and rows, the FAQ search, the counter's answers, the page geometry rules and the
// host's command line.
#include "app/info/download_page.h"
#include "app/info/faq_entries.h"
#include "app/info/faq_search.h"
#include "app/info/halvio_download_page.h"
#include "app/info/info_api.h"
#include "app/info/support_form_rules.h"
#include "app/info/support_inbox_rules.h"
#include "app/settings/space_message.h"
#include "host/host_arguments.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest/QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace halvio;

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. The rules are called directly with fixed input, so no window, server or signed-in user
// is needed.
class InfoRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emailRule_data();
    void emailRule();
    void detailLength_data();
    void detailLength();
    void composedContents_data();
    void composedContents();
    void inboxDates_data();
    void inboxDates();
    void inboxProfileOnlyForSignedInSenders();
    void messageRows();
    void faqFilter_data();
    void faqFilter();
    void faqSuggestions();
    void counterAnswers_data();
    void counterAnswers();
    void pageGeometry();
    void commandLine();
};

// An empty expected error means the address is accepted, because the test turns a missing error
// into an empty string before comparing. An empty address has its own message, separate from the
// one for a malformed address.
void InfoRulesTest::emailRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString invalid = u"يرجى إدخال بريد إلكتروني صحيح"_s;
    QTest::newRow("empty") << QString() << u"يرجى إدخال البريد الإلكتروني"_s;
    QTest::newRow("plain") << u"u@example.com"_s << QString();
    QTest::newRow("dots, hyphens, sub-domain") << u"u.v-w_x@mail.example.info"_s << QString();
    // The ending has a length limit on both sides: com and info pass with three and four letters,
    // while one letter and five letters are refused.
    QTest::newRow("one-letter ending") << u"a@b.c"_s << invalid;
    QTest::newRow("five-letter ending") << u"a@b.abcde"_s << invalid;
    // The rule does not trim, so a caller that wants to tolerate surrounding spaces has to remove
    // them first.
    QTest::newRow("leading space") << u" u@example.com"_s << invalid;
    QTest::newRow("trailing space") << u"u@example.com "_s << invalid;
    QTest::newRow("Arabic letters") << u"مستخدم@example.com"_s << invalid;
    QTest::newRow("markup") << u"<b>@x.com"_s << invalid;
    QTest::newRow("no at sign") << u"example.com"_s << invalid;
}

void InfoRulesTest::emailRule() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(SupportFormRules::emailError(text).value_or(QString()), error);
}

void InfoRulesTest::detailLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString empty = u"فارغ"_s;
    const QString shortText = u"قصير"_s;
    QTest::newRow("empty") << QString() << empty;
    // Nine and ten characters sit on either side of the minimum of 10 that the test passes in.
    QTest::newRow("nine") << QString(9, u'x') << shortText;
    QTest::newRow("ten") << QString(10, u'x') << QString();
    // Counted as typed: spaces count, and an emoji counts as two units.
    QTest::newRow("ten spaces") << QString(10, u' ') << QString();
    QTest::newRow("five emoji") << u"😀😀😀😀😀"_s << QString();
    // Four emoji take eight units and the x one more, which makes nine and falls one short; five
    // emoji reach ten.
    QTest::newRow("four emoji and one") << u"😀😀😀😀x"_s << shortText;
}

void InfoRulesTest::detailLength() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    // The minimum and both messages are arguments of the rule, so the words given here must be the
    // same as those in the data table.
    QCOMPARE(SupportFormRules::detailError(text, 10, u"فارغ"_s, u"قصير"_s).value_or(QString()),
             error);
    // A name of spaces passes its rule; only an empty one fails.
    QVERIFY(!SupportFormRules::nameError(u"   "_s));
    QVERIFY(SupportFormRules::nameError(QString()));
}

void InfoRulesTest::composedContents_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    // The outer spaces and line breaks of title and text are trimmed, but the break inside the
    // text stays. A blank line separates title, kind and text.
    QTest::newRow("contact") << SupportFormRules::contactContent(u"  عنوان \n"_s, u"شكوى"_s,
                                                                 u"\n نص\nثانٍ  "_s)
                             << u"عنوان\n\nشكوى\n\nنص\nثانٍ"_s;
    // The expected header depends on the first category in the list and on the default priority,
    // so reordering the categories or changing that default breaks this row.
    QTest::newRow("support with defaults")
        << SupportFormRules::supportContent(SupportFormRules::supportCategories().first(),
                                            SupportFormRules::defaultPriority(), u" s "_s, u" d "_s)
        << u"مشكلة تقنية | أولوية: متوسط\n\ns\n\nd"_s;
    // A link of spaces trims to nothing, yet the blank line before it is still written, so the
    // content ends with two line breaks after the x.
    QTest::newRow("report without link")
        << SupportFormRules::reportContent(u"أخرى"_s, u"عاجل"_s, u"t"_s, u"x"_s, u"  "_s)
        << u"أخرى | أولوية: عاجل\n\nt\n\nx\n\n"_s;
    // Name, address and details carry outer whitespace that must disappear, while the address
    // keeps its inner break and so covers two lines of the result.
    SupportFormRules::Dmca d;
    d.owner = false;
    d.name = u" n "_s;
    d.email = u"e@x.com"_s;
    d.phone = u"1"_s;
    d.address = u" سطر\nسطر "_s;
    d.work = u"w"_s;
    d.link = u"https://x.com/a"_s;
    d.details = u"\nتفصيل\nآخر\n"_s;
    QTest::newRow("dmca by an agent")
        << SupportFormRules::dmcaContent(d)
        << u"مالك: لا\n\nالاسم: n\nالبريد: e@x.com\nالهاتف: 1\nالعنوان: سطر\nسطر\n\nوصف العمل: w\nرابط المحتوى: https://x.com/a\n\nالتفاصيل:\nتفصيل\nآخر"_s;
}

void InfoRulesTest::composedContents() {
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QCOMPARE(content, expected);
}

void InfoRulesTest::inboxDates_data() {
    QTest::addColumn<QDateTime>("sent");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("shown");
    const QDate day(2026, 3, 10);
    const auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m)); };
    QTest::newRow("same day") << at(day, 12, 0) << at(day, 12, 30) << u"اليوم 12:00"_s;
    // Only twenty minutes pass, but the calendar date changes, so the message already counts as
    // yesterday's. Dividing the elapsed hours by 24 would give today.
    QTest::newRow("just before midnight")
        << at(day, 23, 50) << at(day.addDays(1), 0, 10) << u"أمس 23:50"_s;
    QTest::newRow("one whole day") << at(day, 9, 5) << at(day.addDays(1), 9, 6) << u"أمس 09:05"_s;
    // Three days give a relative text and eight days a plain date; these rows leave open on which
    // day between them the form changes.
    QTest::newRow("three days") << at(day, 8, 0) << at(day.addDays(3), 9, 0) << u"منذ 3 يوم"_s;
    QTest::newRow("eight days") << at(day, 8, 0) << at(day.addDays(8), 9, 0) << u"2026-03-10"_s;
    // A time stored in UTC must be shown in local time. The expected text is built with the same
    // conversion, so the row does not depend on the time zone of the machine.
    QTest::newRow("from UTC")
        << QDateTime(day, QTime(12, 0), Qt::UTC)
        << QDateTime(day, QTime(12, 0), Qt::UTC).toLocalTime().addSecs(60)
        << u"اليوم "_s + QDateTime(day, QTime(12, 0), Qt::UTC).toLocalTime().toString(u"HH:mm"_s);
}

void InfoRulesTest::inboxDates() {
    QFETCH(QDateTime, sent);
    QFETCH(QDateTime, now);
    QFETCH(QString, shown);
    // The current time is an argument, which keeps the rows repeatable on any day.
    QCOMPARE(SupportInboxRules::formatDate(sent, now), shown);
}

void InfoRulesTest::inboxProfileOnlyForSignedInSenders() {
    SpaceMessage m;
    m.page = u"contact"_s;
    m.senderName = u"زائر"_s;
    m.senderEmail = u"u@example.com"_s;
    // A typed e-mail alone never brings a profile.
    QVERIFY(!SupportInboxRules::showsProfile(m));
    m.senderId = u"11111111-1111-1111-1111-111111111111"_s;
    QVERIFY(SupportInboxRules::showsProfile(m));
    // An anonymous report keeps its sender hidden.
    m.page = u"report"_s;
    m.senderName = u"مجهول"_s;
    // The sender id set above is still present, so a profile is refused here although the account
    // is known.
    QVERIFY(!SupportInboxRules::showsProfile(m));
    // An empty name falls back to a question mark.
    QCOMPARE(SupportInboxRules::initial(QString()), u"?"_s);
    // Leading space is skipped and the letter is put in upper case.
    QCOMPARE(SupportInboxRules::initial(u" ahmed"_s), u"A"_s);
    // An emoji is a pair of UTF-16 units, and both must be taken; the first unit alone would not
    // be a valid character.
    QCOMPARE(SupportInboxRules::initial(u"😀x"_s), u"😀"_s);
}

void InfoRulesTest::messageRows() {
    // Taken before parsing, because a row without created_at receives the current time. The check
    // below allows one second of slack.
    const QDateTime before = QDateTime::currentDateTime();
    const SpaceMessage bare = SpaceMessage::fromJson(QJsonObject{{u"id"_s, u"a"_s}});
    // A missing status reads as new, so such a row counts as unread in isNew().
    QCOMPARE(bare.status, u"new"_s);
    QVERIFY(bare.isNew());
    QVERIFY(!bare.senderEmail);
    QVERIFY(bare.createdAt >= before.addSecs(-1));
    const SpaceMessage other =
        SpaceMessage::fromJson(QJsonObject{{u"id"_s, u"b"_s},
                                           {u"status"_s, u"closed"_s},
                                           {u"created_at"_s, u"2026-01-02T03:04:05.678+00:00"_s},
                                           {u"replied_at"_s, QJsonValue()}});
    QVERIFY(!other.isNew());
    // Both sides are compared in UTC, and the milliseconds must survive parsing.
    QCOMPARE(other.createdAt.toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    QVERIFY(!other.repliedAt);
    // A date that is present but unreadable throws, unlike a missing one, which is filled with the
    // current time. A value of the wrong type, such as a number for content, throws as well.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             SpaceMessage::fromJson(QJsonObject{{u"created_at"_s, u"soon"_s}}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             SpaceMessage::fromJson(QJsonObject{{u"content"_s, 5}}));
    // One bad row leaves the others.
    int skipped = 0;
    // Of the four entries, the one with a bad date and the one that is plain text are counted as
    // skipped. The other two keep their order, so id 2 ends up at index 1.
    const QList<SpaceMessage> list = SpaceMessage::listFromRows(
        QJsonArray{QJsonObject{{u"id"_s, u"1"_s}}, QJsonObject{{u"created_at"_s, u"x"_s}},
                   u"not a row"_s, QJsonObject{{u"id"_s, u"2"_s}}},
        &skipped);
    QCOMPARE(list.size(), 2);
    QCOMPARE(skipped, 2);
    QCOMPARE(list.at(1).id, u"2"_s);
    const QJsonObject back = other.toJson();
    // All ten keys are written even when a value is absent: the missing e-mail appears as null
    // rather than being left out.
    QCOMPARE(back.keys().size(), 10);
    QVERIFY(back.value(u"sender_email"_s).isNull());
}

void InfoRulesTest::faqFilter_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("shown");
    // An empty query must return every index in list order, not an empty result.
    QList<int> all;
    for (int i = 0; i < FaqEntries::all().size(); ++i)
        all.append(i);
    QTest::newRow("empty") << QString() << all;
    // The numbers are positions in FaqEntries::all(), so inserting or moving an entry shifts the
    // expected values of these rows. The two spellings of excel show that case is ignored.
    QTest::newRow("excel") << u"excel"_s << QList<int>{31, 32};
    QTest::newRow("Excel") << u"Excel"_s << QList<int>{31, 32};
    QTest::newRow("podcast in Arabic") << u"بودكاست"_s << QList<int>{10, 17, 18};
    // The percent sign is matched as an ordinary character, not as a wildcard.
    QTest::newRow("percent sign") << u"%"_s << QList<int>{24};
    QTest::newRow("nothing") << u"zzzq"_s << QList<int>{};
    // Arabic is matched as typed: no folding of alif forms.
    QTest::newRow("alif kept") << u"إنشاء حساب"_s << QList<int>{0};
}

void InfoRulesTest::faqFilter() {
    QFETCH(QString, query);
    QFETCH(QList<int>, shown);
    // Guards the index rows: when an entry is added or removed, this count fails and points to the
    // positions that need updating.
    QCOMPARE(FaqEntries::all().size(), 37);
    QCOMPARE(FaqSearch::filter(FaqEntries::all(), query), shown);
}

void InfoRulesTest::faqSuggestions() {
    const QStringList words = FaqSearch::suggestionWords(FaqEntries::all());
    // The set drops duplicates, so equal sizes prove that each word occurs once.
    QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), words.size());
    for (const QString& w : words)
        QVERIFY2(w.size() > 2, qPrintable(w));
    // With no text typed there are no suggestions, whereas filter() answers an empty query with
    // the whole list.
    QVERIFY(FaqSearch::suggestions(words, QString()).isEmpty());
    const QStringList ex = FaqSearch::suggestions(words, u"ex"_s);
    // Without this check the loop below would pass on an empty list and prove nothing.
    QVERIFY(!ex.isEmpty());
    for (const QString& w : ex)
        QVERIFY(w.toLower().contains(u"ex"_s));
    // Exactly five words must come back, so this depends on the wording of the entries as well as
    // on the search.
    QCOMPARE(FaqSearch::suggestions(words, u"ال"_s).size(), 5);
    // The two identical entries give their words once.
    QCOMPARE(words.count(u"بودكاست"_s), 1);
}

void InfoRulesTest::counterAnswers_data() {
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<qint64>("count");
    QTest::newRow("number") << QJsonValue(QJsonObject{{u"value"_s, 41}}) << qint64(41);
    QTest::newRow("text first") << QJsonValue(QJsonObject{{u"value"_s, u"17"_s}}) << qint64(17);
    // The fraction is cut off, not rounded: 12.9 gives 12.
    QTest::newRow("real truncated") << QJsonValue(QJsonObject{{u"value"_s, 12.9}}) << qint64(12);
    QTest::newRow("unusable text only")
        << QJsonValue(QJsonObject{{u"value"_s, u"abc"_s}}) << qint64(0);
    // A number outside an object counts as zero, because only the value field of an object is
    // read.
    QTest::newRow("bare number") << QJsonValue(5) << qint64(0);
    QTest::newRow("list") << QJsonValue(QJsonArray{5}) << qint64(0);
    QTest::newRow("null") << QJsonValue() << qint64(0);
}

void InfoRulesTest::counterAnswers() {
    QFETCH(QJsonValue, reply);
    QFETCH(qint64, count);
    QCOMPARE(InfoApi::countFromReply(reply), count);
    // countOf() keeps an unreadable value apart as nullopt, while countFromReply() turns the same
    // text into 0.
    QCOMPARE(InfoApi::countOf(QJsonValue(u"12"_s)), std::optional<qint64>(12));
    QCOMPARE(InfoApi::countOf(QJsonValue(u"abc"_s)), std::nullopt);
}

void InfoRulesTest::pageGeometry() {
    // The nearest index wins and a half goes up: 2.5 gives 3, 2.49 gives 2.
    QCOMPARE(DownloadPage::indexForPosition(2.5), 3);
    QCOMPARE(DownloadPage::indexForPosition(2.49), 2);
    QCOMPARE(DownloadPage::indexForPosition(0), 0);
    using W = HalvioDownloadPage::WidthClass;
    // The upper bound belongs to the smaller class: 600 is still mobile and 900 still tablet, and
    // one pixel more moves up.
    QCOMPARE(HalvioDownloadPage::classify(600), W::Mobile);
    QCOMPARE(HalvioDownloadPage::classify(601), W::Tablet);
    QCOMPARE(HalvioDownloadPage::classify(900), W::Tablet);
    QCOMPARE(HalvioDownloadPage::classify(901), W::Desktop);
}

void InfoRulesTest::commandLine() {
    // argv points into this buffer, so it has to stay alive until the arguments have been read.
    const QByteArray arabic = u"مرحبا"_s.toUtf8();
    const char* argv[] = {"halvio", "\xff", "", arabic.constData(), "halvio://post/1", nullptr};
    // The count of 5 leaves out the closing null pointer. The program name is dropped, and the
    // invalid byte becomes an empty string instead of vanishing, so the later arguments keep their
    // positions.
    const QStringList args = HostArguments::commandLineArguments(5, argv);
    QCOMPARE(args, (QStringList{QString(), QString(), u"مرحبا"_s, u"halvio://post/1"_s}));
    QVERIFY(HostArguments::commandLineArguments(1, argv).isEmpty());
    // The cast selects the overload for a C string, and a null pointer must give an empty result.
    // In the next check 0xC3 announces a second byte that the bracket cannot be, so even the good
    // letters around it are dropped.
    QVERIFY(HostArguments::utf8FromWide(static_cast<const char*>(nullptr)).isEmpty());
    // A broken sequence in the middle of good text is refused whole.
    QVERIFY(HostArguments::utf8FromWide(QByteArray("ab\xc3(cd")).isEmpty());
}

HALVIO_REGISTER_TEST(InfoRulesTest)
#include "info_rules_test.moc"
