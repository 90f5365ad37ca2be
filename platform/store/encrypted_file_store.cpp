/*
 * Keeps a map of strings as one encrypted file that is read and written whole; nothing is cached
 * between calls. The layout is the magic, the nonce, then the secretbox output with its
 * authentication tag ahead of the ciphertext. save makes the key if needed, encrypts the entries
 * as JSON and replaces the file; load checks the layout, decrypts and parses. Since save keeps
 * nothing of the old content, changing one entry means passing the others along too.
 */
#include "platform/store/encrypted_file_store.h"

#include "platform/store/store_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr char kMagic[] = "HLVS1";
// Leaves out the literal's closing zero byte: 6 - 1 = 5 bytes in the file.
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;

// sodium_init returns 1 when the library was already initialised, so only a negative result is a
// failure.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Writes `bytes` to `path` readable by the user alone: into a file beside it created 0600, then
// renamed over it.
bool writePrivate(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    ::chmod(folder.constData(), 0700);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The temporary file shares the target's folder because rename replaces a file atomically only
    // within one file system.
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode given to open applies only to a file it creates; a temporary file left by an
    // earlier run would keep its old one.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // An interrupted write leaves ok true and is repeated from the same position; any other
        // error ends the loop.
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        written += n;
    }
    // Synced before the rename, so the target's name does not come to point at content that has
    // not reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

EncryptedFileStore::EncryptedFileStore(QString dataPath, QString keyPath)
    : m_dataPath(std::move(dataPath))
    , m_keyPath(std::move(keyPath)) {}

EncryptedFileStore EncryptedFileStore::standard() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return EncryptedFileStore(data + u"/halvio/secrets/store.bin"_s,
                              config + u"/halvio/secrets/store.key"_s);
}

// A stored key of the wrong length counts as none. With create it is replaced, and data encrypted
// under an earlier key no longer opens.
QByteArray EncryptedFileStore::key(bool create) const {
    const QByteArray stored = readFile(m_keyPath);
    if (stored.size() == qsizetype(crypto_secretbox_KEYBYTES))
        return stored;
    if (!create)
        return {};
    QByteArray fresh(qsizetype(crypto_secretbox_KEYBYTES), Qt::Uninitialized);
    randombytes_buf(fresh.data(), size_t(fresh.size()));
    // The key is handed out only once it is stored; data encrypted with a key that was not kept
    // could never be read again.
    if (!writePrivate(m_keyPath, fresh))
        return {};
    return fresh;
}

QHash<QString, QString> EncryptedFileStore::load() const {
    QHash<QString, QString> entries;
    if (!sodiumReady())
        return entries;
    const QByteArray bytes = readFile(m_dataPath);
    if (bytes.isEmpty())
        return entries;
    // Reading does not make a key: a new one could not open existing data.
    const QByteArray secret = key(false);
    const qsizetype head = kMagicSize + qsizetype(crypto_secretbox_NONCEBYTES);
    // The head is 5 + 24 = 29 bytes and the tag 16, so anything under 45 bytes is refused. This
    // check also keeps the size of the plain buffer below from going negative.
    if (secret.isEmpty() || bytes.size() < head + qsizetype(crypto_secretbox_MACBYTES) ||
        !bytes.startsWith(kMagic)) {
        qCDebug(lcStore) << "the secrets file cannot be read; starting empty";
        return entries;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + kMagicSize);
    const auto* box = reinterpret_cast<const unsigned char*>(bytes.constData() + head);
    const qsizetype boxSize = bytes.size() - head;
    QByteArray plain(boxSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is verified as part of opening, so a wrong key and altered bytes both end here,
    // before anything is parsed.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(secret.constData())) !=
        0) {
        qCDebug(lcStore) << "the secrets file does not open with its key; starting empty";
        return entries;
    }
    const QJsonObject object = QJsonDocument::fromJson(plain).object();
    sodium_memzero(plain.data(), size_t(plain.size()));
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.insert(it.key(), it.value().toString());
    return entries;
}

bool EncryptedFileStore::save(const QHash<QString, QString>& entries) const {
    if (!sodiumReady())
        return false;
    const QByteArray secret = key(true);
    if (secret.isEmpty())
        return false;
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    QByteArray plain = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // For an empty map the JSON is "{}", which makes 5 + 24 + 16 + 2 = 47 bytes.
    QByteArray out(kMagicSize + qsizetype(crypto_secretbox_NONCEBYTES) +
                       qsizetype(crypto_secretbox_MACBYTES) + plain.size(),
                   Qt::Uninitialized);
    std::copy(kMagic, kMagic + kMagicSize, out.data());
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMagicSize);
    // Each save needs a new nonce, because two texts encrypted under the same key and nonce reveal
    // how they differ. It is no secret and is stored in the clear for load.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(secret.constData()));
    sodium_memzero(plain.data(), size_t(plain.size()));
    return writePrivate(m_dataPath, out);
}

} // namespace halvio
