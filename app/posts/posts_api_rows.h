#pragma once

// What the posts APIs share: the tables and column lists they read and the row helpers. Not
// for other classes.

#include "app/posts/post.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

Q_DECLARE_LOGGING_CATEGORY(lcPostsApi)

namespace posts_rows {

extern const QString kPostsTable;
extern const QString kFeedView;
extern const QString kReactionsTable;
extern const QString kHiddenTable;
extern const QString kSavedTable;
extern const QString kWatchLaterTable;
extern const QString kHiddenLocalKey;
extern const QString kSharedSourceColumns;
extern const QString kFullPostColumns;
extern const QString kLightPostColumns;

// The signed-in user of `client`; none when signed out.
std::optional<QString> signedInUserId(supabase::SupabaseClient& client);

QString apiText(const QJsonValue& v);

QString apiSnippet(const QString& text);

QString apiErrorText(const std::exception& e);

// The backend lacks a column the row names: PostgreSQL's undefined_column, or the schema
// cache's PGRST204 of the query interface.
bool isUnknownColumn(const std::exception& e);

// The mentions of `text` as the text parser of the application finds them, "@" kept.
QStringList apiMentionTokens(const QString& text);

bool apiStartsWithLetter(const QString& name);

QJsonObject apiProfileOf(const QJsonObject& row);

// A light record of a posts row with its embedded author (originals, single light reads).
Post apiLightPost(const QJsonObject& row);

// Whether a row describes a re-share that lacks its original.
bool apiLacksOriginal(const QJsonObject& row);

} // namespace posts_rows

} // namespace halvio
