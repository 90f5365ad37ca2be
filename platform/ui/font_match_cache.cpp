#include "platform/ui/font_match_cache.h"

#include "platform/ui/font_configuration.h"
#include "platform/ui/font_face_sets.h"
#include "platform/ui/font_question_cache.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>

namespace halvio {

namespace {

using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own definition, the next one after this program's.
Match fontconfigMatch() {
    static const Match original = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return original;
}

struct Answer {
    FcChar32 hash = 0;
    FcPattern* question = nullptr;
    FcPattern* match = nullptr;
    FcResult result = FcResultNoMatch;
};

// A page asks a few dozen questions; the bound only keeps a long session from growing it.
constexpr std::size_t kMaxAnswers = 512;

std::atomic<bool> g_enabled{false};
std::atomic<int> g_hits{0};
std::atomic<int> g_byFile{0};
std::mutex g_mutex;
std::vector<Answer> g_answers;
// What the answers were given against.
FontFaceSets g_faces;
// Each face by its file, made once for the faces above: null for a file of several faces.
std::unordered_map<std::string, FcPattern*> g_byFileIndex;
bool g_indexed = false;
bool g_faceWithoutFile = false;

void forgetLocked() {
    for (Answer& a : g_answers) {
        FcPatternDestroy(a.question);
        FcPatternDestroy(a.match);
    }
    g_answers.clear();
    g_byFileIndex.clear();
    g_indexed = false;
    g_faceWithoutFile = false;
    // Held while answers are kept, so a configuration made later never takes its address.
    if (g_faces.config)
        FcConfigDestroy(g_faces.config);
    g_faces = {};
}

// Faces read from fontconfig's cache files cannot be compared where they lie: copies can.
bool sameFace(const FcPattern* a, const FcPattern* b) {
    FcPattern* copyA = FcPatternDuplicate(a);
    FcPattern* copyB = FcPatternDuplicate(b);
    const bool same = copyA && copyB && FcPatternEqual(copyA, copyB);
    if (copyA)
        FcPatternDestroy(copyA);
    if (copyB)
        FcPatternDestroy(copyB);
    return same;
}

// fontconfig ranks faces first by their file: a question naming the file of exactly one face
// (as Qt's does for the face an engine was made from) has that face as its best, whatever the
// rest of the question says. Its answer is then the face prepared for the question, as
// fontconfig prepares its best, without scoring every other face. A face without a file would
// tie with it there, so any such face, or a file shared by several different faces (a
// collection), leaves the question to fontconfig.
FcPattern* onlyFaceOfFileLocked(FcConfig* config, FcPattern* pattern) {
    FcChar8* file = nullptr;
    FcChar8* second = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(pattern, FC_FILE, 1, &second) == FcResultMatch)
        return nullptr;
    if (!g_indexed) {
        g_indexed = true;
        for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
            const FcFontSet* set = FcConfigGetFonts(config, name);
            for (int i = 0; set && i < set->nfont && !g_faceWithoutFile; ++i) {
                FcChar8* faceFile = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &faceFile) != FcResultMatch) {
                    g_faceWithoutFile = true;
                    break;
                }
                const auto [it, added] = g_byFileIndex.try_emplace(
                    reinterpret_cast<const char*>(faceFile), set->fonts[i]);
                // The same face listed again (an installed face the program also adds) ties
                // with itself, and fontconfig keeps the first it scored: the one kept here.
                if (!added && it->second && !sameFace(it->second, set->fonts[i]))
                    it->second = nullptr;
            }
        }
    }
    if (g_faceWithoutFile)
        return nullptr;
    const auto it = g_byFileIndex.find(reinterpret_cast<const char*>(file));
    return it == g_byFileIndex.end() ? nullptr : it->second;
}

} // namespace

void FontMatchCache::enable() {
    g_hits.store(0);
    g_byFile.store(0);
    g_enabled.store(true, std::memory_order_release);
}

void FontMatchCache::disable() {
    g_enabled.store(false, std::memory_order_release);
    std::lock_guard lock(g_mutex);
    forgetLocked();
}

int FontMatchCache::hits() {
    return g_hits.load();
}

int FontMatchCache::answeredByFile() {
    return g_byFile.load();
}

} // namespace halvio

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    using namespace halvio;
    // Asked before the program's font configuration is read, fontconfig would read its own.
    halvio::FontConfiguration::waitLoaded();
    const Match original = fontconfigMatch();
    if (!original) {
        if (result)
            *result = FcResultNoMatch;
        return nullptr;
    }
    if (!g_enabled.load(std::memory_order_acquire) || !pattern)
        return original(config, pattern, result);
    // The current configuration is the one fontconfig itself would take (and makes it if none).
    FcConfig* used = config ? config : FcConfigGetCurrent();
    if (!used)
        return original(config, pattern, result);
    const FcChar32 hash = FcPatternHash(pattern);
    // A question naming one face's file: that face, from the index of the faces checked here.
    FcPattern* face = nullptr;
    {
        std::lock_guard lock(g_mutex);
        const FontFaceSets now = FontFaceSets::of(used);
        if (now != g_faces) {
            forgetLocked();
            g_faces = now;
            FcConfigReference(used);
        }
        for (const Answer& a : g_answers) {
            if (a.hash == hash && FcPatternEqual(a.question, pattern)) {
                g_hits.fetch_add(1);
                if (result)
                    *result = a.result;
                // The caller owns and may change what it gets.
                return FcPatternDuplicate(a.match);
            }
        }
        face = onlyFaceOfFileLocked(used, pattern);
    }
    // A new question: the next start asks it ahead, on the question cache's thread (a kept
    // answer's question was noted when it was first asked).
    FontQuestionCache::noteMatch(pattern);
    FcResult got = FcResultNoMatch;
    FcPattern* match = nullptr;
    if (face) {
        match = FcFontRenderPrepare(used, pattern, face);
        got = match ? FcResultMatch : FcResultNoMatch;
        if (match)
            g_byFile.fetch_add(1);
    }
    if (!match)
        match = original(used, pattern, &got);
    if (result)
        *result = got;
    if (!match)
        return nullptr;
    std::lock_guard lock(g_mutex);
    if (FontFaceSets::of(used) == g_faces && g_enabled.load(std::memory_order_acquire)) {
        if (g_answers.size() >= kMaxAnswers) {
            FcPatternDestroy(g_answers.front().question);
            FcPatternDestroy(g_answers.front().match);
            g_answers.erase(g_answers.begin());
        }
        g_answers.push_back({hash, FcPatternDuplicate(pattern), FcPatternDuplicate(match), got});
    }
    return match;
}
