// Jobs without a backend: rows read into records (defaults, refused kinds, times), the derived
// texts, the display rules, the mail link, the numbers typed into forms, the editor's values and
// the filter a device applies when the search function cannot answer.
#include "app/charity_jobs/jobs/contact_request.h"
#include "app/charity_jobs/jobs/job_category.h"
#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/professional_profile.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/charity_jobs/jobs/profile_draft.h"
#include "app/charity_jobs/jobs/strict_row.h"
#include "app/core/user_facing_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio::jobs;

namespace {

QJsonObject minimalRow() {
    return QJsonObject{{u"id"_s, u"p1"_s},
                       {u"user_id"_s, u"u1"_s},
                       {u"full_name"_s, u"ليلى"_s},
                       {u"job_title"_s, u"مصممة"_s}};
}

} // namespace

class JobsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row with only its four texts takes every default of the table.
    void minimalRowTakesTheDefaults() {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const ProfessionalProfile p = ProfessionalProfile::fromMap(minimalRow());
        QVERIFY(p.isAvailable && p.isPublic && p.salaryNegotiable);
        QCOMPARE(p.locationCountry, u"المغرب"_s);
        QCOMPARE(p.salaryCurrency, u"MAD"_s);
        QCOMPARE(p.jobType, QStringList{u"دوام كامل"_s});
        QCOMPARE(p.workArrangement, QStringList{u"في المكتب"_s});
        QCOMPARE(p.profileViews, 0);
        QVERIFY(p.allowPhoneContact && p.allowEmailContact && p.allowChatContact);
        QVERIFY(p.createdAt >= before && p.updatedAt >= before);
        QVERIFY(!p.bio && !p.categoryName && !p.expectedSalaryMin);

        const JobCategory c = JobCategory::fromMap(QJsonObject{{u"id"_s, u"c"_s}});
        QCOMPARE(c.icon, u"work"_s);
        QCOMPARE(c.color, u"#2196F3"_s);
        const ContactRequest r = ContactRequest::fromMap(QJsonObject{{u"id"_s, u"r"_s}});
        QCOMPARE(r.contactType, u"job_offer"_s);
        QVERIFY(r.isPending());
    }

    // A present value of the wrong kind refuses the whole row; null reads as absent.
    void wrongKindsRefuseTheRow_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a fraction for years") << u"experience_years"_s << QJsonValue(3.5) << true;
        QTest::newRow("text for years") << u"experience_years"_s << QJsonValue(u"3"_s) << true;
        QTest::newRow("a number for a text") << u"full_name"_s << QJsonValue(7) << true;
        QTest::newRow("text for a flag") << u"is_public"_s << QJsonValue(u"true"_s) << true;
        QTest::newRow("a list with a number")
            << u"job_type"_s << QJsonValue(QJsonArray{u"x"_s, 1}) << true;
        QTest::newRow("a skill that is no map")
            << u"skills"_s << QJsonValue(QJsonArray{u"x"_s}) << true;
        QTest::newRow("a skill with text years")
            << u"skills"_s << QJsonValue(QJsonArray{QJsonObject{{u"years_experience"_s, u"2"_s}}})
            << true;
        QTest::newRow("an unreadable time") << u"created_at"_s << QJsonValue(u"soon"_s) << true;
        QTest::newRow("null salary") << u"expected_salary_min"_s << QJsonValue() << false;
        QTest::newRow("a whole salary") << u"expected_salary_min"_s << QJsonValue(700) << false;
        // Qt keeps no trace of "3.0" against "3": a whole number reads as one.
        QTest::newRow("a whole real for years")
            << u"experience_years"_s << QJsonValue(3.0) << false;
    }
    void wrongKindsRefuseTheRow() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, refused);
        QJsonObject row = minimalRow();
        row.insert(key, value);
        bool threw = false;
        try {
            ProfessionalProfile::fromMap(row);
        } catch (const RowError&) {
            threw = true;
        }
        QCOMPARE(threw, refused);
    }

    // Times with a zone are UTC and go back with "Z"; those without stay local and go back
    // without one; toMap and fromMap agree.
    void timesKeepTheirZone() {
        QJsonObject row = minimalRow();
        row.insert(u"created_at"_s, u"2026-03-05T23:30:00+02:00"_s);
        row.insert(u"updated_at"_s, u"2026-03-05T10:00:00"_s);
        row.insert(u"category_name"_s, u"تصميم"_s);
        const ProfessionalProfile p = ProfessionalProfile::fromMap(row);
        QCOMPARE(p.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(p.createdAt.time().hour(), 21);
        QCOMPARE(p.updatedAt.timeSpec(), Qt::LocalTime);
        const QJsonObject back = p.toMap();
        QCOMPARE(back.size(), 32);
        QVERIFY(back.value(u"created_at"_s).toString().endsWith(u'Z'));
        QVERIFY(!back.value(u"updated_at"_s).toString().endsWith(u'Z'));
        QVERIFY(!back.contains(u"category_name"_s));
        const ProfessionalProfile again = ProfessionalProfile::fromMap(back);
        QCOMPARE(again.createdAt, p.createdAt);
        QCOMPARE(again.updatedAt, p.updatedAt);
        QCOMPARE(again.jobType, p.jobType);

        const JobCategory c =
            JobCategory::fromMap(QJsonObject{{u"id"_s, u"c"_s},
                                             {u"name_ar"_s, u"ت"_s},
                                             {u"icon"_s, u"school"_s},
                                             {u"color"_s, u"#GGGGGG"_s},
                                             {u"sort_order"_s, 3},
                                             {u"created_at"_s, u"2026-01-01T00:00:00Z"_s},
                                             {u"updated_at"_s, u"2026-01-02T00:00:00Z"_s}});
        QCOMPARE(JobCategory::fromMap(c.toMap()), c);
        // A colour that is no colour draws in the default blue.
        QCOMPARE(c.displayColor(), QColor(QRgb(0x2196F3)));
    }

    void derivedTexts_data() {
        QTest::addColumn<QJsonValue>("min");
        QTest::addColumn<QJsonValue>("max");
        QTest::addColumn<QString>("salary");
        QTest::newRow("none") << QJsonValue() << QJsonValue() << u"قابل للتفاوض"_s;
        QTest::newRow("both") << QJsonValue(800) << QJsonValue(900) << u"800 - 900 MAD"_s;
        QTest::newRow("max only") << QJsonValue() << QJsonValue(900) << u"حتى 900 MAD"_s;
        QTest::newRow("min rounded") << QJsonValue(699.6) << QJsonValue() << u"من 700 MAD"_s;
    }
    void derivedTexts() {
        QFETCH(QJsonValue, min);
        QFETCH(QJsonValue, max);
        QFETCH(QString, salary);
        QJsonObject row = minimalRow();
        row.insert(u"expected_salary_min"_s, min);
        row.insert(u"expected_salary_max"_s, max);
        row.insert(u"salary_negotiable"_s, false);
        QCOMPARE(ProfessionalProfile::fromMap(row).formattedSalary(), salary);
    }

    void experienceAndDisplayTexts() {
        const QList<QPair<int, QString>> years{
            {0, u"بدون خبرة"_s}, {1, u"سنة واحدة"_s}, {2, u"سنتان"_s},    {3, u"3 سنوات"_s},
            {10, u"10 سنوات"_s}, {11, u"11 سنة"_s},   {-3, u"-3 سنوات"_s}};
        for (const auto& [n, text] : years)
            QCOMPARE(ProfessionalProfile::experienceText(n), text);
        ProfessionalProfile blank;
        blank.fullName = u"  "_s;
        QCOMPARE(blank.initial(), u"؟"_s);
        QCOMPARE(JobsRules::plainDecimal(5000), u"5000.0"_s);
        QCOMPARE(JobsRules::categoryIcon(u"rocket"_s), u"work"_s);
        QCOMPARE(JobsRules::categoryIcon(u"school"_s), u"school"_s);
        QCOMPARE(JobsRules::statusLabel(u"accepted"_s), u"مقبول"_s);
        QCOMPARE(JobsRules::statusLabel(u"on_hold"_s), u"on_hold"_s);
        QCOMPARE(JobsRules::statusColor(u"on_hold"_s), QColor(QRgb(0x2196F3)));
        QCOMPARE(JobsRules::contactTypeLabel(u"mentoring"_s), u"mentoring"_s);
        QCOMPARE(JobsRules::contactTypeIcon(u"mentoring"_s), u"message"_s);
        QCOMPARE(JobsRules::formatDate(QDateTime(QDate(2026, 3, 5), QTime(12, 0))), u"5/3/2026"_s);
    }

    // The mail link holds one address and the encoded subject and body; a second address,
    // a header or a line break hidden in the address gives no link.
    void mailLinkTakesOneAddress_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"nadia@example.com"_s << true;
        QTest::newRow("a carbon copy") << u"a@b.c?cc=x@y"_s << false;
        QTest::newRow("a line break") << u"a@b.c\nBcc: x@y"_s << false;
        QTest::newRow("an ampersand") << u"a@b.c&body=x"_s << false;
        QTest::newRow("two addresses") << u"a@b.c,x@y.z"_s << false;
    }
    void mailLinkTakesOneAddress() {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        const QUrl link = JobsRules::mailLink(email, u"سمير & شركاه?x=1"_s);
        QCOMPARE(link.isValid(), valid);
        if (!valid)
            return;
        QCOMPARE(link.scheme(), u"mailto"_s);
        QCOMPARE(link.path(), email);
        const QUrlQuery query(link);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded),
                 u"فرصة عمل من تطبيق هالفيو"_s);
        QVERIFY(query.queryItemValue(u"body"_s, QUrl::FullyDecoded)
                    .startsWith(u"مرحباً سمير & شركاه?x=1،\n\n"_s));
    }

    // Typed numbers: ASCII only; amounts may carry a sign, point and exponent but must be
    // finite; years of the filter are plain digits.
    void typedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("amountInvalid");
        QTest::addColumn<bool>("years");
        QTest::newRow("empty") << u""_s << false << false;
        QTest::newRow("digits") << u"12"_s << false << true;
        QTest::newRow("letters") << u"abc"_s << true << false;
        QTest::newRow("negative") << u"-3"_s << false << false;
        QTest::newRow("eastern digits") << u"٣"_s << true << false;
        QTest::newRow("exponent") << u"1e3"_s << false << false;
        QTest::newRow("overflow") << u"1e400"_s << true << false;
    }
    void typedNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, amountInvalid);
        QFETCH(bool, years);
        bool invalid = false;
        JobsRules::parseAmount(text, &invalid);
        QCOMPARE(invalid, amountInvalid);
        QCOMPARE(JobsRules::parseYears(text).has_value(), years);
    }

    // The editor's values: blanks count as empty, empty texts go as null, chips keep the order
    // they were picked in, an edited amount goes back unchanged, and a bad salary stops the save.
    void editorValues() {
        ProfileDraft draft;
        draft.fullName = u"   "_s;
        draft.jobTitle = u"مهندس"_s;
        QVERIFY(!draft.basicsError().isEmpty());
        QVERIFY(!draft.categoryError().isEmpty());
        draft.fullName = u" سامي "_s;
        QVERIFY(draft.basicsError().isEmpty());
        draft.jobTypes.append(u"تدريب"_s);
        draft.jobTypes.append(u"دوام جزئي"_s);
        const QJsonObject values = draft.toValues();
        QCOMPARE(values.size(), 25);
        QCOMPARE(values.value(u"full_name"_s).toString(), u"سامي"_s);
        for (const char* key : {"bio", "phone", "email", "location_city", "portfolio_url",
                                "expected_salary_min", "expected_salary_max", "category_id"})
            QVERIFY2(values.value(QLatin1String(key)).isNull(), key);
        QCOMPARE(values.value(u"education_level"_s).toString(), u"بكالوريوس"_s);
        QCOMPARE(values.value(u"job_type"_s).toArray(),
                 (QJsonArray{u"دوام كامل"_s, u"تدريب"_s, u"دوام جزئي"_s}));
        for (const QString& key : values.keys())
            QVERIFY2(ProfessionalService::editorColumns().contains(key), qPrintable(key));

        ProfessionalProfile stored = ProfessionalProfile::fromMap(minimalRow());
        stored.expectedSalaryMin = 5000;
        const ProfileDraft edit = ProfileDraft::fromProfile(stored);
        QCOMPARE(edit.salaryMin, u"5000.0"_s);
        QCOMPARE(edit.toValues().value(u"expected_salary_min"_s).toDouble(), 5000.0);

        for (const QString& bad : {u"abc"_s, u"1e400"_s, u"٥٠٠٠"_s}) {
            ProfileDraft d = draft;
            d.salaryMin = bad;
            QVERIFY_THROWS_EXCEPTION(halvio::UserFacingError, d.toValues());
        }
        ProfileDraft mail = draft;
        mail.email = u"a@b.c?cc=x@y"_s;
        QVERIFY_THROWS_EXCEPTION(halvio::UserFacingError, mail.toValues());
    }

    // The device's own filter, used when the search function cannot answer, keeps the same
    // rules: public only, the query as plain text, every filter.
    void deviceFilterMatchesLikeTheBackend() {
        ProfessionalProfile p = ProfessionalProfile::fromMap(minimalRow());
        p.jobTitle = u"مطور %_ Qt"_s;
        p.locationCity = u"Tanger"_s;
        p.experienceYears = 4;
        p.categoryId = u"c1"_s;
        ProfileSearch s;
        s.searchQuery = u"%_"_s;
        QVERIFY(s.matches(p));
        s.searchQuery = u"%x"_s;
        QVERIFY(!s.matches(p));
        s.searchQuery = u"qt"_s;
        s.city = u"tang"_s;
        s.minExperience = 2;
        s.maxExperience = 5;
        s.isAvailable = true;
        s.categoryId = u"c1"_s;
        QVERIFY(s.matches(p));
        p.isAvailable = false;
        QVERIFY(!s.matches(p));
        p.isAvailable = true;
        p.isPublic = false;
        QVERIFY(!s.matches(p));
    }
};

QTEST_MAIN(JobsModelTest)
#include "jobs_model_test.moc"
