#pragma once

#include "app/publishing/publishing_rules.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// One row of the backend's colour palettes.
struct ColorPaletteRow {
    QString id;
    QString name;
    QString hex;
    QString category;
    int sortOrder = 0;
};

// The main composer's own backend calls: the palettes, and the file attached to a post (sent
// from the disk as it is read, stored as a plain download, its real type kept in its row).
class PublishingApi {
public:
    explicit PublishingApi(supabase::SupabaseClient& client);

    // Every palette row by sort order; empty on any failure.
    QCoro::Task<QList<ColorPaletteRow>> getColorPalettes();
    // The object's public address (served as a download). Throws on failure.
    QCoro::Task<QString> uploadPostFile(QString localPath, QString storagePath);
    // The `post_files` row of the caller's post; false (logged) when refused.
    QCoro::Task<bool> recordPostFile(QString postId, QString fileName, QString fileType,
                                     qint64 fileSize, QString fileUrl);

    // The last fallback of the trending hashtags: up to 5000 `hashtags` rows counted by tag.
    // Failures reach the caller.
    QCoro::Task<QList<TrendingHashtag>> countedHashtagRows();
    // The 20 tags of `trending_hashtags` with the most posts the caller may read. Failures
    // reach the caller.
    QCoro::Task<QList<TrendingHashtag>> trendingHashtagRows();

    supabase::SupabaseClient& client() const { return m_client; }

private:
    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
