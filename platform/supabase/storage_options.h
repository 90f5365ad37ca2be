#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::supabase {

struct FileOptions {
    QString contentType{};                         // always give the real type
    QString cacheControl = QStringLiteral("3600"); // seconds
    bool upsert = false;
    std::optional<QJsonObject> metadata{}; // user metadata of the object
};

// Image transform of downloads and public/signed addresses; unset fields are not sent.
struct TransformOptions {
    std::optional<int> width{};
    std::optional<int> height{};
    QString resize{}; // cover | contain | fill
    QString format{}; // origin
    std::optional<int> quality{};
    bool isEmpty() const;
};

struct UrlOptions {
    // Adds `download=`: an empty text downloads under the object's name.
    std::optional<QString> download{};
    std::optional<TransformOptions> transform{};
};

struct SearchOptions {
    int limit = 100;
    int offset = 0;
    QString sortColumn = QStringLiteral("name");
    QString sortOrder = QStringLiteral("asc");
    std::optional<QString> search{};
};

struct FileUploadResponse {
    QString path{}; // inside the bucket
    QString id{};
    QString fullPath{}; // bucket/path
};

struct SignedUrl {
    QString path{};
    QString signedUrl{}; // empty when `error` is set
    QString error{};
};

struct SignedUploadUrl {
    QString signedUrl{};
    QString path{};
    QString token{};
};

} // namespace halvio::supabase
