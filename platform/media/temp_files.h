#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

namespace halvio::media {

// Temporary downloads, recordings and compressed copies: each gets a unique name in the
// application's own temporary folder and is removed after use, at exit at the latest.
class TempFiles {
public:
    static TempFiles& instance();

    // A new unique path (the file is not created): <temp>/halvio-media/<prefix><random><suffix>.
    QString create(const QString& prefix, const QString& suffix);
    // Deletes the file and forgets it.
    void remove(const QString& path);
    // Deletes every file still held (called when the application quits).
    void removeAll();
    bool holds(const QString& path) const;
    int count() const;
    QString folder() const;

    ~TempFiles();

private:
    TempFiles();
    mutable QMutex m_mutex;
    QSet<QString> m_paths;
};

} // namespace halvio::media
