/*
 * Checks the account rules that need neither a backend nor a window: the registration fields, the
 * decision an account's status leads to, and the merging of settings. Qt Test pairs each
 * `..._data` slot with the slot of the same name and runs that body once per row. Expected
 * messages are written out literally, so a change of wording in the rules has to be repeated here.
 * Account states are decided against a fixed time, which keeps the results independent of the day
 * the tests run.
 */
#include "app/accounts/registration_rules.h"
#include "app/core/account_state.h"
#include "app/core/user_settings.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

class AccountsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data();
    void names();
    void usernames_data();
    void usernames();
    void emails_data();
    void emails();
    void passwordStrength_data();
    void passwordStrength();
    void confirmationMustMatchExactly();
    void daysInMonthCountsLeapYears();
    void refusedSignUpField_data();
    void refusedSignUpField();
    void accountState_data();
    void accountState();
    void settingsDefaultsAreFresh();
    void localCopyIsPerUser();
};

void AccountsRulesTest::names_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two latin letters") << u"Al"_s << true;
    QTest::newRow("single letter") << u"A"_s << false;
    QTest::newRow("letter and digit") << u"A1"_s << false;
    // Being Arabic is not enough: punctuation is refused in either script. A tab is refused too,
    // although a run of ordinary spaces between words is accepted.
    QTest::newRow("arabic with exclamation") << u"علي!"_s << false;
    QTest::newRow("words split by tab") << u"علي\tحسن"_s << false;
    QTest::newRow("arabic words, several spaces") << u"علي   حسن"_s << true;
    // Passes where the Latin digit of "A1" fails, so a stricter letters-only rule would break this
    // row.
    QTest::newRow("arabic-indic digits") << u"١٢"_s << true;
    QTest::newRow("surrounding spaces trimmed") << u"  Ali  "_s << true;
    QTest::newRow("emoji") << u"Ali😀"_s << false;
    QTest::newRow("control character") << u"Al\u0001i"_s << false;
    QTest::newRow("empty") << QString() << false;
    // This row and the next pin the limit from both sides: 51 letters are refused, 50 pass.
    QTest::newRow("over-long") << QString(51, u'ب') << false;
    QTest::newRow("longest accepted") << QString(50, u'ب') << true;
}

void AccountsRulesTest::names() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // No error means a valid name, so the optional is turned into a bool to match the column.
    QCOMPARE(!RegistrationRules::nameError(text, false).has_value(), valid);
    // Wording is compared where length is not the cause. The 51-letter row skips this block, since
    // its refusal may be worded differently. The flag selects the text for the first or the second
    // name.
    if (!valid && text.trimmed().size() <= RegistrationRules::maxNameLength) {
        QCOMPARE(*RegistrationRules::nameError(text, false),
                 u"يرجى إدخال اسم أول صحيح (حروف ومسافة فقط)"_s);
        QCOMPARE(*RegistrationRules::nameError(text, true),
                 u"يرجى إدخال اسم ثاني صحيح (حروف ومسافة فقط)"_s);
    }
}

void AccountsRulesTest::usernames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four allowed characters") << u"ab_1"_s << true;
    QTest::newRow("point inside") << u"ali.h"_s << true;
    QTest::newRow("three characters") << u"abc"_s << false;
    QTest::newRow("hyphen") << u"ali-h"_s << false;
    QTest::newRow("arabic letters") << u"عليحسن"_s << false;
    QTest::newRow("inner space") << u"ali h"_s << false;
    // The surrounding spaces do not count: "alih" is left, which is four characters and long
    // enough, while the three of "abc" are not.
    QTest::newRow("trimmed before the test") << u"  alih  "_s << true;
    QTest::newRow("over-long") << QString(31, u'a') << false;
}

void AccountsRulesTest::usernames() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto error = RegistrationRules::usernameError(text);
    QCOMPARE(!error.has_value(), valid);
    if (error)
        QCOMPARE(*error, u"يرجى إدخال اسم مستخدم صالح (أحرف أو أرقام أو _ أو .)"_s);
    // Independent of the row's text: the suggestions are the wanted name with fixed endings, in
    // this order.
    QCOMPARE(RegistrationRules::usernameSuggestions(u"ali"_s),
             (QStringList{u"ali_1"_s, u"ali_2"_s, u"ali2025"_s}));
}

void AccountsRulesTest::emails_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("single characters") << u"a@b.c"_s << true;
    QTest::newRow("surrounding spaces") << u"  a@b.c "_s << true;
    QTest::newRow("no point after @") << u"a@bc"_s << false;
    QTest::newRow("inner space") << u"a b@c.d"_s << false;
    QTest::newRow("two @") << u"a@b@c.d"_s << false;
    QTest::newRow("control character") << u"a\u0007@b.c"_s << false;
    // 250 letters plus the five characters of "@b.co" make 255, which is over the limit although
    // the form of the address is right.
    QTest::newRow("over-long") << (QString(250, u'a') + u"@b.co"_s) << false;
}

void AccountsRulesTest::emails() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(!RegistrationRules::emailError(text).has_value(), valid);
}

void AccountsRulesTest::passwordStrength_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<double>("strength");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("label");
    const QString medium = u"قوة كلمة المرور: متوسطة"_s;
    const QString strong = u"قوة كلمة المرور: قوية"_s;
    // The expected numbers add up from parts: 0.3 for eight characters or 0.5 for twelve, 0.3 for
    // a capital and a digit together, 0.2 for a symbol. So "abcdefG1" gives 0.3 + 0.3 = 0.6.
    QTest::newRow("8 with capital and digit") << u"abcdefG1"_s << 0.6 << true << medium;
    QTest::newRow("12 lower-case") << u"abcdefghijkl"_s << 0.5 << false << medium;
    // Capital, digit and symbol give 0.3 + 0.2 = 0.5 with nothing for length, so variety alone
    // does not get a short password accepted.
    QTest::newRow("short, every kind") << u"aA1!"_s << 0.5 << false << medium;
    QTest::newRow("11 lower and a symbol") << u"abcdefghijk!"_s << 0.7 << true << strong;
    // The full sum: 0.5 for twelve characters, 0.3 for capital and digit, 0.2 for the symbol.
    QTest::newRow("all five") << u"abcdefghiJ1!"_s << 1.0 << true << strong;
    QTest::newRow("empty") << QString() << 0.0 << false << u"قوة كلمة المرور: ضعيفة"_s;
    QTest::newRow("arabic-indic digits count nothing")
        << u"abcdefgh١"_s << 0.3 << false << u"قوة كلمة المرور: ضعيفة"_s;
}

void AccountsRulesTest::passwordStrength() {
    QFETCH(QString, password);
    QFETCH(double, strength);
    QFETCH(bool, accepted);
    QFETCH(QString, label);
    const double s = RegistrationRules::passwordStrength(password);
    // QCOMPARE compares doubles approximately, so a sum of tenths need not match the literal bit
    // for bit.
    QCOMPARE(s, strength);
    QCOMPARE(!RegistrationRules::passwordError(s, password).has_value(), accepted);
    QCOMPARE(RegistrationRules::strengthLabel(s), label);
}

void AccountsRulesTest::confirmationMustMatchExactly() {
    QVERIFY(!RegistrationRules::confirmPasswordError(u"Abcdefg1"_s, u"Abcdefg1"_s));
    // The trailing space counts: passwords are compared as typed, not trimmed.
    QCOMPARE(*RegistrationRules::confirmPasswordError(u"Abcdefg1"_s, u"Abcdefg1 "_s),
             u"كلمتا المرور غير متطابقتين"_s);
    // A pasted monster is refused by length, whatever its strength.
    const QString huge = QString(10 * 1024 * 1024, u'A') + u"a1!"_s;
    QVERIFY(RegistrationRules::passwordError(RegistrationRules::passwordStrength(huge), huge));
}

void AccountsRulesTest::daysInMonthCountsLeapYears() {
    QCOMPARE(RegistrationRules::daysInMonth(2023, 2), 28);
    QCOMPARE(RegistrationRules::daysInMonth(2024, 2), 29);
    // Divisible by 100 but not by 400, so 1900 has no leap day; 2000, divisible by 400, has one.
    QCOMPARE(RegistrationRules::daysInMonth(1900, 2), 28);
    QCOMPARE(RegistrationRules::daysInMonth(2000, 2), 29);
    QCOMPARE(RegistrationRules::daysInMonth(2023, 12), 31);
}

void AccountsRulesTest::refusedSignUpField_data() {
    using F = RegistrationRules::Field;
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("field");
    QTest::newRow("address registered") << u"user_already_exists"_s << int(F::Email);
    QTest::newRow("address of another account") << u"email_exists"_s << int(F::Email);
    QTest::newRow("address form") << u"validation_failed"_s << int(F::Email);
    QTest::newRow("user name taken meanwhile") << u"23505"_s << int(F::Username);
    QTest::newRow("reserved user name") << u"23514"_s << int(F::Username);
    // A code that belongs to none of the listed fields maps to None, and so does a missing code.
    QTest::newRow("weak password: no field step") << u"weak_password"_s << int(F::None);
    QTest::newRow("rate limit") << u"over_request_rate_limit"_s << int(F::None);
    QTest::newRow("no code (network)") << QString() << int(F::None);
}

void AccountsRulesTest::refusedSignUpField() {
    QFETCH(QString, code);
    QFETCH(int, field);
    // Compared as int because the data column holds the enum value as int.
    QCOMPARE(int(RegistrationRules::refusedField(code)), field);
}

void AccountsRulesTest::accountState_data() {
    using A = AccountState::Action;
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    // A fixed time that the test body repeats; the two must stay equal, or the rows around the end
    // times change meaning.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QString nowText = now.toString(Qt::ISODateWithMs);
    const QString later = now.addDays(5).toString(Qt::ISODate);
    const QString earlier = now.addSecs(-60).toString(Qt::ISODate);
    // The message shows the end as a local date, so the expected text is converted as well. The
    // end is 15 March 12:00 UTC, which is already 16 March in a zone twelve hours ahead.
    const QString laterDate = now.addDays(5).toLocalTime().date().toString(u"yyyy-MM-dd"_s);

    QTest::newRow("no row") << QJsonObject{} << int(A::Allow) << QString();
    QTest::newRow("null status") << QJsonObject{{u"status"_s, QJsonValue::Null}} << int(A::Allow)
                                 << QString();
    QTest::newRow("active") << QJsonObject{{u"status"_s, u"active"_s}} << int(A::Allow)
                            << QString();
    QTest::newRow("deactivated, no end")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, QJsonValue::Null}}
        << int(A::Refuse) << u"حسابك معطل. يمكنك إعادة التفعيل من خلال التواصل مع الدعم الفني."_s;
    QTest::newRow("deactivated, unreadable end: stays out")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, u"soon"_s}}
        << int(A::Refuse) << u"حسابك معطل. يمكنك إعادة التفعيل من خلال التواصل مع الدعم الفني."_s;
    QTest::newRow("deactivated until later")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, later}}
        << int(A::Refuse) << (u"حسابك معطل حتى "_s + laterDate);
    // The boundary itself: an end equal to the current time counts as passed, so the account is
    // reactivated.
    QTest::newRow("deactivated until now")
        << QJsonObject{{u"status"_s, u"deactivated"_s}, {u"deactivated_until"_s, nowText}}
        << int(A::Reactivate) << QString();
    // The time here has a space instead of "T", six decimals and a two-digit offset. It lies a
    // minute before the fixed time; if it could not be read, the result would be Refuse, as in the
    // "soon" row.
    QTest::newRow("deactivated, server form of a past end")
        << QJsonObject{{u"status"_s, u"deactivated"_s},
                       {u"deactivated_until"_s, u"2026-03-10 11:59:00.123456+00"_s}}
        << int(A::Reactivate) << QString();
    QTest::newRow("pending, deletion ahead")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, later}}
        << int(A::CancelDeletion) << QString();
    QTest::newRow("pending, deletion passed")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, earlier}}
        << int(A::Refuse) << u"تم حذف حسابك نهائياً. لا يمكن تسجيل الدخول مرة أخرى."_s;
    // A missing time lets the user in, while a time that is present but unreadable refuses, as the
    // next row shows.
    QTest::newRow("pending, no deletion time")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, QJsonValue::Null}}
        << int(A::Allow) << QString();
    QTest::newRow("pending, unreadable time: stays out")
        << QJsonObject{{u"status"_s, u"pending_delete"_s}, {u"deleted_at"_s, u"x"_s}}
        << int(A::Refuse) << u"تعذر التحقق من حالة حسابك. حاول مرة أخرى لاحقاً."_s;
}

void AccountsRulesTest::accountState() {
    QFETCH(QJsonObject, row);
    QFETCH(int, action);
    QFETCH(QString, message);
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const auto d = AccountState::decide(row, now);
    QCOMPARE(int(d.action), action);
    QCOMPARE(d.message, message);
}

void AccountsRulesTest::settingsDefaultsAreFresh() {
    QJsonObject a = UserSettings::defaults();
    // Adding or removing a default setting means changing this count.
    QCOMPARE(a.size(), 27);
    a.insert(u"ui_style"_s, u"rounded"_s);
    // The insert above went into the caller's own object. A second call must still give the
    // original value, or one user's change would leak into the next user's defaults.
    QCOMPARE(UserSettings::defaults().value(u"ui_style"_s).toString(), u"default"_s);
    // A null column stays null over its default.
    const QJsonObject merged =
        UserSettings::overlay(UserSettings::defaults(), {{u"show_email"_s, QJsonValue::Null}});
    QVERIFY(merged.value(u"show_email"_s).isNull());
}

void AccountsRulesTest::localCopyIsPerUser() {
    QString stored =
        UserSettings::mergeLocalCopy(QString(), u"u1"_s, {{u"ui_style"_s, u"rounded"_s}});
    stored = UserSettings::mergeLocalCopy(stored, u"u2"_s, {{u"font_scale"_s, u"large"_s}});
    // The second write for u1 adds to its earlier entry instead of replacing it, so both keys are
    // expected below.
    stored = UserSettings::mergeLocalCopy(stored, u"u1"_s, {{u"notify_chat"_s, false}});
    QCOMPARE(UserSettings::localCopyFor(stored, u"u1"_s),
             (QJsonObject{{u"ui_style"_s, u"rounded"_s}, {u"notify_chat"_s, false}}));
    QCOMPARE(UserSettings::localCopyFor(stored, u"u2"_s),
             (QJsonObject{{u"font_scale"_s, u"large"_s}}));
    // A user without an entry gets an empty object, not somebody else's values.
    QVERIFY(UserSettings::localCopyFor(stored, u"u3"_s).isEmpty());
    // Unreadable stored text counts as absent and is replaced on the next write.
    QVERIFY(UserSettings::localCopyFor(u"[1,2"_s, u"u1"_s).isEmpty());
    // The stored text is valid JSON but a string, not an object. It is dropped in the same way,
    // and the write starts from nothing.
    QCOMPARE(UserSettings::localCopyFor(
                 UserSettings::mergeLocalCopy(u"\"x\""_s, u"u1"_s, {{u"a"_s, 1}}), u"u1"_s),
             (QJsonObject{{u"a"_s, 1}}));
}

} // namespace halvio

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(halvio::AccountsRulesTest)
#include "accounts_rules_test.moc"
