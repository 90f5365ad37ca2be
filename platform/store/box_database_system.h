#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

// The SQLite files under the boxes, read and written through Qt SQL. The part that speaks to it
// is a module of its own, loaded with the first box, so the program starts without the SQL
// library; without the module no database opens.
class BoxDatabaseSystem {
public:
    // One key -> text database file. Its pairs live in the table `entries (key, value)`, which
    // the owner's first migration creates. A failed call leaves its reason in lastError(). Use
    // it from the thread that opened it; destroying it closes the file.
    class Database {
    public:
        virtual ~Database() = default;
        virtual bool isOpen() const = 0;
        // The reason of the last failure, for the log.
        virtual QString lastError() const = 0;

        // The file's schema version; none when it cannot be read (also when the file is no
        // database at all).
        virtual std::optional<int> schemaVersion() = 0;
        // Runs `statements` and sets the schema version to `version`, all in one transaction.
        virtual bool migrate(int version, const QStringList& statements) = 0;

        // False when the read failed; `text` is left empty when the key has no value.
        virtual bool get(const QString& key, std::optional<QString>& text) = 0;
        // Committed to disk before it returns.
        virtual bool put(const QString& key, const QString& text) = 0;
        // Committed to the journal without waiting for the disk: it survives the process being
        // killed, not a loss of power; the next full commit syncs it.
        virtual bool putWithoutSync(const QString& key, const QString& text) = 0;
        virtual bool remove(const QString& key) = 0;
        // False also when the lookup failed.
        virtual bool contains(const QString& key) = 0;
        // In key order; empty also when the read failed.
        virtual QStringList keys() = 0;
        virtual bool clear() = 0;
    };

    virtual ~BoxDatabaseSystem() = default;
    // Opens the file at `filePath`, made when missing, as the connection `connectionName`
    // (unique in the process), in WAL mode with full sync. The database is returned open or not:
    // isOpen() and lastError() tell. Null when there is no module to open it with.
    virtual std::unique_ptr<Database> open(const QString& filePath,
                                           const QString& connectionName) = 0;

    static BoxDatabaseSystem& instance();
    // The name of the module's entry, a C function returning a new BoxDatabaseSystem*.
    static constexpr const char* kModuleEntry = "halvio_box_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio
