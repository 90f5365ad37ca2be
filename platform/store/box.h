#pragma once

#include "platform/store/box_database_system.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace halvio {

// A named key -> JSON value store in its own SQLite file (WAL, full sync: a `put` that returned
// true survives the process being killed). The file carries a schema version and steps through
// numbered migrations, each in a transaction. A file that SQLite cannot use is moved aside under
// a timestamped name and a fresh one is created. Use a box from the thread that opened it.
// The SQL itself runs in a module (BoxDatabaseSystem); without it no box opens.
class Box {
public:
    // The process-wide box <XDG data>/halvio/<name>.box, opened on first use and kept open until
    // the application object is destroyed. Names are letters, digits, '_' and '-'; any other
    // character is replaced by '_' so a name cannot leave the folder.
    static Box& open(const QString& name);
    static QString filePathFor(const QString& name);

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    QJsonValue get(const QString& key, const QJsonValue& defaultValue = {}) const;
    // Stores the value (undefined is stored as null). False when the write failed.
    bool put(const QString& key, const QJsonValue& value);
    // The same write without waiting for the disk: it survives the process being killed, not a
    // loss of the machine's power (a text saved on every key).
    bool putWithoutSync(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);
    bool contains(const QString& key) const;
    QStringList keys() const;
    bool clear();

    QString name() const { return m_name; }
    QString filePath() const { return m_filePath; }
    bool isOpen() const;
    int schemaVersion() const;

    // Closes every open box's database (run automatically when the application object goes).
    static void closeAll();

private:
    Box(const QString& name, const QString& filePath);
    bool openDatabase();
    bool migrate();
    void close();

    QString m_name;
    QString m_filePath;
    QString m_connectionName;
    std::unique_ptr<BoxDatabaseSystem::Database> m_database;
};

} // namespace halvio
