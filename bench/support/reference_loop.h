#pragma once

#include <QString>

namespace halvio::bench {

// A fixed amount of work on one core, timed: how fast this host runs at the moment of a
// figure. A bench takes it before and after its figures and prints each figure beside it, so
// runs on a busy shared host compare by their ratio to it, not by their milliseconds alone.
class ReferenceLoop {
public:
    // The loop's time now, in milliseconds (the fastest of three runs).
    static double measure();
    // "reference loop 98.1 ms (load 3.1 2.9 2.7)", for a bench's output.
    static QString describe(double ms);
};

} // namespace halvio::bench
