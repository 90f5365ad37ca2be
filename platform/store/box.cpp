#include "platform/store/box.h"

#include "platform/store/file_quarantine.h"
#include "platform/store/store_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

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

std::optional<QJsonValue> decode(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace

Box& Box::open(const QString& name) {
    const QString safe = safeName(name);
    auto& boxes = registry();
    auto it = boxes.find(safe);
    if (it != boxes.end()) {
        if (!it->second->isOpen())
            it->second->openDatabase();
        return *it->second;
    }
    if (boxes.empty() && QCoreApplication::instance())
        qAddPostRoutine(&Box::closeAll);
    auto box = std::unique_ptr<Box>(new Box(safe, filePathFor(safe)));
    Box& ref = *box;
    boxes.emplace(safe, std::move(box));
    return ref;
}

QString Box::filePathFor(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) % u"/halvio/"_s %
           safeName(name) % u".box"_s;
}

void Box::closeAll() {
    for (auto& [name, box] : registry())
        box->close();
}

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
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

void Box::close() {
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Box::openDatabase() {
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
            db.setDatabaseName(m_filePath);
            if (db.open()) {
                QSqlQuery q(db);
                // WAL with full sync: a committed put is on disk before put() returns.
                const bool pragmas = q.exec(u"PRAGMA journal_mode=WAL"_s) &&
                                     q.exec(u"PRAGMA synchronous=FULL"_s) &&
                                     q.exec(u"PRAGMA busy_timeout=5000"_s);
                if (pragmas && migrate())
                    return true;
                qCWarning(lcStore) << "box" << m_name << "cannot be used:" << q.lastError().text();
            } else {
                qCWarning(lcStore)
                    << "box" << m_name << "cannot be opened:" << db.lastError().text();
            }
        }
        close();
        if (attempt == 0 && QFile::exists(m_filePath)) {
            // Keep the damaged file (and its journal) for recovery, start a fresh one.
            const QString moved = FileQuarantine::moveAside(m_filePath);
            if (moved.isEmpty())
                break;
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
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool Box::migrate() {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery q(db);
    // Reading the version also tells whether the file is a database at all.
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next())
        return false;
    int version = q.value(0).toInt();
    q.finish();
    const auto& steps = migrations();
    if (version > steps.size()) {
        qCWarning(lcStore) << "box" << m_name << "has a newer schema" << version
                           << "than this build knows; using it as is";
        return true;
    }
    for (; version < steps.size(); ++version) {
        if (!db.transaction())
            return false;
        bool ok = true;
        for (const QString& statement : steps.at(version)) {
            if (!q.exec(statement)) {
                qCWarning(lcStore) << "box" << m_name << "migration" << version + 1
                                   << "failed:" << q.lastError().text();
                ok = false;
                break;
            }
        }
        ok = ok && q.exec(u"PRAGMA user_version = "_s % QString::number(version + 1));
        if (!ok || !db.commit()) {
            db.rollback();
            return false;
        }
    }
    return true;
}

QJsonValue Box::get(const QString& key, const QJsonValue& defaultValue) const {
    if (!isOpen())
        return defaultValue;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(u"SELECT value FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    if (!q.exec()) {
        qCWarning(lcStore) << "box" << m_name << "read failed:" << q.lastError().text();
        return defaultValue;
    }
    if (!q.next())
        return defaultValue;
    const auto value = decode(q.value(0).toString());
    if (!value) {
        qCDebug(lcStore) << "box" << m_name << "skips an unreadable value for" << key;
        return defaultValue;
    }
    return *value;
}

bool Box::put(const QString& key, const QJsonValue& value) {
    if (!isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(u"INSERT INTO entries (key, value) VALUES (?, ?) "
              u"ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
    q.addBindValue(key);
    q.addBindValue(encode(value));
    if (!q.exec()) {
        qCWarning(lcStore) << "box" << m_name << "write failed:" << q.lastError().text();
        return false;
    }
    return true;
}

bool Box::putWithoutSync(const QString& key, const QJsonValue& value) {
    if (!isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    // In WAL mode a NORMAL commit is written to the journal without waiting for it; the next
    // full commit syncs it with its own.
    q.exec(u"PRAGMA synchronous=NORMAL"_s);
    const bool stored = put(key, value);
    q.exec(u"PRAGMA synchronous=FULL"_s);
    return stored;
}

bool Box::remove(const QString& key) {
    if (!isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(u"DELETE FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    if (!q.exec()) {
        qCWarning(lcStore) << "box" << m_name << "delete failed:" << q.lastError().text();
        return false;
    }
    return true;
}

bool Box::contains(const QString& key) const {
    if (!isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(u"SELECT 1 FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    return q.exec() && q.next();
}

QStringList Box::keys() const {
    QStringList out;
    if (!isOpen())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.exec(u"SELECT key FROM entries ORDER BY key"_s))
        return out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

bool Box::clear() {
    if (!isOpen())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    return q.exec(u"DELETE FROM entries"_s);
}

} // namespace halvio
