#pragma once

#include <QHash>
#include <QString>

namespace halvio {

// Secrets in a file of the application, encrypted and authenticated (XSalsa20-Poly1305) with a
// random key kept in another file of another folder. Both files and their folders are the
// user's alone (0600 and 0700). The fallback of the secure store where no system keychain
// answers: it keeps a session across restarts without any secret on disk in the clear. It
// guards against the data file being copied or read on its own (a backup, a synced folder),
// not against someone who can read every file of the user.
class EncryptedFileStore {
public:
    EncryptedFileStore(QString dataPath, QString keyPath);

    // The default files: data under the user's data folder, key under the config folder.
    static EncryptedFileStore standard();

    // What the file holds; empty when there is no file, no key, or the file does not open with
    // the key (damaged or replaced), which is then said in one debug line.
    QHash<QString, QString> load() const;
    // Replaces the file with `entries` (written aside and renamed, so a crash leaves the old
    // one); false when it could not be written. Makes the key on first use.
    bool save(const QHash<QString, QString>& entries) const;

    QString dataPath() const { return m_dataPath; }
    QString keyPath() const { return m_keyPath; }

private:
    // The key, made and stored when `create` and there is none; empty when there is none.
    QByteArray key(bool create) const;

    QString m_dataPath;
    QString m_keyPath;
};

} // namespace halvio
