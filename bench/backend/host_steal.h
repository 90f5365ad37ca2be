#pragma once

#include <QtGlobal>

// Processor time the host took from this machine's CPUs that the process may run on, as the
// kernel counts it in /proc/stat. On a shared virtual machine it moves a figure by half while
// the load average does not show it, so a bench prints it beside each figure.
class HostSteal {
public:
    static HostSteal now();
    // The share of the time since `start` the host took, 0 to 1 (0 where nothing is counted).
    double shareSince(const HostSteal& start) const;

private:
    qint64 m_total = 0;
    qint64 m_stolen = 0;
};
