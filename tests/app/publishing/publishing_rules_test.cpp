// The main composer's pure rules: palette colours, file kinds and names, limits, targets, link
// positions, trending hashtags and the wording of the cards.
#include "app/publishing/publishing_rules.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::PublishingRules;
using halvio::TrendingHashtag;
using Route = PublishingRules::Route;

// Calls the static functions of PublishingRules with fixed input and compares what they return, so
// no window, network or stored state takes part. Cases with a _data function run once per row: the
// row fills typed columns, and QFETCH reads them back by the same name and type. Optional results
// are flattened to a plain value such as an empty string or -1, which lets one column hold both
// accepted and refused input. The cases share nothing and can run in whatever order; inside a
// case, later steps may build on an earlier result, as the link and hashtag cases do.
class PublishingRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paletteColors_data() {
        QTest::addColumn<QString>("hex");
        // The column is 64 bits wide because an opaque colour such as 0xFF1E88E5 does not fit a
        // positive 32-bit int. As qint64 every ARGB value is zero or more, which leaves -1 free to
        // mean that no colour comes back.
        QTest::addColumn<qint64>("argb"); // -1: skipped
        QTest::newRow("six digits are opaque") << u"#1E88E5"_s << qint64(0xFF1E88E5);
        QTest::newRow("three digits are the short form") << u"#fff"_s << qint64(0xFFFFFFFF);
        // Outer blanks and both marks go first, leaving ff0000; six digits then get the opaque
        // alpha FF, giving 0xFFFF0000.
        QTest::newRow("blanks and every mark") << u"  ##ff0000 "_s << qint64(0xFFFF0000);
        // With eight digits the first pair is the alpha, so 80 is the half-transparent part and
        // FF0000 the red.
        QTest::newRow("eight digits keep their alpha") << u"80FF0000"_s << qint64(0x80FF0000);
        QTest::newRow("not hexadecimal") << u"zz"_s << qint64(-1);
        QTest::newRow("five digits") << u"#12345"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void paletteColors() {
        QFETCH(QString, hex);
        QFETCH(qint64, argb);
        const auto color = PublishingRules::paletteColor(hex);
        // One comparison covers both kinds of row: a value must come back exactly when the
        // expected number is not negative. The colour itself is read only after that, so a refused
        // row does not touch an empty optional.
        QCOMPARE(color.has_value(), argb >= 0);
        if (color)
            QCOMPARE(qint64(color->rgba()), argb);
    }

    void paletteDropsRepeatsAndBadRows() {
        QCOMPARE(PublishingRules::defaultPalette().size(), 38);
        // Two of the 38 default entries repeat an earlier colour, hence 36. The composer's palette
        // test expects the same 36, so a change to the default list has to be carried into both
        // places.
        QCOMPARE(PublishingRules::dedupePalette(PublishingRules::defaultPalette()).size(), 36);
        // Four rows give two colours: zz is no colour, and #FFFFFF equals the short #fff before
        // it. Repeats are judged by the colour they produce and not by their spelling, and the
        // first one keeps its place, so white stays ahead of the blue.
        const QList<QColor> rows =
            PublishingRules::paletteFromHexes({u"#fff"_s, u"zz"_s, u"#FFFFFF"_s, u"#1E88E5"_s});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).rgba(), 0xFFFFFFFFu);
        QVERIFY(PublishingRules::paletteFromHexes({u"zz"_s, QString()}).isEmpty());
        // The written form is lower case and has no alpha: 0x801E88E5 loses its 80 and becomes
        // #1e88e5.
        QCOMPARE(PublishingRules::colorHex(QColor::fromRgba(0x801E88E5)), u"#1e88e5"_s);
    }

    void fileKinds_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type"); // empty: none
        QTest::newRow("pdf") << u"pdf"_s << u"application/pdf"_s;
        QTest::newRow("with dot") << u".pdf"_s << u"application/pdf"_s;
        QTest::newRow("capitals") << u"PDF"_s << u"application/pdf"_s;
        QTest::newRow("gif, not attachable") << u"gif"_s << u"image/gif"_s;
        QTest::newRow("design file") << u"xd"_s << u"application/octet-stream"_s;
        QTest::newRow("map track") << u"gpx"_s << u"application/gpx+xml"_s;
        QTest::newRow("unknown") << u"heic"_s << QString();
    }
    void fileKinds() {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        // An unknown extension yields no value, which value_or turns into an empty string. That is
        // why the empty type in the last row can stand for none.
        QCOMPARE(PublishingRules::mimeFromExtension(extension).value_or(QString()), type);
    }

    void pickedFilesAreChecked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        // 1048576000 is 1000 times 1048576 bytes, the same 1000MB that the refusal text names. The
        // limit itself is still accepted; one more byte is refused.
        const qint64 cap = 1048576000;
        QTest::newRow("at the limit") << u"a.pdf"_s << cap << QString();
        QTest::newRow("one byte over")
            << u"a.pdf"_s << cap + 1 << u"حجم الملف أكبر من الحد المسموح (1000MB)"_s;
        QTest::newRow("upper-case extension") << u"REPORT.PDF"_s << qint64(10) << QString();
        QTest::newRow("program, kept as a download") << u"setup.exe"_s << qint64(10) << QString();
        // A name without a dot has an empty extension, so the message ends in a bare dot where the
        // next row shows .heic.
        QTest::newRow("no dot") << u"README"_s << qint64(10) << u"نوع الملف غير مدعوم: ."_s;
        QTest::newRow("not in the list")
            << u"photo.heic"_s << qint64(10) << u"نوع الملف غير مدعوم: .heic"_s;
    }
    void pickedFilesAreChecked() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        // The limit is passed in by the caller and not fixed in the rule, which lets the
        // composer's test use 2MB and a small file.
        QCOMPARE(PublishingRules::fileRefusal(name, size, 1048576000).value_or(QString()), refusal);
        QCOMPARE(PublishingRules::allowedFileExtensions().size(), 61);
    }

    void storageNames() {
        // Arabic letters become "_", the blank and the rest stay; the row keeps the real name.
        QCOMPARE(PublishingRules::safeStoredName(u"خطتنا 2024.pdf"_s), u"_____ 2024.pdf"_s);
        // The slash inside the file name becomes an underscore. Left alone, a/b.pdf would add a
        // folder level to the path, and the name would no longer be one segment below u1/p1.
        QCOMPARE(PublishingRules::postFileStoragePath(u"u1"_s, u"p1"_s, 7, u"a/b.pdf"_s),
                 u"posts_files/u1/p1/7_a_b.pdf"_s);
        // From the local path only the extension survives, in lower case: /tmp/x.JPG with the
        // numbers 5 and 2 becomes 5_2.jpg.
        QCOMPARE(PublishingRules::mediaStoragePath(u"posts"_s, 5, 2, u"/tmp/x.JPG"_s),
                 u"posts/5_2.jpg"_s);
        QCOMPARE(PublishingRules::voiceStoragePath(u"space_posts/s"_s, 5, u"/tmp/v.m4a"_s),
                 u"space_posts/s/5_voice.m4a"_s);
        QCOMPARE(PublishingRules::targetFolder(Route::Community, u"c"_s), u"community_posts/c"_s);
        QCOMPARE(PublishingRules::fileTypeOf(u"design.sketch"_s), u"application/octet-stream"_s);
        QCOMPARE(PublishingRules::fileTypeOf(u"noext"_s), u"application/octet-stream"_s);
    }

    void sizesAndClocks() {
        // One byte below 1048576 is still written in KB. 1048575 / 1024 is 1023.999, which rounds
        // to 1024, so the text reads 1024 KB just before it switches to 1.00 MB.
        QCOMPARE(PublishingRules::fileSizeText(1048575), u"1024 KB"_s);
        QCOMPARE(PublishingRules::fileSizeText(1048576), u"1.00 MB"_s);
        QCOMPARE(PublishingRules::sizeLimitText(50LL * 1048576), u"50MB"_s);
        // Whole hours are dropped from the clock. 3725 seconds are 62 minutes and 5 seconds, and
        // the minutes wrap at 60 to 02.
        QCOMPARE(PublishingRules::clipClock((3600 + 125) * 1000LL), u"02:05"_s);
        QCOMPARE(PublishingRules::clipClock(75000), u"01:15"_s);
        QCOMPARE(PublishingRules::videoBoxHeight(300), 220);
        QCOMPARE(PublishingRules::videoBoxHeight(150), 120);
    }

    void textLimit() {
        QVERIFY(!PublishingRules::textRefusal(QString(20000, u'ب')));
        QVERIFY(PublishingRules::textRefusal(QString(20001, u'ب')));
        // Characters, not UTF-16 units: 20000 emoji are 40000 units and still fit.
        QString emoji;
        for (int i = 0; i < 20000; ++i)
            emoji += QString::fromUcs4(U"\U0001F600", 1);
        QVERIFY(!PublishingRules::textRefusal(emoji));
    }

    void pickedImages() {
        QStringList many;
        for (int i = 0; i < 35; ++i)
            many.append(u"/p/%1.jpg"_s.arg(i));
        // It starts as true so that the first check proves the function writes the flag itself.
        // Cutting 35 pictures to 30 leaves it false: the flag reports the cut to two for
        // before/after, not the general limit.
        bool trimmed = true;
        QCOMPARE(PublishingRules::mergePickedImages({}, many, false, &trimmed).size(), 30);
        QVERIFY(!trimmed);
        // Three pictures in before/after mode are cut to two, and this time the flag is raised.
        QCOMPARE(PublishingRules::mergePickedImages({}, many.mid(0, 3), true, &trimmed).size(), 2);
        QVERIFY(trimmed);
        QCOMPARE(PublishingRules::mergePickedImages({u"a.jpg"_s}, {u"b.jpg"_s}, true, &trimmed),
                 (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
        QVERIFY(!trimmed);
        // Two pictures are already there, so the new one is dropped and the earlier pair stays.
        // Pictures chosen first win over those picked later.
        QCOMPARE(PublishingRules::mergePickedImages({u"a.jpg"_s, u"b.jpg"_s}, {u"c.jpg"_s}, true,
                                                    &trimmed),
                 (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
        QVERIFY(PublishingRules::shownInPreview(u"x.MOV"_s));
        QVERIFY(!PublishingRules::shownInPreview(u"x.webp"_s));
        QVERIFY(!PublishingRules::shownInPreview(u"x.mkv"_s));
        QVERIFY(PublishingRules::droppedWithVoice(u"v.m4a"_s));
    }

    void effectiveTarget_data() {
        QTest::addColumn<QString>("optionsSpace");
        QTest::addColumn<QString>("optionsCommunity");
        QTest::addColumn<QString>("sheetSpace");
        QTest::addColumn<QString>("sheetCommunity");
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("id");
        // The values of a row follow the column order: space and community from the options, space
        // and community of the sheet, then the expected route and id. A choice in the options wins
        // over the sheet's own target.
        QTest::newRow("plain") << QString() << QString() << QString() << QString()
                               << int(Route::Plain) << QString();
        QTest::newRow("the sheet's space")
            << QString() << QString() << u"s"_s << QString() << int(Route::Space) << u"s"_s;
        QTest::newRow("a community chosen on a space sheet")
            << QString() << u"c"_s << u"s"_s << QString() << int(Route::Community) << u"c"_s;
        QTest::newRow("a sheet with both is a community sheet")
            << QString() << QString() << u"s"_s << u"c"_s << int(Route::Community) << u"c"_s;
        QTest::newRow("a space chosen on a plain sheet")
            << u"s2"_s << QString() << QString() << QString() << int(Route::Space) << u"s2"_s;
    }
    void effectiveTarget() {
        QFETCH(QString, optionsSpace);
        QFETCH(QString, optionsCommunity);
        QFETCH(QString, sheetSpace);
        QFETCH(QString, sheetCommunity);
        QFETCH(int, route);
        QFETCH(QString, id);
        // The options arrive as optionals while the sheet's ids are plain strings, so an empty
        // cell has to become nullopt here to mean that nothing was chosen.
        const auto opt = [](const QString& s) {
            return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
        };
        const PublishingRules::Target t = PublishingRules::effectiveTarget(
            opt(optionsSpace), opt(optionsCommunity), sheetSpace, sheetCommunity);
        QCOMPARE(int(t.route), route);
        QCOMPARE(t.id, id);
    }

    void contentAndSettings() {
        PublishingRules::Content c;
        c.text = u"  \n"_s;
        QVERIFY(!PublishingRules::hasContent(c));
        c.location = true;
        // A place alone counts as content and may be published, although leaving the composer with
        // just a place does not ask about a draft.
        QVERIFY(PublishingRules::hasContent(c));
        QVERIFY(PublishingRules::privacyFor(u"followers"_s) == halvio::PostPrivacy::Followers);
        QVERIFY(PublishingRules::privacyFor(u"public"_s) == halvio::PostPrivacy::Everyone);
        QVERIFY(!PublishingRules::commentPermissionFor(u"  "_s));
        QCOMPARE(
            PublishingRules::placeIssueMessage(u"دبي"_s, PublishingRules::stageName(Route::Space)),
            u"تم إنشاء المنشور، لكن الموقع \"دبي\" لم يظهر بعد النشر.\nمرحلة الفشل: عرض منشور المساحة."_s);
        // Coordinates may arrive as text: "24.7" is parsed to a number, while "x" yields no
        // longitude instead of a zero, which would be a real position on the map.
        const PublishingRules::Place place = PublishingRules::placeFrom(
            {{u"name"_s, u"الرياض"_s}, {u"latitude"_s, u"24.7"_s}, {u"longitude"_s, u"x"_s}});
        QVERIFY(!place.id);
        QCOMPARE(place.latitude.value_or(0), 24.7);
        QVERIFY(!place.longitude);
    }

    // The end passed in equals the start plus the label's length: 5 + 5 = 10 for the first link
    // and 0 + 3 = 3 for the second.
    void inlineLinksMoveBehindANewOne() {
        // A three-character link at 0, in front of one at 5..10, moves it to 8..13.
        const QJsonObject first = PublishingRules::buildUpdatedLinkMeta(
            std::nullopt, 10, u"xxxxx"_s, {{u"title"_s, u"T1"_s}, {u"label"_s, u"xxxxx"_s}}, 5,
            u"https://a.example"_s);
        const QJsonObject second = PublishingRules::buildUpdatedLinkMeta(
            first, 3, u"abc"_s, {{u"label"_s, u"abc"_s}}, 0, u"https://b.example"_s);
        const QJsonArray links = second.value(u"inline_links"_s).toArray();
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).toObject().value(u"start"_s).toInt(), 0);
        QCOMPARE(links.at(0).toObject().value(u"end"_s).toInt(), 3);
        QCOMPARE(links.at(1).toObject().value(u"start"_s).toInt(), 8);
        QCOMPARE(links.at(1).toObject().value(u"end"_s).toInt(), 13);
        // A failed page of the second link keeps the first page's title; the label moves on.
        QCOMPARE(second.value(u"title"_s).toString(), u"T1"_s);
        QCOMPARE(second.value(u"label"_s).toString(), u"abc"_s);

        PublishingRules::LinkState state{u"https://a.example"_s, second, u"abc"_s};
        // Taking out the link at index 0 removes abc, so the state falls back to the remaining
        // link and its label xxxxx. When that one goes too, address, meta and label are cleared
        // together.
        const PublishingRules::LinkState one = PublishingRules::removeInlineLink(state, 0);
        QCOMPARE(one.url.value_or(QString()), u"https://a.example"_s);
        QCOMPARE(one.label.value_or(QString()), u"xxxxx"_s);
        const PublishingRules::LinkState none = PublishingRules::removeInlineLink(one, 0);
        QVERIFY(!none.url && !none.meta && !none.label);
    }

    void trendingHashtags() {
        const QJsonArray procedure{
            QJsonObject{{u"hashtag_name"_s, u"SPORT "_s}, {u"posts_count"_s, u"12"_s}},
            QJsonObject{{u"name"_s, u"news"_s}, {u"post_count"_s, 3}},
            QJsonObject{{u"hashtag_name"_s, u"nocount"_s}},
            QJsonObject{{u"hashtag_name"_s, u"  "_s}, {u"posts_count"_s, 9}}};
        // The key lists are alternatives for one field, so rows naming it differently can be
        // mixed. "SPORT " with the text "12" becomes sport with 12; the row without a count and
        // the one with a blank name are left out.
        const QList<TrendingHashtag> rows = PublishingRules::fromCountRows(
            procedure, {u"hashtag_name"_s, u"name"_s}, {u"posts_count"_s, u"post_count"_s});
        QCOMPARE(rows, (QList<TrendingHashtag>{{u"sport"_s, 12}, {u"news"_s, 3}}));

        const QJsonArray tagRows{QJsonObject{{u"name"_s, u"a"_s}, {u"post_id"_s, u"1"_s}},
                                 QJsonObject{{u"name"_s, u"A "_s}, {u"post_id"_s, u"1"_s}},
                                 QJsonObject{{u"name"_s, u"b"_s}, {u"post_id"_s, u"1"_s}},
                                 QJsonObject{{u"name"_s, u"b"_s}, {u"post_id"_s, u"2"_s}},
                                 QJsonObject{{u"name"_s, u"c"_s}, {u"post_id"_s, u""_s}}};
        // The count is of distinct posts per cleaned name. "a" and "A " on post 1 are one tag on
        // one post, b is on posts 1 and 2, and c has an empty post id and is dropped.
        QCOMPARE(PublishingRules::fromTagRows(tagRows),
                 (QList<TrendingHashtag>{{u"a"_s, 1}, {u"b"_s, 2}}));

        // A tag without a count sorts behind one with a count of zero, so x comes last and not
        // beside zero.
        const QList<TrendingHashtag> ranked =
            PublishingRules::ranked({{u"x"_s, std::nullopt}, {u"zero"_s, 0}, {u"top"_s, 7}});
        QCOMPARE(ranked.first().name, u"top"_s);
        QCOMPARE(ranked.last().name, u"x"_s);
        QCOMPARE(PublishingRules::chipLabel({u"#top"_s, 7}), u"#top (7)"_s);
        QCOMPARE(PublishingRules::chipLabel({u"zero"_s, 0}), u"#zero"_s);

        const QJsonArray cached = PublishingRules::toCache(ranked);
        // The ranked list includes x without a count, so the round trip must keep both the order
        // and the difference between no count and 0.
        QCOMPARE(PublishingRules::fromCache(cached), ranked);
        QVERIFY(PublishingRules::fromCache(QJsonValue(u"not a list"_s)).isEmpty());
    }

    void insertion() {
        // A blank is put in front when the text before the cursor ends in a letter. After a blank,
        // a line break or at the very start, none is added.
        QCOMPARE(PublishingRules::insertionText(u"word"_s, u"#tag "_s), u" #tag "_s);
        QCOMPARE(PublishingRules::insertionText(u"word "_s, u"#tag "_s), u"#tag "_s);
        QCOMPARE(PublishingRules::insertionText(u"line\n"_s, u"#tag "_s), u"#tag "_s);
        QCOMPARE(PublishingRules::insertionText(QString(), u"#tag "_s), u"#tag "_s);
        QCOMPARE(PublishingRules::cleanTag(u" ##رياضة "_s), u"رياضة"_s);
    }

    void savedAgo_data() {
        QTest::addColumn<qint64>("secondsAgo"); // below -10^6: no text
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << qint64(-2000000) << u"غير محدد"_s;
        QTest::newRow("in the future") << qint64(-100) << u"الآن"_s;
        QTest::newRow("30 seconds") << qint64(30) << u"الآن"_s;
        QTest::newRow("90 minutes") << qint64(90 * 60) << u"منذ 1 ساعة"_s;
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << u"منذ 59 دقيقة"_s;
        QTest::newRow("3 days") << qint64(3 * 86400 + 5) << u"منذ 3 يوم"_s;
        // Past the range told in days the text is a date, day first: ten days before 15 March 2026
        // is 05/03/2026. 864000 seconds also stay clear of the mark below which no time is passed.
        QTest::newRow("10 days") << qint64(10 * 86400) << u"05/03/2026"_s;
    }
    void savedAgo() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shown);
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
        std::optional<QString> saved;
        // -100 passes this test and gives a time 100 seconds after now, while -2000000 leaves the
        // optional empty. The fixed now keeps the expected texts independent of the day of the
        // run.
        if (secondsAgo > -1000000)
            saved = now.addSecs(-secondsAgo).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
        QCOMPARE(PublishingRules::savedAgo(saved, now), shown);
        QCOMPARE(PublishingRules::savedAgo(u"yesterday"_s, now), u"غير محدد"_s);
    }

    void draftPreview() {
        QCOMPARE(PublishingRules::draftPreview(QString(40, u'م')), QString(40, u'م'));
        // The limit applies to the text before the dots, so 41 letters become 40 plus three dots,
        // 43 characters in total.
        QCOMPARE(PublishingRules::draftPreview(QString(41, u'م')), QString(40, u'م') + u"..."_s);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the linker finds no meta-object for the class.
HALVIO_REGISTER_TEST(PublishingRulesTest)
#include "publishing_rules_test.moc"
