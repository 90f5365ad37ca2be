/*
 * Times a fixed chain of integer steps as a yardstick for the host's speed, and formats that time
 * with the load averages from /proc/loadavg, or "?" when that file cannot be opened.
 */
#include "bench/support/reference_loop.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdint>

namespace halvio::bench {

namespace {

constexpr std::uint64_t kSteps = 40'000'000;

// A chain of dependent integer steps: no memory traffic, nothing the compiler may fold.
std::uint64_t run(std::uint64_t seed) {
    // Keeps the start value from being zero, which the shifts and xors alone would leave at zero.
    std::uint64_t x = seed | 1;
    for (std::uint64_t i = 0; i < kSteps; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        x += i;
    }
    return x;
}

} // namespace

double ReferenceLoop::measure() {
    double best = 0;
    // Volatile, so the result of each run has to be stored and the loop cannot be removed as
    // unused.
    volatile std::uint64_t sink = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        sink = sink + run(std::uint64_t(clock.msecsSinceReference()));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The first run replaces the initial 0, which would otherwise win each min().
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

QString ReferenceLoop::describe(double ms) {
    QFile f(QStringLiteral("/proc/loadavg"));
    const QString load = f.open(QIODevice::ReadOnly)
                             ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                             : QStringLiteral("?");
    return QStringLiteral("reference loop %1 ms (load %2)").arg(ms, 0, 'f', 1).arg(load);
}

} // namespace halvio::bench
