#pragma once

namespace halvio {

// fontconfig reads its configuration and the caches of the font folders once per process, a
// few milliseconds that the first text waits for. Started on a thread of its own as the program
// starts, the read overlaps Qt's start and the work before the first page; the first use of a
// font waits for it. A use before it is done would make fontconfig read everything again (it
// keeps whichever copy is made first).
class FontConfiguration {
public:
    // Starts the read; once per process, before anything uses a font.
    static void loadInBackground();
    // Returns once the read is done; at once when it was never started or is already waited for.
    static void waitLoaded();
};

} // namespace halvio
