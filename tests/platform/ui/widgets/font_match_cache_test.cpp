#include "platform/ui/font_match_cache.h"

#include <QFontDatabase>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

using namespace halvio;

namespace {

using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own answer, past the program's.
FcPattern* fontconfigAnswer(FcPattern* question, FcResult* result) {
    static const Match original = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return original ? original(nullptr, question, result) : nullptr;
}

// A question as Qt asks it: a family alone, or a whole font after the configuration's rules.
FcPattern* question(const QByteArray& family, int pixelSize) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    if (pixelSize > 0) {
        FcPatternAddDouble(p, FC_PIXEL_SIZE, pixelSize);
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
    }
    return p;
}

QByteArray fileOf(FcPattern* match) {
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
        return {};
    return QByteArray(reinterpret_cast<const char*>(file));
}

} // namespace

// Qt asks fontconfig the same question again for each new font size; the kept answer must be
// the one fontconfig gives, and no longer once the set of faces changes.
class FontMatchCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FontMatchCache::disable(); }

    void answersAsFontconfigDoes_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("a family alone") << QByteArray("DejaVu Sans") << 0;
        QTest::newRow("an alias alone") << QByteArray("Arial") << 0;
        QTest::newRow("a family not installed") << QByteArray("No Such Family 7f3a") << 0;
        QTest::newRow("a whole bold font") << QByteArray("Liberation Sans") << 21;
    }
    void answersAsFontconfigDoes() {
        QFETCH(QByteArray, family);
        QFETCH(int, pixelSize);
        FcPattern* q = question(family, pixelSize);
        FcResult expectedResult = FcResultNoMatch;
        FcPattern* expected = fontconfigAnswer(q, &expectedResult);
        QVERIFY(expected);

        FontMatchCache::enable();
        for (int round = 0; round < 3; ++round) {
            FcResult result = FcResultNoMatch;
            FcPattern* got = FcFontMatch(nullptr, q, &result);
            QVERIFY(got);
            QVERIFY2(FcPatternEqual(got, expected),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(int(result), int(expectedResult));
            // The caller owns its copy and may change it: the next caller still gets the answer.
            FcPatternDel(got, FC_FAMILY);
            FcPatternDestroy(got);
        }
        QCOMPARE(FontMatchCache::hits(), 2);
        // Disabled, every question goes to fontconfig again.
        FontMatchCache::disable();
        FcResult result = FcResultNoMatch;
        FcPatternDestroy(FcFontMatch(nullptr, q, &result));
        QCOMPARE(FontMatchCache::hits(), 2);
        FcPatternDestroy(expected);
        FcPatternDestroy(q);
    }

    // Qt asks for the face an engine was made from by its file; that face is the answer, prepared
    // for the question exactly as fontconfig prepares it, for every installed face.
    void aFaceNamedByItsFileAnswersAsFontconfigDoes_data() {
        QTest::addColumn<int>("pixelSize");
        // Empty: the face's own family; Qt asks with the family the text asked for.
        QTest::addColumn<QByteArray>("askedFamily");
        QTest::newRow("text size") << 14 << QByteArray();
        QTest::newRow("heading size") << 36 << QByteArray();
        QTest::newRow("asked by an alias") << 14 << QByteArray("Arial");
    }
    void aFaceNamedByItsFileAnswersAsFontconfigDoes() {
        QFETCH(int, pixelSize);
        QFETCH(QByteArray, askedFamily);
        FcFontSet* faces = FcConfigGetFonts(nullptr, FcSetSystem);
        if (!faces || faces->nfont == 0)
            QSKIP("no installed faces");
        FontMatchCache::enable();
        for (int i = 0; i < faces->nfont; ++i) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(faces->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(faces->fonts[i], FC_INDEX, 0, &index);
            FcPattern* q = FcPatternCreate();
            FcPatternAddString(q, FC_FAMILY,
                               askedFamily.isEmpty()
                                   ? family
                                   : reinterpret_cast<const FcChar8*>(askedFamily.constData()));
            FcPatternAddString(q, FC_FILE, file);
            FcPatternAddInteger(q, FC_INDEX, index);
            FcPatternAddDouble(q, FC_PIXEL_SIZE, pixelSize);
            FcConfigSubstitute(nullptr, q, FcMatchPattern);
            FcDefaultSubstitute(q);
            FcResult expectedResult = FcResultNoMatch;
            FcPattern* expected = fontconfigAnswer(q, &expectedResult);
            FcResult result = FcResultNoMatch;
            FcPattern* got = FcFontMatch(nullptr, q, &result);
            const QByteArray where =
                QByteArray(reinterpret_cast<const char*>(file)) + " #" + QByteArray::number(index);
            QVERIFY2(got && expected && FcPatternEqual(got, expected), where.constData());
            QCOMPARE(int(result), int(expectedResult));
            FcPatternDestroy(got);
            FcPatternDestroy(expected);
            FcPatternDestroy(q);
        }
        // Faces of a file of their own went without fontconfig's scoring.
        QVERIFY(FontMatchCache::answeredByFile() > 0);
    }

    // The same face listed twice (an installed face the program adds again) is still answered
    // from the face; a file listed with two different faces leaves the choice to fontconfig.
    void aFileListedTwiceIsAnsweredAsFontconfigDoes() {
        FcPattern* q = question("DejaVu Sans", 0);
        FcResult result = FcResultNoMatch;
        FcPattern* face = fontconfigAnswer(q, &result);
        const QByteArray file = fileOf(face);
        FcPatternDestroy(face);
        FcPatternDestroy(q);
        if (file.isEmpty())
            QSKIP("no installed face to add again");
        FontMatchCache::enable();
        FcPattern* named = FcPatternCreate();
        FcPatternAddString(named, FC_FILE, reinterpret_cast<const FcChar8*>(file.constData()));
        FcPatternAddDouble(named, FC_PIXEL_SIZE, 14);
        FcConfigSubstitute(nullptr, named, FcMatchPattern);
        FcDefaultSubstitute(named);
        const auto answersAsFontconfig = [&] {
            FcResult expectedResult = FcResultNoMatch;
            FcPattern* expected = fontconfigAnswer(named, &expectedResult);
            FcResult gotResult = FcResultNoMatch;
            FcPattern* got = FcFontMatch(nullptr, named, &gotResult);
            const bool same =
                got && expected && FcPatternEqual(got, expected) && gotResult == expectedResult;
            FcPatternDestroy(got);
            FcPatternDestroy(expected);
            return same;
        };
        QVERIFY(answersAsFontconfig());
        QCOMPARE(FontMatchCache::answeredByFile(), 1);
        QVERIFY(QFontDatabase::addApplicationFont(QString::fromUtf8(file)) >= 0);
        QVERIFY(answersAsFontconfig());
        QCOMPARE(FontMatchCache::answeredByFile(), 2);

        // Another face of the same file, as a collection lists its faces: it ties with the
        // first on the file, and the rest of the question decides between them.
        FcFontSet* added = FcConfigGetFonts(nullptr, FcSetApplication);
        QVERIFY(added && added->nfont > 0);
        FcPattern* other = FcPatternDuplicate(added->fonts[added->nfont - 1]);
        FcPatternDel(other, FC_FAMILY);
        FcPatternAddString(other, FC_FAMILY, reinterpret_cast<const FcChar8*>("Halvio Other Face"));
        FcPatternDel(other, FC_INDEX);
        FcPatternAddInteger(other, FC_INDEX, 1);
        QVERIFY(FcFontSetAdd(added, other));
        QVERIFY(answersAsFontconfig());
        QCOMPARE(FontMatchCache::answeredByFile(), 2);
        FcPatternDestroy(named);
    }

    void anAddedFaceStartsAfresh() {
        FcPattern* q = question("DejaVu Sans", 0);
        FontMatchCache::enable();
        FcResult result = FcResultNoMatch;
        FcPattern* first = FcFontMatch(nullptr, q, &result);
        FcPatternDestroy(FcFontMatch(nullptr, q, &result));
        QCOMPARE(FontMatchCache::hits(), 1);
        const QByteArray file = fileOf(first);
        FcPatternDestroy(first);
        if (file.isEmpty())
            QSKIP("no installed face to add again");
        // Qt adds an application's face to fontconfig's set in place.
        QVERIFY(QFontDatabase::addApplicationFont(QString::fromUtf8(file)) >= 0);
        FcResult expectedResult = FcResultNoMatch;
        FcPattern* got = FcFontMatch(nullptr, q, &result);
        QCOMPARE(FontMatchCache::hits(), 1);
        FcPattern* expected = fontconfigAnswer(q, &expectedResult);
        QVERIFY(got && expected);
        QVERIFY(FcPatternEqual(got, expected));
        FcPatternDestroy(FcFontMatch(nullptr, q, &result));
        QCOMPARE(FontMatchCache::hits(), 2);
        FcPatternDestroy(got);
        FcPatternDestroy(expected);
        FcPatternDestroy(q);
    }
};

int runFontMatchCacheTest(int argc, char** argv) {
    FontMatchCacheTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "font_match_cache_test.moc"
