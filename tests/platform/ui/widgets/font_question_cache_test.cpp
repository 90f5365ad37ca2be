#include "platform/ui/font_match_cache.h"
#include "platform/ui/font_question_cache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

using namespace halvio;

namespace {

using Substitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);

// fontconfig's own rules, past the program's.
void fontconfigSubstitute(FcConfig* config, FcPattern* p) {
    static const Substitute original =
        reinterpret_cast<Substitute>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    QVERIFY(original);
    QVERIFY(original(config, p, FcMatchPattern));
}

// The file of the face fontconfig gives a family, as Qt names a face to make an engine of it.
// Found before any test enables the cache: its own question would count.
QByteArray fileOfFamily(const char* family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    FcChar8* file = nullptr;
    QByteArray out;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        out = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(p);
    return out;
}

// Questions as Qt asks them. "engine": a face by its file at a pixel size; "fallbacks": a family
// with a style and a language; "odd name": a family with the characters a kept line escapes;
// "monospace engine": the engine's question with one more value.
FcPattern* question(const QByteArray& kind) {
    FcPattern* p = FcPatternCreate();
    const auto add = [p](const char* object, const QByteArray& text) {
        FcPatternAddString(p, object, reinterpret_cast<const FcChar8*>(text.constData()));
    };
    if (kind == "alias") {
        add(FC_FAMILY, "Arial");
    } else if (kind == "engine" || kind == "monospace engine") {
        add(FC_FAMILY, "DejaVu Sans");
        static const QByteArray file = fileOfFamily("DejaVu Sans");
        add(FC_FILE, file);
        FcPatternAddInteger(p, FC_INDEX, 0);
        FcPatternAddDouble(p, FC_PIXEL_SIZE, 13.0 + 1.0 / 3.0);
        if (kind == "monospace engine")
            FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    } else if (kind == "fallbacks") {
        add(FC_FAMILY, "Liberation Sans");
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
        add(FC_LANG, "ar");
        FcValue weak;
        weak.type = FcTypeBool;
        weak.u.b = FcTrue;
        FcPatternAddWeak(p, FC_SCALABLE, weak, FcTrue);
    } else {
        add(FC_FAMILY, "Odd%41\x1e\x1f\nName");
        add(FC_FAMILY, "DejaVu Sans");
    }
    return p;
}

// Every value's binding, object by object: equal patterns that differ only there are scored
// differently.
QByteArray bindingsOf(const FcPattern* p) {
    QByteArray out;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    if (!FcPatternIterIsValid(p, &it))
        return out;
    do {
        out += FcPatternIterGetObject(p, &it);
        out += ':';
        for (int i = 0; i < FcPatternIterValueCount(p, &it); ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            FcPatternIterGetValue(p, &it, i, &value, &binding);
            out += QByteArray::number(int(binding));
        }
        out += ' ';
    } while (FcPatternIterNext(p, &it));
    return out;
}

// `got` holds exactly what fontconfig's own rules make of `asked`.
bool sameAsFontconfig(FcPattern* asked, FcPattern* got, FcConfig* config = nullptr) {
    FcPattern* expected = FcPatternDuplicate(asked);
    fontconfigSubstitute(config, expected);
    const bool same = FcPatternEqual(expected, got) && bindingsOf(expected) == bindingsOf(got);
    FcPatternDestroy(expected);
    return same;
}

// Asks `asked` through the program's definition: whether it gives what fontconfig's rules give.
bool givenAsFontconfig(FcPattern* asked, FcConfig* config = nullptr) {
    FcPattern* p = FcPatternDuplicate(asked);
    const bool same =
        FcConfigSubstitute(config, p, FcMatchPattern) && sameAsFontconfig(asked, p, config);
    FcPatternDestroy(p);
    return same;
}

// Asks the program's definition, as Qt does before it asks for a face.
void ask(const QByteArray& kind) {
    FcPattern* p = question(kind);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcPatternDestroy(p);
}

using List = FcFontSet* (*)(FcConfig*, FcPattern*, FcObjectSet*);

// Qt's question for its font database: every face, with the objects it reads of each.
FcFontSet* listFaces(bool fontconfigItself) {
    static const List original = reinterpret_cast<List>(dlsym(RTLD_NEXT, "FcFontList"));
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_CHARSET, FC_LANG, nullptr);
    FcFontSet* set =
        fontconfigItself ? original(nullptr, all, objects) : FcFontList(nullptr, all, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    return set;
}

// The program's listing holds what fontconfig lists now, face by face.
bool listedAsFontconfig() {
    FcFontSet* got = listFaces(false);
    FcFontSet* expected = listFaces(true);
    bool same = got && expected && got->nfont == expected->nfont && got->nfont > 0;
    for (int i = 0; same && i < got->nfont; ++i)
        same = FcPatternEqual(got->fonts[i], expected->fonts[i]);
    if (got)
        FcFontSetDestroy(got);
    if (expected)
        FcFontSetDestroy(expected);
    return same;
}

using Sort = FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// Qt's question for a list of fallback faces: a family with a style and a language after the
// rules and the defaults, every face sorted against it.
FcPattern* sortQuestion() {
    FcPattern* p = question("fallbacks");
    fontconfigSubstitute(nullptr, p);
    FcDefaultSubstitute(p);
    return p;
}

FcFontSet* sortFaces(FcPattern* p, bool fontconfigItself) {
    static const Sort original = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSort"));
    FcResult result = FcResultNoMatch;
    FcFontSet* set = fontconfigItself ? original(nullptr, p, FcFalse, nullptr, &result)
                                      : FcFontSort(nullptr, p, FcFalse, nullptr, &result);
    return result == FcResultMatch ? set : nullptr;
}

// The program's sort holds what fontconfig's gives now, face by face and in order.
bool sortedAsFontconfig(FcPattern* p) {
    FcFontSet* got = sortFaces(p, false);
    FcFontSet* expected = sortFaces(p, true);
    bool same = got && expected && got->nfont == expected->nfont && got->nfont > 0;
    for (int i = 0; same && i < got->nfont; ++i)
        same = FcPatternEqual(got->fonts[i], expected->fonts[i]);
    if (got)
        FcFontSetDestroy(got);
    if (expected)
        FcFontSetDestroy(expected);
    return same;
}

// A later start of the program that fills from `file`.
void startAgain(const std::string& file) {
    FontQuestionCache::disable();
    FontQuestionCache::enable();
    FontQuestionCache::fillInBackground(file);
    FontQuestionCache::waitFilled();
}

} // namespace

// Qt runs fontconfig's rules over every question it is about to ask; a kept result must be what
// the rules give, values, order and bindings alike, and only for the configuration it came from.
class FontQuestionCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FcPatternDestroy(question("engine")); }
    void cleanup() { FontQuestionCache::disable(); }

    void givesWhatTheRulesGive_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("an alias alone") << QByteArray("alias");
        QTest::newRow("a face by its file at a size") << QByteArray("engine");
        QTest::newRow("fallbacks of a family") << QByteArray("fallbacks");
        QTest::newRow("a name with escaped characters") << QByteArray("odd name");
    }
    void givesWhatTheRulesGive() {
        QFETCH(QByteArray, kind);
        FcPattern* asked = question(kind);
        FontQuestionCache::enable();
        for (int round = 0; round < 3; ++round)
            QVERIFY2(givenAsFontconfig(asked), qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(FontQuestionCache::hits(), 2);
        // A question with other values is its own.
        FcPattern* other = FcPatternDuplicate(asked);
        FcPatternAddInteger(other, FC_SPACING, FC_MONO);
        QVERIFY(givenAsFontconfig(other));
        QCOMPARE(FontQuestionCache::hits(), 2);
        FcPatternDestroy(other);
        FcPatternDestroy(asked);
    }

    // What one start asked, the next has ready before asking it; a start that asks the same
    // leaves the file as it is.
    void theQuestionsOfOneStartAreReadyInTheNext() {
        QTemporaryDir dir;
        const std::string file =
            QString(dir.path() + QStringLiteral("/cache/font-questions")).toStdString();
        const QList<QByteArray> kinds = {"alias", "engine", "fallbacks", "odd name"};
        FontQuestionCache::enable();
        for (const QByteArray& kind : kinds)
            ask(kind);
        FontQuestionCache::save(file);
        // Asked after the save: not kept for the next start.
        ask("monospace engine");

        startAgain(file);
        for (const QByteArray& kind : kinds) {
            FcPattern* asked = question(kind);
            QVERIFY2(givenAsFontconfig(asked), kind.constData());
            FcPatternDestroy(asked);
        }
        QCOMPARE(FontQuestionCache::hits(), int(kinds.size()));
        ask("monospace engine");
        QCOMPARE(FontQuestionCache::hits(), int(kinds.size()));

        // A start that asks what the file holds leaves it as it is (checked by removing it).
        startAgain(file);
        for (const QByteArray& kind : kinds)
            ask(kind);
        QVERIFY(QFile::remove(QString::fromStdString(file)));
        FontQuestionCache::save(file);
        QVERIFY(!QFile::exists(QString::fromStdString(file)));
    }

    void aFileItDidNotWriteFillsNothingWrong_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("an older format")
            << QByteArray("halvio-font-questions 1\nfamily\x1fss:Arial\n");
        QTest::newRow("an unknown kind")
            << QByteArray("halvio-font-questions 2\nX\tfamily\x1fss:Arial\n");
        QTest::newRow("an unknown type")
            << QByteArray("halvio-font-questions 2\nS\tfamily\x1fsq:Arial\n");
        QTest::newRow("a broken escape")
            << QByteArray("halvio-font-questions 2\nS\tfamily\x1fss:A%4\n");
        QTest::newRow("a number that is not one")
            << QByteArray("halvio-font-questions 2\nS\tpixelsize\x1fsd:12px\n");
        QTest::newRow("an object without values")
            << QByteArray("halvio-font-questions 2\nS\tfamily\n");
        QTest::newRow("a listing without objects")
            << QByteArray("halvio-font-questions 2\nL\t\t\nS\tfamily\x1fss:Arial\x1fss:%ZZ\n");
        QTest::newRow("a sort without its trimming") << QByteArray(
            "halvio-font-questions 2\nO\tfamily\x1fss:Arial\nO\tfamily\x1fss:Arial\t2\n");
        QTest::newRow("empty") << QByteArray();
    }
    void aFileItDidNotWriteFillsNothingWrong() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/font-questions");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        FontQuestionCache::enable();
        FontQuestionCache::fillInBackground(path.toStdString());
        FontQuestionCache::waitFilled();
        FcPattern* asked = question("alias");
        QVERIFY(givenAsFontconfig(asked));
        QCOMPARE(FontQuestionCache::hits(), 0);
        FcPatternDestroy(asked);
    }

    // Qt lists every installed face before its first font, and sorts every face for each list of
    // fallback faces: the last start's listing and sorts are made ahead and handed over once, and
    // not at all once the faces have changed.
    void aSetIsMadeAheadWhileTheFacesStay_data() {
        QTest::addColumn<bool>("sort");
        QTest::addColumn<bool>("faceAdded");
        QTest::newRow("a listing, the same faces") << false << false;
        QTest::newRow("a listing, a face added since") << false << true;
        QTest::newRow("a sort, the same faces") << true << false;
        QTest::newRow("a sort, a face added since") << true << true;
    }
    void aSetIsMadeAheadWhileTheFacesStay() {
        QFETCH(bool, sort);
        QFETCH(bool, faceAdded);
        QTemporaryDir dir;
        const std::string file =
            QString(dir.path() + QStringLiteral("/font-questions")).toStdString();
        FcPattern* asked = sortQuestion();
        FontQuestionCache::enable();
        if (sort) {
            FcFontSet* first = sortFaces(asked, false);
            QVERIFY(first);
            FcFontSetDestroy(first);
        } else {
            FcFontSetDestroy(listFaces(false));
            // A rule question too: its result, made after the listing, must not take it away.
            ask("alias");
        }
        FontQuestionCache::save(file);
        startAgain(file);
        if (faceAdded) {
            static const QByteArray face = fileOfFamily("DejaVu Sans");
            QVERIFY(FcConfigAppFontAddFile(nullptr,
                                           reinterpret_cast<const FcChar8*>(face.constData())));
        }
        const auto givenAsFontconfigNow = [&] {
            return sort ? sortedAsFontconfig(asked) : listedAsFontconfig();
        };
        QVERIFY(givenAsFontconfigNow());
        QCOMPARE(FontQuestionCache::hits(), faceAdded ? 0 : 1);
        // Handed over once: the next asker gets fontconfig's own.
        QVERIFY(givenAsFontconfigNow());
        QCOMPARE(FontQuestionCache::hits(), faceAdded ? 0 : 1);
        FcPatternDestroy(asked);
    }

    // The faces the first page matches are asked again at the next start, before Qt asks: Qt's
    // question then finds the program's matching holding fontconfig's answer.
    void aMatchIsAskedAheadAtTheNextStart() {
        QTemporaryDir dir;
        const std::string file =
            QString(dir.path() + QStringLiteral("/font-questions")).toStdString();
        FcPattern* asked = sortQuestion();
        static const Match original = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
        FcResult result = FcResultNoMatch;
        FcPattern* expected = original(nullptr, asked, &result);
        QVERIFY(expected);
        FontQuestionCache::enable();
        FontMatchCache::enable();
        FcPatternDestroy(FcFontMatch(nullptr, asked, &result));
        FontQuestionCache::save(file);
        // The next start: nothing kept in the process but the file.
        FontMatchCache::disable();
        FontMatchCache::enable();
        startAgain(file);
        FcPattern* got = FcFontMatch(nullptr, asked, &result);
        QCOMPARE(FontMatchCache::hits(), 1);
        QVERIFY(got && FcPatternEqual(got, expected));
        QCOMPARE(int(result), int(FcResultMatch));
        FcPatternDestroy(got);
        FcPatternDestroy(expected);
        FcPatternDestroy(asked);
        FontMatchCache::disable();
    }

    // Given back while the first page's questions are noted, a listing is freed at save(),
    // after the first page: until then it is whole.
    void aListingGivenBackIsFreedAtSave() {
        QTemporaryDir dir;
        const std::string file =
            QString(dir.path() + QStringLiteral("/font-questions")).toStdString();
        FontQuestionCache::enable();
        FcFontSet* given = listFaces(false);
        FcFontSet* expected = listFaces(true);
        QVERIFY(given && expected && expected->nfont > 0);
        FcFontSetDestroy(given);
        QCOMPARE(given->nfont, expected->nfont);
        for (int i = 0; i < expected->nfont; ++i)
            QVERIFY(FcPatternEqual(given->fonts[i], expected->fonts[i]));
        FcFontSetDestroy(expected);
        FontQuestionCache::save(file);
        // Freed from here on as soon as given back (the sanitizer's build sees both).
        FcFontSetDestroy(listFaces(false));
    }

    // A result is given only for the configuration it was made with.
    void anotherConfigurationGetsItsOwnResult() {
        FcConfig* other = FcInitLoadConfig();
        QVERIFY(other);
        FcPattern* asked = question("alias");
        FontQuestionCache::enable();
        for (FcConfig* config :
             {static_cast<FcConfig*>(nullptr), other, static_cast<FcConfig*>(nullptr)})
            QVERIFY(givenAsFontconfig(asked, config));
        QCOMPARE(FontQuestionCache::hits(), 0);
        QVERIFY(givenAsFontconfig(asked));
        QCOMPARE(FontQuestionCache::hits(), 1);
        FcPatternDestroy(asked);
        FontQuestionCache::disable();
        FcConfigDestroy(other);
    }
};

int runFontQuestionCacheTest(int argc, char** argv) {
    FontQuestionCacheTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "font_question_cache_test.moc"
