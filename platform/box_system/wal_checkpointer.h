#pragma once

#include <QString>

#include <memory>

class QThread;

namespace halvio {

// Copies a box file's write-ahead journal back into the file from a thread of its own, so that
// writes made without waiting for the disk (a text saved on every key) never wait for it either.
// SQLite otherwise checkpoints inside the commit that fills the journal past its limit (1,000
// pages by default), and that commit waits until every journal page written since the last one
// is on disk: several megabytes after a few hundred keys, tens of milliseconds on the interface
// thread. A checkpoint that runs while the box is written leaves the pages written meanwhile in
// the journal, so the journal only starts over once one ends with nothing left; the connection
// keeps SQLite's own checkpoint for a far larger journal, as a bound.
class WalCheckpointer {
public:
    WalCheckpointer(QString filePath, QString connectionName);
    // Waits for a checkpoint that is still running.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // A write of `length` characters was committed to the journal.
    void written(qsizetype length);
    // Waits for a checkpoint that is running.
    void wait();

    // Starts one after this many such writes, or this many characters, whichever comes first:
    // about 200 to 500 journal pages, under SQLite's 1,000.
    static constexpr int kWrites = 100;
    static constexpr qsizetype kCharacters = 256 * 1024;
    // Journal pages (4 KiB each) past which the writing connection checkpoints by itself.
    static constexpr int kSqliteBound = 10000;

private:
    void start();

    QString m_filePath;
    QString m_connectionName;
    int m_writes = 0;
    qsizetype m_characters = 0;
    std::unique_ptr<QThread> m_thread;
};

} // namespace halvio
