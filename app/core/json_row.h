#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcRows)

// One backend row read leniently. Every read names one or more keys and takes the first that is
// present and not null, each key tried as written and then in its other spelling (snake_case or
// camelCase). Values may come native or as JSON text; a read that finds nothing usable gives
// the typed default.
class JsonRow {
public:
    // The keys of one read: a single key or a list of alternatives.
    class Keys {
    public:
        Keys(QStringView key)
            : m_keys{key} {}
        Keys(const QString& key)
            : m_keys{QStringView(key)} {}
        Keys(const char16_t* key)
            : m_keys{QStringView(key)} {}
        Keys(std::initializer_list<QStringView> keys)
            : m_keys(keys) {}
        const QList<QStringView>& list() const { return m_keys; }

    private:
        QList<QStringView> m_keys;
    };

    JsonRow() = default;
    explicit JsonRow(QJsonObject row)
        : m_row(std::move(row)) {}

    // A map, or JSON text holding one; none for anything else.
    static std::optional<JsonRow> from(const QJsonValue& value);

    const QJsonObject& map() const { return m_row; }

    // The first present, non-null value; undefined when there is none.
    QJsonValue value(const Keys& keys) const;
    bool has(const Keys& keys) const { return !value(keys).isUndefined(); }
    // Whether the value found is there but of another type than `type` (a text where a number
    // is wanted counts as that type when it parses).
    bool holdsOther(const Keys& keys, QJsonValue::Type type) const;

    // Texts as they are; numbers and booleans are not texts.
    std::optional<QString> maybeText(const Keys& keys) const;
    QString text(const Keys& keys, const QString& fallback = {}) const;
    // Whole numbers, reals truncated toward zero, or decimal text.
    std::optional<qint64> maybeInteger(const Keys& keys) const;
    qint64 integer(const Keys& keys, qint64 fallback = 0) const;
    double real(const Keys& keys, double fallback = 0.0) const;
    // Booleans; numbers are true when not zero; texts "true", "t", "1", "yes", "y".
    bool flag(const Keys& keys, bool fallback = false) const;
    // ISO-8601 text (a time without a zone is UTC), or epoch milliseconds; invalid when none.
    QDateTime time(const Keys& keys) const;
    // Maps and lists, native or as JSON text.
    QJsonObject object(const Keys& keys) const;
    QJsonArray array(const Keys& keys) const;
    // A list of texts; other members are left out.
    QStringList textList(const Keys& keys) const;

    // The other spelling of a key: "avatar_url" <-> "avatarUrl"; empty when it has none.
    static QString otherSpelling(QStringView key);

private:
    QJsonObject m_row;
};

// Each member of an answer as a row, none for a member that is no map. The answer is a list,
// or JSON text of one; anything else has no members.
QList<std::optional<JsonRow>> membersOf(const QJsonValue& rows);

// Every row `Model::fromMap` accepts, in order; a refused or malformed row is left out with a
// debug line and counted in `skipped` when given.
template <typename Model>
QList<Model> listFromRows(const QJsonValue& rows, int* skipped = nullptr) {
    QList<Model> out;
    int left = 0;
    const QList<std::optional<JsonRow>> members = membersOf(rows);
    out.reserve(members.size());
    for (const auto& row : members) {
        std::optional<Model> model;
        try {
            if (row)
                model = Model::fromMap(row->map());
        } catch (const std::exception& e) {
            // A model whose reader throws on a malformed row (Post) loses only that row.
            qCDebug(lcRows) << "row refused:" << e.what();
        }
        if (model)
            out.append(std::move(*model));
        else
            ++left;
    }
    if (left > 0)
        qCDebug(lcRows) << "rows skipped as unreadable:" << left;
    if (skipped)
        *skipped = left;
    return out;
}

} // namespace halvio
