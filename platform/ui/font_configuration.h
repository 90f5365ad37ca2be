#pragma once

using FcConfig = struct _FcConfig;

namespace halvio {

// fontconfig reads its configuration and the caches of the font folders once per process, a
// few milliseconds that the first text waits for. Started on a thread of its own as the program
// starts, the read overlaps Qt's start and the work before the first page; the first use of a
// font waits for it: Qt's FcInit() and the questions the program answers for Qt (the font
// caches in this folder) wait here. A call that reaches fontconfig before the read is done
// makes it read everything again, and that copy is then replaced by the one read here.
class FontConfiguration {
public:
    // Starts the read; once per process, before anything uses a font. `rules`, a fontconfig
    // configuration document or null, is read after the system's own and before the faces are
    // listed; it lives as long as the program.
    static void loadInBackground(const char* rules = nullptr);
    // Returns once the read is done; at once when it was never started or is already waited for.
    static void waitLoaded();
    // A configuration read as above, with its faces listed; the caller destroys it. Null when
    // fontconfig can read none.
    static FcConfig* make(const char* rules);
};

} // namespace halvio
