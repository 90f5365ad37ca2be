#pragma once

namespace halvio {

// Gives the allocator's free pages back to the system once closed pages are gone. glibc keeps
// what a freed page used resident inside its heaps (only a heap's top goes back by itself), so
// after pages of many kinds have been opened and closed the process would keep what the busiest
// moment needed.
class FreedMemory {
public:
    // A page was handed to deleteLater: once no page has closed for kQuietMs (its deferred
    // delete done, the replies it was waiting for mostly landed), one pass returns the free
    // pages; closing several pages in a row makes one pass.
    static void releaseSoon();
    // Passes made in this process.
    static int releases();

    static constexpr int kQuietMs = 500;
};

} // namespace halvio
