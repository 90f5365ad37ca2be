#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace halvio {

// Small typed key-value store for interface preferences and little caches: texts, booleans,
// integers, reals and text lists kept in one JSON file. Every change is written at once by
// atomic replacement, so the file is always either the old or the new whole content. A file
// that cannot be parsed is moved aside under a timestamped name (never deleted) and the store
// starts empty. A file that is there but cannot be read (permissions, an I/O error) is kept
// as it is: the store runs on defaults and refuses every save until a reload reads it. A value
// of another type than asked for reads as absent.
class PreferenceStore {
public:
    // The process-wide store in <XDG config>/halvio/preferences.json.
    static PreferenceStore& instance();
    static QString defaultFilePath();

    // A store on its own file (tests, tools).
    explicit PreferenceStore(const QString& filePath);

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<int> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Each setter returns false when the file could not be written (or is there but could not
    // be read, so writing would replace what it holds); the value is kept in memory.
    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, int value);
    bool setDouble(const QString& key, double value);
    bool setStringList(const QString& key, const QStringList& value);

    bool remove(const QString& key);
    // Removes every key given with one write of the file (one write a key costs a whole file
    // each).
    bool removeAll(const QStringList& keys);
    bool contains(const QString& key) const;
    QStringList keys() const;
    bool clear();

    // Re-reads the file (after another process changed it, or in tests).
    void reload();
    // The file exists but could not be read at the last load; saves are refused meanwhile.
    bool isFileUnreadable() const;

    QString filePath() const { return m_filePath; }

private:
    void load();
    bool setValue(const QString& key, const QJsonValue& value);
    bool save();

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_unreadable = false;
};

} // namespace halvio
