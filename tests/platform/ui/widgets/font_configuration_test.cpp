/*
 * Compares a font configuration built by the program with the one fontconfig loads by itself. Both
 * are made once and shared by the tests, which compare their faces, cache folders, rule results
 * and matches. Questions go to fontconfig's own functions, looked up at run time, so a replacement
 * in the program cannot answer for them. A last group checks the theme's font family against
 * fontconfig's match in the current configuration.
 */
#include "platform/ui/font_configuration.h"
#include "platform/ui/theme_data.h"

#include <QFontDatabase>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

using namespace halvio;

namespace {

using Substitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own definitions, past the program's.
Substitute fontconfigSubstitute() {
    // RTLD_NEXT searches the libraries loaded after the object holding this call, which passes
    // over a definition of the same name in the program. The static keeps the lookup to one.
    static const Substitute original =
        reinterpret_cast<Substitute>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    return original;
}

Match fontconfigMatch() {
    static const Match original = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return original;
}

// Every installed face of `config`, by file and index, in its order.
QStringList facesOf(FcConfig* config) {
    QStringList faces;
    const FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        // Stays 0 if the face has no index. A face with index 2 in a.ttc is listed as "a.ttc#2",
        // so faces sharing one file stay distinct.
        int index = 0;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        faces << QStringLiteral("%1#%2")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(file)))
                     .arg(index);
    }
    return faces;
}

QStringList cacheFoldersOf(FcConfig* config) {
    QStringList folders;
    FcStrList* list = FcConfigGetCacheDirs(config);
    // A null list ends the loop at once; otherwise it runs until fontconfig returns null after the
    // last folder. Each name is copied into a QString before the list is released.
    while (const FcChar8* folder = list ? FcStrListNext(list) : nullptr)
        folders << QString::fromUtf8(reinterpret_cast<const char*>(folder));
    if (list)
        FcStrListDone(list);
    return folders;
}

// What `config` makes of `question` as Qt asks it: its rules' result, and the face it matches.
std::pair<FcPattern*, FcPattern*> answersOf(FcConfig* config, const QByteArray& question) {
    // The text is parsed into a pattern: "monospace:weight=bold" becomes a family and a weight.
    // The caller must destroy both returned patterns.
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(question.constData()));
    // The rules run before the defaults, which fill in only what is still unset; the other way
    // round, rules would see default values as if they had been asked for.
    fontconfigSubstitute()(config, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    return {asked, fontconfigMatch()(config, asked, &result)};
}

} // namespace

// The program reads the system's font configuration itself, without the descriptions of the
// configuration files not in use: what it reads must draw as fontconfig's own start does.
class FontConfigurationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_own = FcInitLoadConfigAndFonts();
        m_made = FontConfiguration::make(nullptr);
        QVERIFY(m_own && m_made);
    }
    void cleanupTestCase() {
        FcConfigDestroy(m_made);
        FcConfigDestroy(m_own);
    }

    void sameFacesAndCacheFolders() {
        const QStringList faces = facesOf(m_own);
        // Two empty lists would compare equal and prove nothing.
        QVERIFY(!faces.isEmpty());
        // The order counts as well as the content, since the lists are compared element by
        // element.
        QCOMPARE(facesOf(m_made), faces);
        QCOMPARE(cacheFoldersOf(m_made), cacheFoldersOf(m_own));
    }

    void sameAnswers_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::newRow("an alias") << QByteArray("Arial");
        QTest::newRow("a generic family") << QByteArray("sans-serif");
        QTest::newRow("bold fixed pitch") << QByteArray("monospace:weight=bold");
        QTest::newRow("Arabic text at a size") << QByteArray("DejaVu Sans:lang=ar:pixelsize=13.5");
        QTest::newRow("an emoji face") << QByteArray("Noto Color Emoji");
        QTest::newRow("a family not installed") << QByteArray("No Such Family 7f3a:slant=100");
    }
    void sameAnswers() {
        QFETCH(QByteArray, question);
        const auto [ownRules, ownFace] = answersOf(m_own, question);
        const auto [madeRules, madeFace] = answersOf(m_made, question);
        // Comparing the rules' results before the faces shows whether a difference comes from the
        // rules or from the matching.
        QVERIFY(FcPatternEqual(madeRules, ownRules));
        QVERIFY(ownFace && madeFace);
        QVERIFY(FcPatternEqual(madeFace, ownFace));
        for (FcPattern* p : {ownRules, ownFace, madeRules, madeFace})
            FcPatternDestroy(p);
    }

    // The theme's family is drawn with the face fontconfig matches for it, alias or not; the
    // theme names that face's family (found without scoring every face where it can be).
    void themeNamesTheFaceFontconfigMatches_data() {
        // No expected family is written in the rows: it is worked out at run time, so the test
        // holds whichever of these fonts are installed. Even the invented name gets the closest
        // installed face.
        QTest::addColumn<QString>("family");
        for (const char* family :
             {"Arial", "Helvetica", "Liberation Sans", "DejaVu Sans", "Times New Roman",
              "Courier New", "sans-serif", "monospace", "Noto Sans Arabic", "No Such Family 7f3a"})
            QTest::newRow(family) << QString::fromLatin1(family);
    }
    void themeNamesTheFaceFontconfigMatches() {
        QFETCH(QString, family);
        const QByteArray name = family.toUtf8();
        FcPattern* asked = FcPatternCreate();
        FcPatternAddString(asked, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
        // A null configuration means fontconfig's current one, not either of the two made for this
        // class.
        fontconfigSubstitute()(nullptr, asked, FcMatchPattern);
        FcDefaultSubstitute(asked);
        FcResult result = FcResultNoMatch;
        FcPattern* face = fontconfigMatch()(nullptr, asked, &result);
        // The match is a pattern of its own, so the question can go before the face is read.
        FcPatternDestroy(asked);
        QVERIFY(face);
        FcChar8* matched = nullptr;
        QCOMPARE(FcPatternGetString(face, FC_FAMILY, 0, &matched), FcResultMatch);
        // The matched name points into the face's pattern, so it must be copied before that
        // pattern is destroyed.
        const QString expected = QString::fromUtf8(reinterpret_cast<const char*>(matched));
        FcPatternDestroy(face);
        if (!QFontDatabase::families().contains(expected, Qt::CaseInsensitive))
            QSKIP("Qt does not list the matched face's family here");
        ThemeData theme;
        theme.fontFamily = family;
        // value(0) gives an empty string for an empty list, so a theme font without families fails
        // the comparison instead of reading out of range.
        QCOMPARE(theme.font(theme.text.bodyMedium).families().value(0), expected);
    }

private:
    // The reference, loaded by fontconfig; m_made is compared with it. Both belong to this class
    // and are destroyed after the last test.
    FcConfig* m_own = nullptr;
    FcConfig* m_made = nullptr;
};

int runFontConfigurationTest(int argc, char** argv) {
    FontConfigurationTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "font_configuration_test.moc"
