#include "platform/ui/font_question_cache.h"

#include "platform/async/side_thread.h"
#include "platform/ui/font_configuration.h"
#include "platform/ui/font_face_sets.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace halvio {

// Named: the folder's files are compiled together, and the font answer cache has state of the
// same kind.
namespace questions {

using Substitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
using List = FcFontSet* (*)(FcConfig*, FcPattern*, FcObjectSet*);

// fontconfig's own definitions, the next ones after this program's.
Substitute fontconfigSubstitute() {
    static const Substitute original =
        reinterpret_cast<Substitute>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    return original;
}

List fontconfigList() {
    static const List original = reinterpret_cast<List>(dlsym(RTLD_NEXT, "FcFontList"));
    return original;
}

using Sort = FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);

Sort fontconfigSort() {
    static const Sort original = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSort"));
    return original;
}

using SetDestroy = void (*)(FcFontSet*);

SetDestroy fontconfigSetDestroy() {
    static const SetDestroy original =
        reinterpret_cast<SetDestroy>(dlsym(RTLD_NEXT, "FcFontSetDestroy"));
    return original;
}

constexpr char kObjectSeparator = '\x1e';
constexpr char kValueSeparator = '\x1f';
// Between a question's kind, its pattern and a listing's objects; escaped inside each.
constexpr char kPartSeparator = '\t';
constexpr const char* kFileTag = "halvio-font-questions 2";
// A start asks a few dozen; the bounds only keep a long session from growing them.
constexpr std::size_t kMaxResults = 256;
constexpr std::size_t kMaxNoted = 64;

void appendEscaped(std::string& out, const char* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += *c;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Calls `visit(iterator)` for each object of `pattern`, stopping at the first false. fontconfig's
// iterator stays valid past the last object: only its step tells the end.
template <class Visit> bool eachObject(const FcPattern* pattern, Visit visit) {
    FcPatternIter it;
    FcPatternIterStart(pattern, &it);
    if (!FcPatternIterIsValid(pattern, &it))
        return true;
    do {
        if (!visit(it))
            return false;
    } while (FcPatternIterNext(pattern, &it));
    return true;
}

// A question written out exactly: every object with its values, their types and bindings, on
// one line. None for a value of another type (a character set, a matrix): such a question is
// left to fontconfig.
std::optional<std::string> keyOf(const FcPattern* pattern) {
    std::string key;
    const bool written = eachObject(pattern, [&](FcPatternIter& it) {
        if (!key.empty())
            key += kObjectSeparator;
        appendEscaped(key, FcPatternIterGetObject(pattern, &it));
        const int count = FcPatternIterValueCount(pattern, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(pattern, &it, i, &value, &binding) != FcResultMatch)
                return false;
            key += kValueSeparator;
            if (binding == FcValueBindingStrong)
                key += 's';
            else if (binding == FcValueBindingWeak)
                key += 'w';
            else
                return false;
            switch (value.type) {
            case FcTypeInteger:
                key += "i:" + std::to_string(value.u.i);
                break;
            case FcTypeBool:
                key += "b:" + std::to_string(value.u.b);
                break;
            case FcTypeDouble: {
                // Hexadecimal: read back to the same bits.
                char text[64];
                std::snprintf(text, sizeof text, "%a", value.u.d);
                key += "d:";
                key += text;
                break;
            }
            case FcTypeString:
                key += "s:";
                appendEscaped(key, reinterpret_cast<const char*>(value.u.s));
                break;
            default:
                return false;
            }
        }
        return true;
    });
    if (!written)
        return std::nullopt;
    return key;
}

// fontconfig's objects, destroyed by their own function.
template <class T, void (*destroy)(T*)> struct Destroyer {
    void operator()(T* object) const { destroy(object); }
};
using Pattern = std::unique_ptr<FcPattern, Destroyer<FcPattern, FcPatternDestroy>>;
using ObjectSet = std::unique_ptr<FcObjectSet, Destroyer<FcObjectSet, FcObjectSetDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Destroyer<FcFontSet, FcFontSetDestroy>>;
using HeldConfig = std::unique_ptr<FcConfig, Destroyer<FcConfig, FcConfigDestroy>>;

// The question a kept line writes out (an empty line: the empty question); none for a line this
// build did not write.
Pattern patternOf(std::string_view line) {
    Pattern pattern(FcPatternCreate());
    if (!pattern || line.empty())
        return pattern;
    for (const std::string_view object : split(line, kObjectSeparator)) {
        const std::vector<std::string_view> parts = split(object, kValueSeparator);
        const std::optional<std::string> name = unescaped(parts.front());
        if (!name || name->empty() || parts.size() < 2)
            return nullptr;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string_view v = parts[i];
            if (v.size() < 3 || v[2] != ':' || (v[0] != 's' && v[0] != 'w'))
                return nullptr;
            const std::string text(v.substr(3));
            FcValue value;
            std::optional<std::string> string;
            char* end = nullptr;
            errno = 0;
            switch (v[1]) {
            case 'i':
                value.type = FcTypeInteger;
                value.u.i = int(std::strtol(text.c_str(), &end, 10));
                break;
            case 'b':
                value.type = FcTypeBool;
                value.u.b = FcBool(std::strtol(text.c_str(), &end, 10));
                break;
            case 'd':
                value.type = FcTypeDouble;
                value.u.d = std::strtod(text.c_str(), &end);
                break;
            case 's':
                string = unescaped(text);
                if (!string)
                    return nullptr;
                value.type = FcTypeString;
                value.u.s = reinterpret_cast<const FcChar8*>(string->c_str());
                break;
            default:
                return nullptr;
            }
            if (v[1] != 's' && (text.empty() || errno != 0 || end != text.c_str() + text.size()))
                return nullptr;
            const FcBool added = v[0] == 'w'
                                     ? FcPatternAddWeak(pattern.get(), name->c_str(), value, FcTrue)
                                     : FcPatternAdd(pattern.get(), name->c_str(), value, FcTrue);
            if (!added)
                return nullptr;
        }
    }
    return pattern;
}

// The objects a listing asks for, on one line, by name: fontconfig keeps a set's objects in
// no fixed order. None for an empty set (which asks for all).
std::optional<std::string> objectsOf(const FcObjectSet* objects) {
    if (!objects || objects->nobject <= 0)
        return std::nullopt;
    std::vector<std::string> names(objects->objects, objects->objects + objects->nobject);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty())
            out += kValueSeparator;
        appendEscaped(out, name.c_str());
    }
    return out;
}

ObjectSet objectSetOf(std::string_view line) {
    ObjectSet objects(FcObjectSetCreate());
    if (!objects || line.empty())
        return nullptr;
    for (const std::string_view part : split(line, kValueSeparator)) {
        const std::optional<std::string> name = unescaped(part);
        if (!name || name->empty() || !FcObjectSetAdd(objects.get(), name->c_str()))
            return nullptr;
    }
    return objects;
}

// A kept result with its values read out once: fontconfig reaches a pattern's values only by
// their place in a list, and the fallback families of a result run to about a hundred.
struct Result {
    struct Object {
        const char* name = nullptr;
        std::vector<std::pair<FcValue, FcValueBinding>> values;
    };
    Pattern pattern; // owns what the values point to
    std::vector<Object> objects;
};

Result resultOf(const FcPattern* made) {
    Result kept{Pattern(FcPatternDuplicate(made)), {}};
    const FcPattern* pattern = kept.pattern.get();
    if (!pattern)
        return kept;
    eachObject(pattern, [&](FcPatternIter& it) {
        Result::Object object{FcPatternIterGetObject(pattern, &it), {}};
        const int count = FcPatternIterValueCount(pattern, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(pattern, &it, i, &value, &binding) == FcResultMatch)
                object.values.emplace_back(value, binding);
        }
        kept.objects.push_back(std::move(object));
        return true;
    });
    return kept;
}

// Makes `pattern` hold exactly what `result` holds, values in order, bindings kept.
void replaceWith(FcPattern* pattern, const Result& result) {
    std::vector<std::string> objects;
    eachObject(pattern, [&](FcPatternIter& it) {
        objects.emplace_back(FcPatternIterGetObject(pattern, &it));
        return true;
    });
    for (const std::string& object : objects)
        FcPatternDel(pattern, object.c_str());
    // Each value put first, the last one first: fontconfig finds a list's end by walking it.
    for (const Result::Object& object : result.objects) {
        for (auto it = object.values.rbegin(); it != object.values.rend(); ++it) {
            if (it->second == FcValueBindingWeak)
                FcPatternAddWeak(pattern, object.name, it->first, FcFalse);
            else
                FcPatternAdd(pattern, object.name, it->first, FcFalse);
        }
    }
}

// Only strong and weak values can be given again (fontconfig settles "same" as it adds them).
bool givable(const FcPattern* result) {
    return eachObject(result, [&](FcPatternIter& it) {
        const int count = FcPatternIterValueCount(result, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(result, &it, i, &value, &binding) != FcResultMatch ||
                (binding != FcValueBindingStrong && binding != FcValueBindingWeak))
                return false;
        }
        return true;
    });
}

// A listing or a sort of the last start's, made on the filling thread and handed over once.
// Asked while it is being made, the asker waits for it; asked before, the filling thread leaves
// it.
struct Listing {
    enum class State { Making, Ready, LeftToAsker } state = State::Making;
    FontFaceSets faces;
    // Held while the listing is, so a later configuration never takes its address.
    HeldConfig config;
    FontSet set;
};

std::atomic<bool> g_enabled{false};
std::atomic<int> g_hits{0};
std::mutex g_mutex;
// The configuration the results were made with, held so a later one never takes its address.
FcConfig* g_config = nullptr;
std::unordered_map<std::string, Result> g_results;
std::unordered_map<std::string, Listing> g_listings;
std::unordered_map<std::string, Listing> g_sorts;
std::condition_variable g_listed;
bool g_noting = false;
std::vector<std::string> g_noted;
std::vector<std::string> g_read;
std::mutex g_fillerMutex;
SideThread g_filler;
// Listings given while the first page's questions are noted, and those of them given back: a
// listing's hundreds of faces take half a millisecond to free, which waits until then. Taken
// after g_mutex (a listing freed under it comes here), never before it.
std::mutex g_givenMutex;
bool g_holdingGiven = false;
std::unordered_set<FcFontSet*> g_given;
std::vector<FcFontSet*> g_givenBack;

// A set given to the asker is held once given back, while the first page's questions are noted.
void noteGiven(FcFontSet* set) {
    std::lock_guard lock(g_givenMutex);
    if (set && g_holdingGiven)
        g_given.insert(set);
}

// Frees the listings given back and holds no more.
void releaseGiven() {
    std::vector<FcFontSet*> givenBack;
    {
        std::lock_guard lock(g_givenMutex);
        g_holdingGiven = false;
        givenBack.swap(g_givenBack);
    }
    if (const SetDestroy destroy = fontconfigSetDestroy())
        for (FcFontSet* set : givenBack)
            destroy(set);
}

// The rules' results only: a listing holds the configuration it was made from and is checked
// against it when it is taken.
void forgetResultsLocked() {
    g_results.clear();
    if (g_config)
        FcConfigDestroy(g_config);
    g_config = nullptr;
}

const Result* resultLocked(FcConfig* config, const std::string& key) {
    if (config != g_config)
        return nullptr;
    const auto it = g_results.find(key);
    return it == g_results.end() || !it->second.pattern ? nullptr : &it->second;
}

void keepLocked(FcConfig* config, const std::string& key, const FcPattern* result) {
    if (!g_enabled.load(std::memory_order_acquire) || !givable(result))
        return;
    if (config != g_config) {
        forgetResultsLocked();
        g_config = FcConfigReference(config);
    }
    if (g_results.size() >= kMaxResults)
        g_results.clear();
    // Both threads may have made the same result; the copy is then dropped, not kept twice.
    Result copy = resultOf(result);
    g_results.try_emplace(key, std::move(copy));
}

void noteLocked(const std::string& key) {
    if (g_noting && g_noted.size() < kMaxNoted &&
        std::find(g_noted.begin(), g_noted.end(), key) == g_noted.end())
        g_noted.push_back(key);
}

std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || line != kFileTag)
        return {};
    std::vector<std::string> lines;
    while (lines.size() < kMaxNoted && std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::string noteOf(char kind, const std::string& question) {
    return std::string(1, kind) + kPartSeparator + question;
}

// The set `make` gives for `question` in `made`, made for the next asker while the
// configuration's faces stay what they were.
template <class Make>
void makeAhead(FcConfig* config, std::unordered_map<std::string, Listing>& made,
               const std::string& question, Make make) {
    {
        std::lock_guard lock(g_mutex);
        if (!g_enabled.load(std::memory_order_acquire) || made.contains(question))
            return;
        Listing& listing = made[question];
        listing.faces = FontFaceSets::of(config);
        listing.config.reset(FcConfigReference(config));
    }
    FontSet set(make());
    {
        std::lock_guard lock(g_mutex);
        const auto it = made.find(question);
        if (it != made.end()) {
            if (set && it->second.faces == FontFaceSets::of(config)) {
                it->second.set = std::move(set);
                it->second.state = Listing::State::Ready;
            } else {
                made.erase(it);
            }
        }
    }
    g_listed.notify_all();
}

// The listing asked by `question` (its pattern, a separator, its objects).
void makeListing(FcConfig* config, const std::string& question) {
    const List original = fontconfigList();
    const std::size_t at = question.find(kPartSeparator);
    if (!original || at == std::string::npos)
        return;
    const Pattern pattern = patternOf(std::string_view(question).substr(0, at));
    const ObjectSet objects = objectSetOf(std::string_view(question).substr(at + 1));
    if (!pattern || !objects)
        return;
    makeAhead(config, g_listings, question,
              [&] { return original(config, pattern.get(), objects.get()); });
}

// The question of a sort: its pattern, a separator, whether it is trimmed.
std::string sortQuestion(const std::string& pattern, FcBool trim) {
    return pattern + kPartSeparator + (trim ? '1' : '0');
}

// The fallback faces asked by `question`, sorted.
void makeSort(FcConfig* config, const std::string& question) {
    const Sort original = fontconfigSort();
    const std::size_t at = question.rfind(kPartSeparator);
    if (!original || at == std::string::npos || at + 2 != question.size() ||
        (question[at + 1] != '0' && question[at + 1] != '1'))
        return;
    const Pattern pattern = patternOf(std::string_view(question).substr(0, at));
    if (!pattern)
        return;
    const FcBool trim = question[at + 1] == '1' ? FcTrue : FcFalse;
    makeAhead(config, g_sorts, question, [&] {
        FcResult result = FcResultNoMatch;
        return original(config, pattern.get(), trim, nullptr, &result);
    });
}

void fill(const std::string& file) {
    FontConfiguration::waitLoaded();
    const std::vector<std::string> lines = linesOf(file);
    {
        std::lock_guard lock(g_mutex);
        g_read = lines;
    }
    const Substitute original = fontconfigSubstitute();
    FcConfig* config = FcConfigReference(nullptr);
    if (!original || !config)
        return;
    // The listing first: Qt reads its font database before it asks for any font.
    for (const std::string& line : lines)
        if (line.size() > 2 && line[0] == 'L' && line[1] == kPartSeparator)
            makeListing(config, line.substr(2));
    // The rules, sorts and matches in the order the last start asked them.
    for (const std::string& line : lines) {
        if (!g_enabled.load(std::memory_order_acquire))
            break;
        if (line.size() > 2 && line[0] == 'O' && line[1] == kPartSeparator) {
            makeSort(config, line.substr(2));
            continue;
        }
        if (line.size() > 2 && line[0] == 'M' && line[1] == kPartSeparator) {
            // Asked of the program's own matching, which keeps its answer for Qt's question.
            if (const Pattern question = patternOf(std::string_view(line).substr(2))) {
                FcResult result = FcResultNoMatch;
                if (FcPattern* match = FcFontMatch(config, question.get(), &result))
                    FcPatternDestroy(match);
            }
            continue;
        }
        if (line.size() < 2 || line[0] != 'S' || line[1] != kPartSeparator)
            continue;
        const Pattern question = patternOf(std::string_view(line).substr(2));
        const std::optional<std::string> key = question ? keyOf(question.get()) : std::nullopt;
        if (!key)
            continue;
        {
            std::lock_guard lock(g_mutex);
            if (resultLocked(config, *key))
                continue;
        }
        if (!original(config, question.get(), FcMatchPattern))
            continue;
        std::lock_guard lock(g_mutex);
        keepLocked(config, *key, question.get());
    }
    FcConfigDestroy(config);
}

// The set made in `made` for `question` if it is still what fontconfig would give now; waits
// for one being made. None otherwise, and the filling thread then leaves the question to the
// asker.
FontSet takeMade(std::unordered_map<std::string, Listing>& made, FcConfig* config,
                 const std::string& question) {
    std::unique_lock lock(g_mutex);
    auto it = made.find(question);
    if (it == made.end()) {
        made[question].state = Listing::State::LeftToAsker;
        return nullptr;
    }
    g_listed.wait(lock, [&] {
        it = made.find(question);
        return it == made.end() || it->second.state != Listing::State::Making;
    });
    if (it == made.end() || it->second.state != Listing::State::Ready)
        return nullptr;
    FontSet set = std::move(it->second.set);
    const bool current = it->second.faces == FontFaceSets::of(config);
    it->second.state = Listing::State::LeftToAsker;
    return current ? std::move(set) : nullptr;
}

// Notes a set's question for the next start, then gives the set made ahead for it or, where
// there is none, fontconfig's own answer (`ask`); `wasMade` says which.
template <typename Ask>
FcFontSet* answer(char kind, std::unordered_map<std::string, Listing>& made, FcConfig* config,
                  const std::string& question, Ask ask, bool* wasMade = nullptr) {
    {
        std::lock_guard lock(g_mutex);
        noteLocked(noteOf(kind, question));
    }
    FontSet taken = takeMade(made, config, question);
    if (wasMade)
        *wasMade = bool(taken);
    FcFontSet* set = nullptr;
    if (taken) {
        g_hits.fetch_add(1);
        set = taken.release();
    } else {
        set = ask();
    }
    noteGiven(set);
    return set;
}

void waitFilled() {
    std::lock_guard lock(g_fillerMutex);
    if (g_filler.joinable())
        g_filler.join();
}

void enable() {
    waitFilled();
    std::lock_guard lock(g_mutex);
    g_hits.store(0);
    g_noting = true;
    g_noted.clear();
    g_read.clear();
    g_enabled.store(true, std::memory_order_release);
    std::lock_guard givenLock(g_givenMutex);
    g_holdingGiven = true;
}

void disable() {
    g_enabled.store(false, std::memory_order_release);
    waitFilled();
    releaseGiven();
    std::lock_guard lock(g_mutex);
    forgetResultsLocked();
    g_listings.clear();
    g_sorts.clear();
    g_noting = false;
    g_noted.clear();
    g_read.clear();
}

void noteMatch(const FcPattern* pattern) {
    if (!g_enabled.load(std::memory_order_acquire) || !pattern)
        return;
    {
        // Written out only while the first page's questions are noted.
        std::lock_guard lock(g_mutex);
        if (!g_noting)
            return;
    }
    const std::optional<std::string> key = keyOf(pattern);
    std::lock_guard lock(g_mutex);
    if (key)
        noteLocked(noteOf('M', *key));
}

void fillInBackground(const std::string& file) {
    std::lock_guard lock(g_fillerMutex);
    if (g_filler.joinable())
        g_filler.join();
    g_filler = SideThread([file] { fill(file); });
}

void save(const std::string& file) {
    releaseGiven();
    std::vector<std::string> noted;
    {
        std::lock_guard lock(g_mutex);
        g_noting = false;
        if (g_noted.empty() || g_noted == g_read)
            return;
        noted = g_noted;
    }
    std::error_code error;
    const std::filesystem::path path(file);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    // Written aside and moved into place: a start never reads half a file.
    const std::string aside = file + ".new";
    {
        std::ofstream out(aside, std::ios::trunc);
        out << kFileTag << '\n';
        for (const std::string& line : noted)
            out << line << '\n';
        if (!out.flush())
            return;
    }
    std::filesystem::rename(aside, path, error);
    if (!error) {
        std::lock_guard lock(g_mutex);
        g_read = std::move(noted);
    }
}

int hits() {
    return g_hits.load();
}

} // namespace questions

void FontQuestionCache::enable() {
    questions::enable();
}

void FontQuestionCache::disable() {
    questions::disable();
}

void FontQuestionCache::fillInBackground(const std::string& file) {
    questions::fillInBackground(file);
}

void FontQuestionCache::noteMatch(const FcPattern* pattern) {
    questions::noteMatch(pattern);
}

void FontQuestionCache::waitFilled() {
    questions::waitFilled();
}

void FontQuestionCache::save(const std::string& file) {
    questions::save(file);
}

int FontQuestionCache::hits() {
    return questions::hits();
}

} // namespace halvio

extern "C" FcBool FcConfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
    using namespace halvio::questions;
    // Asked before the program's font configuration is read, fontconfig would read its own.
    halvio::FontConfiguration::waitLoaded();
    const Substitute original = fontconfigSubstitute();
    if (!original)
        return FcFalse;
    if (!g_enabled.load(std::memory_order_acquire) || !pattern || kind != FcMatchPattern)
        return original(config, pattern, kind);
    // The current configuration is the one fontconfig itself would take (and makes it if none).
    FcConfig* used = config ? config : FcConfigGetCurrent();
    const std::optional<std::string> key = keyOf(pattern);
    if (!used || !key)
        return original(config, pattern, kind);
    {
        std::lock_guard lock(g_mutex);
        noteLocked(noteOf('S', *key));
        if (const Result* result = resultLocked(used, *key)) {
            replaceWith(pattern, *result);
            g_hits.fetch_add(1);
            return FcTrue;
        }
    }
    if (!original(used, pattern, kind))
        return FcFalse;
    std::lock_guard lock(g_mutex);
    keepLocked(used, *key, pattern);
    return FcTrue;
}

extern "C" FcFontSet* FcFontList(FcConfig* config, FcPattern* pattern, FcObjectSet* objects) {
    using namespace halvio::questions;
    // Asked before the program's font configuration is read, fontconfig would read its own.
    halvio::FontConfiguration::waitLoaded();
    const List original = fontconfigList();
    if (!original)
        return nullptr;
    if (!g_enabled.load(std::memory_order_acquire) || !pattern)
        return original(config, pattern, objects);
    FcConfig* used = config ? config : FcConfigGetCurrent();
    const std::optional<std::string> key = keyOf(pattern);
    const std::optional<std::string> asked = objectsOf(objects);
    if (!used || !key || !asked)
        return original(config, pattern, objects);
    const std::string question = *key + kPartSeparator + *asked;
    return answer('L', g_listings, used, question,
                  [&] { return original(config, pattern, objects); });
}

extern "C" void FcFontSetDestroy(FcFontSet* set) {
    using namespace halvio::questions;
    {
        std::lock_guard lock(g_givenMutex);
        if (g_given.erase(set) && g_holdingGiven) {
            g_givenBack.push_back(set);
            return;
        }
    }
    if (const SetDestroy destroy = fontconfigSetDestroy())
        destroy(set);
}

extern "C" FcFontSet* FcFontSort(FcConfig* config, FcPattern* pattern, FcBool trim, FcCharSet** csp,
                                 FcResult* result) {
    using namespace halvio::questions;
    // Asked before the program's font configuration is read, fontconfig would read its own.
    halvio::FontConfiguration::waitLoaded();
    const Sort original = fontconfigSort();
    if (!original) {
        if (result)
            *result = FcResultNoMatch;
        return nullptr;
    }
    // A sort that also gives the faces' characters is left to fontconfig.
    if (!g_enabled.load(std::memory_order_acquire) || !pattern || csp)
        return original(config, pattern, trim, csp, result);
    FcConfig* used = config ? config : FcConfigGetCurrent();
    const std::optional<std::string> key = keyOf(pattern);
    if (!used || !key)
        return original(config, pattern, trim, csp, result);
    const std::string question = sortQuestion(*key, trim);
    bool made = false;
    FcFontSet* set = answer(
        'O', g_sorts, used, question, [&] { return original(config, pattern, trim, csp, result); },
        &made);
    if (made && result)
        *result = set->nfont > 0 ? FcResultMatch : FcResultNoMatch;
    return set;
}
