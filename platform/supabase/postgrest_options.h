#pragma once

#include <QString>

#include <optional>

namespace halvio::supabase {

// How the server should count the rows of an answer (sent as `Prefer: count=…`).
enum class Count { None, Exact, Planned, Estimated };

struct SelectOptions {
    Count count = Count::None;
    bool head = false; // HEAD request: only the count comes back
};

struct InsertOptions {
    Count count = Count::None;
    bool defaultToNull = true; // false: keys missing from a bulk row take the column default
};

struct UpsertOptions {
    QString onConflict{}; // comma list of columns; empty: the primary key
    bool ignoreDuplicates = false;
    Count count = Count::None;
    bool defaultToNull = true;
};

struct UpdateOptions {
    Count count = Count::None;
};

struct DeleteOptions {
    Count count = Count::None;
};

struct RpcOptions {
    bool head = false;
    bool get = false;
    Count count = Count::None;
    QString schema{}; // empty: the client's schema
};

struct OrderOptions {
    bool ascending = true;
    std::optional<bool> nullsFirst{};
    QString referencedTable{}; // order an embedded resource
};

// `referencedTable` of limit(), range() and or(): applies to an embedded resource.
struct ReferencedTableOptions {
    QString referencedTable{};
};

struct TextSearchOptions {
    enum class Type { Default, Plain, Phrase, Websearch };
    Type type = Type::Default;
    QString config; // e.g. "english"
};

} // namespace halvio::supabase
