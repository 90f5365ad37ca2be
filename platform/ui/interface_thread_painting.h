#pragma once

namespace halvio {

// Qt's raster engine splits a blend of many spans (a tall gradient, a scroll bar's groove, a
// large antialiased shape) over the global thread pool and waits for it. Where waking a thread
// is dear (a virtual machine whose cores sleep), the hand-off to the pool's threads and back
// costs more than the fill: here it took more than half of each scrolled frame. Once enabled,
// the thread that enabled it (the interface thread) counts as one of the global pool's own,
// which is how Qt tells work that must not fan out again: its painting stays on it. Qt gives
// no setting for it, so this answers QThreadPool::contains() for that thread and hands every
// other question to Qt's own answer.
class InterfaceThreadPainting {
public:
    // On the interface thread, before the first paint.
    static void enable();
    static void disable();
    static bool enabled();
};

} // namespace halvio
