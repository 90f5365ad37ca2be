/*
 * Keeps JSON values in SQLite files, one shared Box per file name, held in a process-wide
 * registry. Opening a box restricts the file's permissions, connects through BoxDatabaseSystem and
 * runs the outstanding migrations, with one more try on a fresh file when the old one is unusable.
 * Reads and writes then pass through encode and decode to m_database; while it is closed they
 * return the default, false or an empty list.
 */
#include "platform/store/box.h"

#include "platform/store/file_quarantine.h"
#include "platform/store/private_files.h"
#include "platform/store/store_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <map>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
namespace box_store {

// Numbered schema migrations; entry i brings the file from version i to i + 1. Append only.
const QList<QStringList>& migrations() {
    static const QList<QStringList> list = {
        // 1: the entries table.
        {u"CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
         u"WITHOUT ROWID"_s},
    };
    return list;
}

// Never destroyed: boxes live for the process, and their connections are closed when the
// application object goes (static destruction would run after Qt's own SQL registry is gone).
std::map<QString, std::unique_ptr<Box>>& registry() {
    static auto* boxes = new std::map<QString, std::unique_ptr<Box>>;
    return *boxes;
}

// Different names can end up as one box: "a.b" and "a/b" both become "a_b". Letters outside ASCII
// are replaced too. A name that is already safe comes back unchanged, so open() can pass its
// result on to filePathFor, which applies this again.
QString safeName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        out.append(ok ? c : u'_');
    }
    return out.isEmpty() ? u"_"_s : out;
}

// Values are kept as JSON text; a one-element array lets scalars round-trip too.
QString encode(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Undoes encode: 5 is stored as [5] and comes back as 5. Text that is not an array of exactly one
// element gives nullopt, which keeps it apart from a stored null, written as [null].
std::optional<QJsonValue> decode(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace box_store
} // namespace

Box& Box::open(const QString& name) {
    const QString safe = box_store::safeName(name);
    auto& boxes = box_store::registry();
    auto it = boxes.find(safe);
    // A box that was closed or failed to open stays registered and is tried again here, in the
    // same object, so references handed out earlier remain valid.
    if (it != boxes.end()) {
        if (!it->second->isOpen())
            it->second->openDatabase();
        return *it->second;
    }
    // Boxes are not taken out of the registry, so it is empty only before the first one and the
    // routine is added once.
    if (boxes.empty() && QCoreApplication::instance())
        qAddPostRoutine(&Box::closeAll);
    // The constructor is private, which rules out std::make_unique.
    auto box = std::unique_ptr<Box>(new Box(safe, filePathFor(safe)));
    Box& ref = *box;
    boxes.emplace(safe, std::move(box));
    return ref;
}

QString Box::filePathFor(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) % u"/halvio/"_s %
           box_store::safeName(name) % u".box"_s;
}

void Box::closeAll() {
    for (auto& [name, box] : box_store::registry())
        box->close();
}

// The object's address in the connection name keeps it distinct from that of every other live box.
Box::Box(const QString& name, const QString& filePath)
    : m_name(name)
    , m_filePath(filePath)
    , m_connectionName(u"halvio.box."_s % name % u'.' %
                       QString::number(reinterpret_cast<quintptr>(this), 16)) {
    openDatabase();
}

Box::~Box() {
    close();
}

bool Box::isOpen() const {
    return m_database && m_database->isOpen();
}

void Box::close() {
    m_database.reset();
}

bool Box::openDatabase() {
    // The connection name is the same on each opening, so the old connection has to go before a
    // new one takes that name.
    close();
    PrivateFiles::makeFolder(QFileInfo(m_filePath).absolutePath());
    // The first pass tries the file as it stands; the second runs only after that file was moved
    // aside and starts from a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // SQLite gives its journal files the database file's mode: the file is made 0600 first.
        PrivateFiles::restrictFile(m_filePath, true);
        for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
            PrivateFiles::restrictFile(m_filePath + suffix);
        m_database = BoxDatabaseSystem::instance().open(m_filePath, m_connectionName);
        // Without the SQL module nothing opens, and the file is not a damaged one: leave it be.
        if (!m_database)
            return false;
        if (!m_database->isOpen())
            qCWarning(lcStore) << "box" << m_name << "cannot be opened:" << m_database->lastError();
        else if (migrate())
            return true;
        // The connection is closed before the file under it is renamed.
        close();
        if (attempt == 0 && QFile::exists(m_filePath)) {
            // Keep the damaged file (and its journal) for recovery, start a fresh one.
            const QString moved = FileQuarantine::moveAside(m_filePath);
            // With the file still in place, a second pass would only meet it again.
            if (moved.isEmpty())
                break;
            // A journal left behind would sit beside the fresh database under the name SQLite
            // looks for. Renamed to match the moved file, it can still be read together with it.
            for (const QString& suffix : {u"-wal"_s, u"-shm"_s}) {
                if (QFile::exists(m_filePath + suffix))
                    QFile::rename(m_filePath + suffix, moved + suffix);
            }
        } else {
            break;
        }
    }
    qCWarning(lcStore) << "box" << m_name << "is not available";
    return false;
}

int Box::schemaVersion() const {
    if (!isOpen())
        return -1;
    return m_database->schemaVersion().value_or(-1);
}

// A false result makes openDatabase treat the file as damaged and move it aside, so it is returned
// only when the version cannot be read or a step fails.
bool Box::migrate() {
    // Reading the version also tells whether the file is a database at all.
    const std::optional<int> current = m_database->schemaVersion();
    if (!current) {
        qCWarning(lcStore) << "box" << m_name << "cannot be used:" << m_database->lastError();
        return false;
    }
    const auto& steps = box_store::migrations();
    int version = *current;
    // Counted as success: a failure here would send a sound file, written by a later build, into
    // quarantine.
    if (version > steps.size()) {
        qCWarning(lcStore) << "box" << m_name << "has a newer schema" << version
                           << "than this build knows; using it as is";
        return true;
    }
    // Steps are indexed by the version they start from: a file at version 0 runs steps.at(0) and
    // is set to 1, while a file already at 1 runs nothing with the present list. Each step commits
    // on its own.
    for (; version < steps.size(); ++version) {
        if (!m_database->migrate(version + 1, steps.at(version))) {
            qCWarning(lcStore) << "box" << m_name << "migration" << version + 1
                               << "failed:" << m_database->lastError();
            return false;
        }
    }
    return true;
}

// The default stands in for a closed box, a failed read, a missing key and text that does not
// decode. A stored null is a value and is returned as null.
QJsonValue Box::get(const QString& key, const QJsonValue& defaultValue) const {
    if (!isOpen())
        return defaultValue;
    std::optional<QString> text;
    if (!m_database->get(key, text)) {
        qCWarning(lcStore) << "box" << m_name << "read failed:" << m_database->lastError();
        return defaultValue;
    }
    if (!text)
        return defaultValue;
    const auto value = box_store::decode(*text);
    if (!value) {
        qCDebug(lcStore) << "box" << m_name << "skips an unreadable value for" << key;
        return defaultValue;
    }
    return *value;
}

bool Box::put(const QString& key, const QJsonValue& value) {
    if (!isOpen())
        return false;
    if (!m_database->put(key, box_store::encode(value))) {
        qCWarning(lcStore) << "box" << m_name << "write failed:" << m_database->lastError();
        return false;
    }
    return true;
}

bool Box::putWithoutSync(const QString& key, const QJsonValue& value) {
    if (!isOpen())
        return false;
    if (!m_database->putWithoutSync(key, box_store::encode(value))) {
        qCWarning(lcStore) << "box" << m_name << "write failed:" << m_database->lastError();
        return false;
    }
    return true;
}

bool Box::remove(const QString& key) {
    if (!isOpen())
        return false;
    if (!m_database->remove(key)) {
        qCWarning(lcStore) << "box" << m_name << "delete failed:" << m_database->lastError();
        return false;
    }
    return true;
}

bool Box::contains(const QString& key) const {
    return isOpen() && m_database->contains(key);
}

QStringList Box::keys() const {
    return isOpen() ? m_database->keys() : QStringList();
}

bool Box::clear() {
    return isOpen() && m_database->clear();
}

} // namespace halvio
