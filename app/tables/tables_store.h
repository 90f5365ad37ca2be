#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QDateTime;

namespace halvio {

class Box;

// The stored sheets: one map from sheet name to its record ("rows", "cols", "cells" as rows of
// raw texts, "updated_at" in local time) in the box "cache" under "tables_sheets", and the CSV
// file of a stored sheet. A stored value that is not a map makes every operation fail with
// nothing changed.
class TablesStore {
public:
    static const QString kKey; // "tables_sheets": sheet name -> record

    struct Sheet {
        int rows = 10;
        int cols = 6;
        std::vector<QStringList> cells;
    };

    explicit TablesStore(Box& box);

    // The whole map; empty when absent, none when the stored value is not a map.
    std::optional<QJsonObject> sheets() const;
    // Sorted names; empty when none or unreadable.
    QStringList savedSheetNames() const;
    // Writes the record of `name` (replacing one of that name). False when the store is
    // unreadable or the write failed.
    bool save(const QString& name, int rows, int cols, const std::vector<QStringList>& cells,
              const QDateTime& now);
    // A stored sheet; none when it is missing or its size is not an integer.
    std::optional<Sheet> load(const QString& name, bool* missing = nullptr) const;
    // False when `from` is not stored, `to` is stored already, or the write failed.
    bool rename(const QString& from, const QString& to);
    bool remove(const QString& name);

    // The CSV text of a stored record's cells: every field quoted, quotes doubled, one line per
    // row ending in a line feed; a field that a spreadsheet would run as a formula gets a
    // leading apostrophe. None without a record or a "cells" list.
    std::optional<QString> csvOf(const QString& name) const;
    // The file name of a sheet's CSV: letters, digits, "_" and "-" kept, the rest "_", then a
    // short hash of the name so names written in other scripts stay apart.
    static QString csvFileName(const QString& name);
    // Writes the CSV of `name` into `folder`; its path, or none.
    std::optional<QString> exportCsv(const QString& name, const QString& folder) const;

    static QString updatedAtText(const QDateTime& localTime);
    static QString csvField(const QString& value);

private:
    bool write(const QJsonObject& map);

    Box& m_box;
};

} // namespace halvio
