#pragma once

#include <string>

using FcPattern = struct _FcPattern;

namespace halvio {

// Qt's font questions to fontconfig that cost the first page most, answered ahead. Before every
// font engine and every list of fallback faces Qt runs fontconfig's rules over its question
// (FcConfigSubstitute), a few tenths of a millisecond each: the first page asks 18, each new (a
// family, a face's file, a pixel size), about 2 ms on the way to its first frame. Before its
// first font it lists every installed face (FcFontList), about 1.4 ms, and for each list of
// fallback faces it sorts every face against the question (FcFontSort), about half a
// millisecond. Once enabled, the rules' result for a question is kept and given again while the
// configuration stays the same. The questions of one start are kept in a file; the next start
// lists the faces, runs the rules and makes the sorts on a thread of its own, so Qt finds the
// answers ready. Only the questions are kept: every answer comes from the configuration of the
// start, and a listing or a sort is given once, only while the configuration's faces are still
// the ones it was made from. The questions of fontconfig's matching (FcFontMatch) are noted
// here too and asked again on that thread of the program's own matching (FontMatchCache), which
// keeps its answers for Qt. One given back before save() is freed there (freeing a listing's
// faces takes about half a millisecond). Qt gives no setting for it, so this answers
// FcConfigSubstitute(), FcFontList(), FcFontSort() and FcFontSetDestroy() itself and hands the
// rest to fontconfig's own.
class FontQuestionCache {
public:
    static void enable();
    // Forgets every result, stops the questions being noted and answers nothing until enabled
    // again; waits for a filling in progress.
    static void disable();
    // Answers the questions kept in `file` on a thread of its own, once the font configuration
    // is read. A missing or unreadable file fills nothing.
    static void fillInBackground(const std::string& file);
    // Returns once a filling started above is done.
    static void waitFilled();
    // Writes the questions asked since enable() to `file` when they differ from the ones read
    // from it or written last, and stops noting them: the first page's questions are the ones
    // worth keeping. Frees the listings given back until then.
    static void save(const std::string& file);
    // Notes a question of fontconfig's matching (FcFontMatch) for the next start; the font match
    // cache calls it for each question it is asked.
    static void noteMatch(const FcPattern* pattern);
    // Questions answered from kept results since the last enable().
    static int hits();
};

} // namespace halvio
