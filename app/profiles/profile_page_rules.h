#pragma once

#include "app/posts/post.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halvio {

// The profile screen's pure rules: which posts go into which tab, their order, the file rows'
// texts and icons, the wide-window frame and the medal keys.
class ProfilePageRules {
public:
    // Windows at least this wide get the side panels.
    static constexpr int kSidePanelsMinWidth = 1320;
    static constexpr int kSidePanelWidth = 260;
    static constexpr int kBodyMaxWidth = 980;

    static bool showsSidePanels(int windowWidth) { return windowWidth >= kSidePanelsMinWidth; }

    // Posts of a community or a space (marked, or naming one), which the profile leaves out.
    static bool isPlacePost(const Post& post);
    // Pinned first, then newest first; equal times put the greater numeric id first.
    static void orderPosts(QList<Post>& posts);

    static bool looksLikeVideoUrl(const QString& url);
    static bool isStickerUrl(const QString& url);
    // Content that starts like an address ("example.com/…", "https://…").
    static bool isProbablyUrl(const QString& content);
    static bool isImagePost(const Post& post);
    static bool isVideoPost(const Post& post);
    static bool isLivePost(const Post& post);
    static bool isAudioPost(const Post& post);
    static bool isLinkPost(const Post& post);
    static bool isStickerPost(const Post& post);
    static std::optional<QString> videoUrlForPost(const Post& post);

    // "1023 B", "1.5 KB", "5120.0 TB"; a count below 1 (or unreadable) gives "0 B".
    static QString formatFileSize(const QJsonValue& value);
    // The lower-case extension of the address's last path segment (else of the name); empty
    // when the segment has none or only a leading dot.
    static QString fileExtension(const QString& fileUrl, const QString& fileName);
    // The icon name (Material ligature) for a kind: "picture_as_pdf", "folder_zip", "android",
    // "slideshow", "table_chart", "description", "code", "insert_drive_file".
    static QString iconForFileType(const QString& kind);
    // The address a file row may open: http(s) under the project's storage, else none.
    static std::optional<QUrl> openableFileUrl(const QString& fileUrl, const QString& storageUrl);

    // The keys of granted medal ids (1 "gold" … 8 "founder"); other ids are skipped.
    static QSet<QString> medalKeysFor(const QList<int>& ids);
};

} // namespace halvio
