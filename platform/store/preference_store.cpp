/*
 * Keeps a JSON object in memory as the working copy of one preferences file. Construction and
 * reload() fill it from disk. The getters answer from it without touching the disk, and a setter
 * or removal that changes something writes the whole object back. The public methods that use the
 * values take the mutex first and then call load(), setValue() or save(). A file that could not be
 * read raises m_unreadable, which blocks saving until a later load succeeds.
 */
#include "platform/store/preference_store.h"

#include "platform/store/file_quarantine.h"
#include "platform/store/private_files.h"
#include "platform/store/store_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace halvio {

// The function-local static is built on the first call, and C++ makes that thread-safe. The path
// is worked out at that moment and stays fixed for the process.
PreferenceStore& PreferenceStore::instance() {
    static PreferenceStore store(defaultFilePath());
    return store;
}

QString PreferenceStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) %
           u"/halvio/preferences.json"_s;
}

PreferenceStore::PreferenceStore(const QString& filePath)
    : m_filePath(filePath) {
    // No lock is needed here, because no other thread can know the object while it is being
    // constructed.
    load();
}

void PreferenceStore::reload() {
    QMutexLocker lock(&m_mutex);
    load();
}

bool PreferenceStore::isFileUnreadable() const {
    QMutexLocker lock(&m_mutex);
    return m_unreadable;
}

// Expects the caller to hold m_mutex, except in the constructor. It must not lock by itself:
// QMutex is not recursive, so reload() would deadlock. Values and flag are reset first, so a
// missing file simply leaves an empty, writable store.
void PreferenceStore::load() {
    m_values = {};
    m_unreadable = false;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // readAll() cannot report a failure through its result, since an empty array may also be an
    // empty file. The error state is therefore checked after the read, which also catches a read
    // that broke off halfway.
    if (!opened || file.error() != QFileDevice::NoError) {
        // Unreadable is not damaged: leave the file alone, run on defaults, and never save
        // over what it may hold.
        qCWarning(lcStore) << "cannot read preferences, keeping the file and not saving:"
                           << m_filePath << file.errorString();
        m_unreadable = true;
        return;
    }
    // Closed before parsing, so the file is no longer held open when a damaged one is moved aside
    // by its path.
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: a file holding [1, 2] parses without error, yet has no keys and is
    // treated as damaged too.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStore) << "preferences file is damaged:" << error.errorString();
        FileQuarantine::moveAside(m_filePath);
        return;
    }
    m_values = doc.object();
}

// Expects the caller to hold m_mutex, like load(). A false result leaves m_values as the caller
// changed it, so memory may be ahead of the file until a later save succeeds.
bool PreferenceStore::save() {
    if (m_unreadable) {
        qCWarning(lcStore) << "not saving preferences over a file that could not be read:"
                           << m_filePath;
        return false;
    }
    const QFileInfo info(m_filePath);
    if (!PrivateFiles::makeFolder(info.absolutePath())) {
        qCWarning(lcStore) << "cannot create folder for preferences:" << info.absolutePath();
        return false;
    }
    QSaveFile file(m_filePath);
    // QSaveFile writes to a temporary file beside the target. Permissions are narrowed before any
    // content goes in, so the preferences are not readable by others even for a moment.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcStore) << "cannot write preferences:" << file.errorString();
        return false;
    }
    // The result of write() needs no check: QSaveFile remembers a write error, and commit() then
    // fails and leaves the old file in place.
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcStore) << "cannot write preferences:" << file.errorString();
        return false;
    }
    return true;
}

bool PreferenceStore::setValue(const QString& key, const QJsonValue& value) {
    QMutexLocker lock(&m_mutex);
    // A missing key yields an undefined QJsonValue, so contains() is asked as well to tell a
    // stored value from an absent one. Setting what is already there costs no disk write.
    if (m_values.value(key) == value && m_values.contains(key))
        return true;
    m_values.insert(key, value);
    return save();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<int> PreferenceStore::getInt(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    // JSON has one number type, so integers come back as doubles, which hold the whole int range
    // exactly. 3.0 gives 3, while 3.5 and 2147483648 give nothing.
    const double d = v.toDouble();
    // A real with a fraction, or one out of range, is not an integer.
    if (d != std::trunc(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        // One item that is not a text makes the whole list read as absent, instead of returning a
        // shortened list. An empty array is a valid, empty list.
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

bool PreferenceStore::setString(const QString& key, const QString& value) {
    return setValue(key, value);
}

bool PreferenceStore::setBool(const QString& key, bool value) {
    return setValue(key, value);
}

bool PreferenceStore::setInt(const QString& key, int value) {
    return setValue(key, value);
}

bool PreferenceStore::setDouble(const QString& key, double value) {
    // JSON has no NaN or infinity; storing one would silently turn into null.
    if (!std::isfinite(value)) {
        qCWarning(lcStore) << "refusing a non-finite real for preference" << key;
        return false;
    }
    return setValue(key, value);
}

bool PreferenceStore::setStringList(const QString& key, const QStringList& value) {
    return setValue(key, QJsonArray::fromStringList(value));
}

bool PreferenceStore::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return true;
    m_values.remove(key);
    return save();
}

bool PreferenceStore::removeAll(const QStringList& keys) {
    QMutexLocker lock(&m_mutex);
    bool changed = false;
    for (const QString& key : keys) {
        // A key listed twice is harmless: the second time it is no longer there. The flag avoids
        // rewriting the file when none of the keys existed.
        if (m_values.contains(key)) {
            m_values.remove(key);
            changed = true;
        }
    }
    return !changed || save();
}

bool PreferenceStore::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList PreferenceStore::keys() const {
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

bool PreferenceStore::clear() {
    QMutexLocker lock(&m_mutex);
    // The file is rewritten as an empty object, not deleted.
    m_values = {};
    return save();
}

} // namespace halvio
