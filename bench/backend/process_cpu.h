#pragma once

#include <QtGlobal>

#include <map>

// Processor time spent by processes, in nanoseconds, as the kernel counts it. It moves far less
// with the host's share of the machine than a rate of requests, so a bench can say what one
// request cost each side.
class ProcessCpu {
public:
    // The whole process `pid`, its ended threads too (0 where it cannot be read).
    static qint64 ofProcess(qint64 pid);
    // Each process whose parent is `parent` (a database cluster's backends), the parent too.
    static std::map<qint64, qint64> ofChildren(qint64 parent);
    // The time spent between two readings of `ofChildren` by the processes alive at the second;
    // one that ended in between is left out rather than counted below zero.
    static qint64 spent(const std::map<qint64, qint64>& before,
                        const std::map<qint64, qint64>& after);
};
