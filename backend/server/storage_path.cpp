/*
 * Decides which bucket ids and object names are acceptable and turns a name into a file path.
 * Names and prefixes go through the same character and segment checks, and fileFor repeats the
 * name check before it touches the disk, so it can be called with an unchecked name.
 */
#include "backend/server/storage_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace halvio::backend {

namespace {

// The hosted service's safe key characters, plus letters and marks of other scripts.
bool allowedChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            return true;
        // Neither '%' nor '\' is in this set.
        return QStringView(u" !-_.*'()&$@=;:+,?").contains(c);
    }
    // A QChar is one UTF-16 unit, so a character beyond the basic plane arrives as two surrogates.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

bool fail(QString* reason, const QString& why) {
    if (reason)
        *reason = why;
    return false;
}

// Limits count UTF-8 bytes, not characters: 513 times 'é' is 1026 bytes and is refused.
bool checkSegments(const QString& text, QString* reason) {
    if (text.toUtf8().size() > 1024)
        return fail(reason, QStringLiteral("name too long"));
    for (QChar c : text) {
        if (c == u'/')
            continue;
        if (!allowedChar(c))
            return fail(reason, QStringLiteral("invalid character"));
    }
    const QStringList parts = text.split(u'/');
    for (const QString& part : parts) {
        // A leading, trailing or doubled '/' leaves an empty part: "a//b" splits into "a", "" and
        // "b".
        if (part.isEmpty())
            return fail(reason, QStringLiteral("empty path segment"));
        if (part == u"." || part == u"..")
            return fail(reason, QStringLiteral("relative path segment"));
        if (part.toUtf8().size() > 255)
            return fail(reason, QStringLiteral("path segment too long"));
    }
    return true;
}

} // namespace

bool StoragePath::isValidBucketId(const QString& id) {
    if (id.isEmpty() || id.size() > 100 || id == u"." || id == u"..")
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> StoragePath::checkName(const QString& name, QString* reason) {
    if (name.isEmpty()) {
        fail(reason, QStringLiteral("empty name"));
        return std::nullopt;
    }
    if (!checkSegments(name, reason))
        return std::nullopt;
    return name;
}

std::optional<QString> StoragePath::checkPrefix(const QString& prefix, QString* reason) {
    QString p = prefix;
    // One slash is dropped: "a/" gives "a", while "a//" still fails as an empty segment.
    if (p.endsWith(u'/'))
        p.chop(1);
    if (p.isEmpty())
        return QString();
    if (!checkSegments(p, reason))
        return std::nullopt;
    return p;
}

std::optional<QString> StoragePath::fileFor(const QString& bucketRoot, const QString& name) {
    if (!checkName(name))
        return std::nullopt;
    const QString root = QDir::cleanPath(QDir(bucketRoot).absolutePath());
    if (QFileInfo(root).isSymLink())
        return std::nullopt;
    QString path = root;
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        path += u'/' + part;
        // Each step is tested as the path grows; one that does not exist yet passes, which uploads
        // need.
        const QFileInfo info(path);
        if (info.isSymLink())
            return std::nullopt;
    }
    // Belt and braces: the cleaned path must still lie inside the root.
    const QString clean = QDir::cleanPath(path);
    // The added '/' keeps a sibling such as /d/b2 from counting as inside /d/b.
    if (!clean.startsWith(root + u'/'))
        return std::nullopt;
    return clean;
}

} // namespace halvio::backend
