/*
 * Reads the CPU clocks of processes and finds children by scanning /proc for a matching parent
 * pid. The readings are running totals, so a caller takes ofChildren before and after the work and
 * passes both maps to spent.
 */
#include "bench/backend/process_cpu.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <ctime>

namespace {

// The parent's pid from /proc/PID/stat ("pid (comm) state ppid ..."; comm may hold spaces).
qint64 parentOf(const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readLine();
    // The last parenthesis ends comm even when the name holds one itself. From two places on, the
    // state is field 0 and the parent's pid field 1.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    return rest.size() > 1 ? rest.at(1).toLongLong() : -1;
}

} // namespace

qint64 ProcessCpu::ofProcess(qint64 pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::map<qint64, qint64> ProcessCpu::ofChildren(qint64 parent) {
    std::map<qint64, qint64> ns{{parent, ofProcess(parent)}};
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number && parentOf(pid) == parent)
            ns[id] = ofProcess(id);
    }
    return ns;
}

qint64 ProcessCpu::spent(const std::map<qint64, qint64>& before,
                         const std::map<qint64, qint64>& after) {
    qint64 ns = 0;
    for (const auto& [pid, now] : after) {
        const auto was = before.find(pid);
        // A process started since the first reading counts from zero.
        ns += now - (was == before.end() ? 0 : was->second);
    }
    return ns;
}
