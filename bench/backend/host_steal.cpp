/*
 * Sums clock ticks from /proc/stat over the CPUs the process may run on, keeping total and stolen
 * time apart. now takes one reading, and shareSince divides the growth of the stolen sum by that
 * of the total, so a share needs two readings.
 */
#include "bench/backend/host_steal.h"

#include <QFile>
#include <QList>

#include <sched.h>

HostSteal HostSteal::now() {
    HostSteal s;
    cpu_set_t mine;
    CPU_ZERO(&mine);
    const bool masked = sched_getaffinity(0, sizeof mine, &mine) == 0;
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    // "cpuN user nice system idle iowait irq softirq steal ...", in clock ticks.
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The summary line "cpu " has a space at index 3; with it every CPU would count twice.
        if (!line.startsWith("cpu") || line.size() < 4 || line.at(3) < '0' || line.at(3) > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const int cpu = fields.at(0).mid(3).toInt(&ok);
        if (!ok || fields.size() < 9 || (masked && cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mine)))
            continue;
        for (qsizetype i = 1; i <= 8; ++i)
            s.m_total += fields.at(i).toLongLong();
        s.m_stolen += fields.at(8).toLongLong();
    }
    return s;
}

double HostSteal::shareSince(const HostSteal& start) const {
    // 20 stolen ticks out of 400 give 0.05.
    const qint64 total = m_total - start.m_total;
    return total > 0 ? double(m_stolen - start.m_stolen) / double(total) : 0.0;
}
