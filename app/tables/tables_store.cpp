/*
 * Keeps all sheets as one JSON map under a single key of a Box and turns a stored sheet into CSV.
 * Each operation reads the map afresh through sheets(); those that change it edit their copy and
 * put the whole map back through write(), so nothing is cached between calls. Loading is tolerant
 * of odd cells but strict about sizes. The CSV path runs from the stored cells through csvField
 * and csvOf to a file in exportCsv, and evaluates no formulas.
 */
#include "app/tables/tables_store.h"

#include "app/tables/tables_formula_engine.h"
#include "platform/store/box.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace halvio {

const QString TablesStore::kKey = u"tables_sheets"_s;

TablesStore::TablesStore(Box& box)
    : m_box(box) {}

// The two empty answers differ: an absent value is an empty map that save may fill, while a value
// of another type gives none, which stops the writers from replacing it.
std::optional<QJsonObject> TablesStore::sheets() const {
    const QJsonValue value = m_box.get(kKey);
    if (value.isUndefined() || value.isNull())
        return QJsonObject();
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QStringList TablesStore::savedSheetNames() const {
    QStringList names = sheets().value_or(QJsonObject()).keys();
    names.sort();
    return names;
}

bool TablesStore::write(const QJsonObject& map) {
    return m_box.put(kKey, map);
}

// The text carries no zone, so it has to be read as local time: 09:05 on 2 March 2024 becomes
// "2024-03-02T09:05:00.000".
QString TablesStore::updatedAtText(const QDateTime& localTime) {
    return localTime.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

// The record is built anew, so fields of an older one under this name are dropped. The sizes are
// stored as given and are not checked against the cells.
bool TablesStore::save(const QString& name, int rows, int cols,
                       const std::vector<QStringList>& cells, const QDateTime& now) {
    std::optional<QJsonObject> map = sheets();
    if (!map)
        return false;
    QJsonArray rowsArray;
    for (const QStringList& row : cells)
        rowsArray.append(QJsonArray::fromStringList(row));
    QJsonObject record;
    record.insert(u"rows"_s, rows);
    record.insert(u"cols"_s, cols);
    record.insert(u"cells"_s, rowsArray);
    record.insert(u"updated_at"_s, updatedAtText(now));
    map->insert(name, record);
    return write(*map);
}

namespace {

// An integer field, or the default when absent; none when present but not an integer.
std::optional<int> sizeField(const QJsonObject& record, const QString& key, int fallback) {
    const QJsonValue v = record.value(key);
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Only whole numbers from 0 to 100000 pass: 8.0 gives 8, while 8.5 and -1 give none.
    if (d != double(qint64(d)) || d < 0 || d > 100000)
        return std::nullopt;
    return int(d);
}

QString valueText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers lose their decimal point, so 3.0 reads "3"; others get 17 significant
        // digits, enough to restore the same double.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    default:
        return {};
    }
}

} // namespace

std::optional<TablesStore::Sheet> TablesStore::load(const QString& name, bool* missing) const {
    if (missing)
        *missing = false;
    const std::optional<QJsonObject> map = sheets();
    if (!map)
        return std::nullopt;
    // Only this case sets `missing`, which lets a caller tell an unknown name from a record or map
    // that can't be read.
    if (!map->contains(name)) {
        if (missing)
            *missing = true;
        return std::nullopt;
    }
    // A record that is not an object becomes an empty one here and loads as a blank sheet of 10 by
    // 6.
    const QJsonObject record = map->value(name).toObject();
    const std::optional<int> rows = sizeField(record, u"rows"_s, 10);
    const std::optional<int> cols = sizeField(record, u"cols"_s, 6);
    if (!rows || !cols)
        return std::nullopt;
    Sheet sheet;
    // A stored size of 0 passes sizeField and is raised to 1, so a loaded sheet has at least one
    // row and one column.
    sheet.rows = std::max(1, *rows);
    sheet.cols = std::max(1, *cols);
    // Elements that are not lists are skipped, so later rows move up.
    for (const QJsonValue& row : record.value(u"cells"_s).toArray()) {
        if (!row.isArray())
            continue;
        QStringList texts;
        for (const QJsonValue& v : row.toArray())
            texts.append(valueText(v));
        sheet.cells.push_back(texts);
    }
    return sheet;
}

bool TablesStore::rename(const QString& from, const QString& to) {
    std::optional<QJsonObject> map = sheets();
    // Renaming a sheet to its own name is refused too, since `to` is then already stored.
    if (!map || !map->contains(from) || map->contains(to))
        return false;
    // The record moves unchanged, "updated_at" included, and a single write covers both the
    // removal and the insertion.
    const QJsonValue record = map->take(from);
    map->insert(to, record);
    return write(*map);
}

bool TablesStore::remove(const QString& name) {
    std::optional<QJsonObject> map = sheets();
    if (!map || !map->contains(name))
        return false;
    map->remove(name);
    return write(*map);
}

QString TablesStore::csvField(const QString& value) {
    QString text = value;
    // A field that another program would run as a formula is written as text.
    static const QString leaders = u"=+-@\t\r"_s;
    // The number test keeps signed numbers as they are: a text that readNumber accepts gets no
    // apostrophe even when it starts with a sign.
    if (!text.isEmpty() && leaders.contains(text.at(0)) &&
        !TablesFormulaEngine::readNumber(text).has_value())
        text.prepend(u'\'');
    // Quotes inside are doubled before the outer pair is added, so a"b becomes "a""b"; the other
    // order would double the outer quotes as well.
    text.replace(u"\""_s, u"\"\""_s);
    return u"\""_s + text + u"\""_s;
}

std::optional<QString> TablesStore::csvOf(const QString& name) const {
    const std::optional<QJsonObject> map = sheets();
    if (!map || !map->contains(name))
        return std::nullopt;
    const QJsonValue cells = map->value(name).toObject().value(u"cells"_s);
    if (!cells.isArray())
        return std::nullopt;
    QString out;
    // Rows keep their own lengths: short ones are not padded to "cols", and an empty list gives an
    // empty line.
    for (const QJsonValue& row : cells.toArray()) {
        if (!row.isArray())
            continue;
        QStringList fields;
        for (const QJsonValue& v : row.toArray())
            fields.append(csvField(valueText(v)));
        out += fields.join(u',') + u'\n';
    }
    return out;
}

QString TablesStore::csvFileName(const QString& name) {
    QString safe;
    for (QChar ch : name) {
        const bool kept = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
                          (ch >= u'0' && ch <= u'9') || ch == u'_' || ch == u'-';
        safe += kept ? ch : u'_';
    }
    // The hash covers the full name, since different names can reduce to the same kept text: "A B"
    // and "A_B" both give "A_B" and differ only in these 8 hex digits.
    const QByteArray hash =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return safe + u"_"_s + QString::fromLatin1(hash) + u".csv"_s;
}

std::optional<QString> TablesStore::exportCsv(const QString& name, const QString& folder) const {
    const std::optional<QString> csv = csvOf(name);
    if (!csv || folder.isEmpty())
        return std::nullopt;
    const QString path = folder + u"/"_s + csvFileName(name);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier CSV at this path intact. commit also fails when a previous write did.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(csv->toUtf8());
    if (!file.commit())
        return std::nullopt;
    return path;
}

} // namespace halvio
