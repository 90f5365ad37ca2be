#pragma once

#include "app/composer/composer_post.h"
#include "app/posts/post_type.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One trending hashtag: its tag (lower case) and its use count when known.
struct TrendingHashtag {
    QString name;
    std::optional<int> count;
    bool operator==(const TrendingHashtag&) const = default;
};

// The main composer's pure rules: palettes, file kinds and storage names, what counts as
// content, where a post goes, link positions, trending hashtags, and the texts of the cards.
class PublishingRules {
public:
    using Route = ComposerPost::Target::Route;

    static constexpr int kMaxPostLength = 20000; // the backend's limit of `posts.content`
    static constexpr int kMaxImages = 30;
    static constexpr int kMaxMediaForVideo = 4;
    static constexpr int kTrendingShown = 6;
    static constexpr int kTrendingStored = 20;
    static constexpr int kVoiceLimitSeconds = 300;

    // Palettes.
    static const QList<QColor>& defaultPalette(); // 38 colours, two of them twice
    static QList<QColor> dedupePalette(const QList<QColor>& colors);
    // "#1E88E5" opaque, "#fff" the short form of "#ffffff", eight digits with their alpha;
    // none for anything else ("zz", five digits).
    static std::optional<QColor> paletteColor(const QString& hex);
    static QList<QColor> paletteFromHexes(const QStringList& hexes);
    // "#" and six lower-case digits of red, green and blue.
    static QString colorHex(const QColor& color);

    // Files.
    static const QSet<QString>& allowedFileExtensions(); // 61, lower case without the dot
    static std::optional<QString> mimeFromExtension(const QString& extension);
    // The real type kept in `post_files.file_type`.
    static QString fileTypeOf(const QString& fileName);
    // The extension of the name from its last dot, lower case without the dot; empty without.
    static QString extensionOf(const QString& fileName);
    // ".jpg" from a path, lower case with its dot; empty without.
    static QString extensionWithDot(const QString& path);
    // Every character but Latin letters, digits, ".", " ", "_" and "-" as "_".
    static QString safeStoredName(const QString& name);
    static QString postFileStoragePath(const QString& userId, const QString& postId, qint64 ms,
                                       const QString& fileName);
    static QString targetFolder(Route route, const QString& id);
    static QString mediaStoragePath(const QString& folder, qint64 ms, int index,
                                    const QString& localPath);
    static QString voiceStoragePath(const QString& folder, qint64 ms, const QString& localPath);
    // The refusal of a picked file, or none: over the limit, or a type not accepted.
    static std::optional<QString> fileRefusal(const QString& fileName, qint64 size,
                                              qint64 maxBytes);
    // "KB" below a mebibyte (rounded), else "MB" with two decimals.
    static QString fileSizeText(qint64 bytes);
    // "1000MB" for 1048576000 bytes.
    static QString sizeLimitText(qint64 maxBytes);

    // Media list.
    static bool shownInPreview(const QString& path);
    static bool isVideoPath(const QString& path);
    static bool droppedWithVoice(const QString& path);
    static QString imagesTitle(int shown, bool beforeAfter);
    // The list after a pick of images; `trimmed` says the before/after mode cut the pick.
    static QStringList mergePickedImages(const QStringList& current, const QStringList& picked,
                                         bool beforeAfter, bool* trimmed);
    // Minutes (within the hour) and seconds, two digits each.
    static QString clipClock(qint64 ms);

    // Content and target.
    struct Content {
        QString text;
        bool media = false;
        bool voice = false;
        bool link = false;
        bool file = false;
        bool sticker = false;
        bool background = false;
        bool location = false;
    };
    static bool hasContent(const Content& c);
    // The refusal of a text the backend would not store, or none.
    static std::optional<QString> textRefusal(const QString& text);
    struct Target {
        Route route = Route::Plain;
        QString id;
        bool operator==(const Target&) const = default;
    };
    static Target effectiveTarget(const std::optional<QString>& optionsSpace,
                                  const std::optional<QString>& optionsCommunity,
                                  const QString& sheetSpace, const QString& sheetCommunity);
    static PostPrivacy privacyFor(const QString& visibility);
    static std::optional<QString> commentPermissionFor(const QString& permission);
    static QString stageName(Route route);
    // The place check's message.
    static QString placeIssueMessage(const QString& placeName, const QString& stage);

    // The place a post carries, from the picker's map.
    struct Place {
        std::optional<QString> id;
        QString name;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };
    static Place placeFrom(const QJsonObject& map);

    // Links.
    static std::optional<int> intOf(const QJsonValue& v);
    static QJsonObject buildUpdatedLinkMeta(const std::optional<QJsonObject>& current, int end,
                                            const QString& label, const QJsonObject& extra,
                                            int start, const QString& url);
    struct LinkState {
        std::optional<QString> url;
        std::optional<QJsonObject> meta;
        std::optional<QString> label;
    };
    // The link state after the inline link at `index` is removed.
    static LinkState removeInlineLink(const LinkState& state, int index);

    // Trending hashtags.
    static QList<TrendingHashtag> fromCache(const QJsonValue& value);
    static QJsonArray toCache(const QList<TrendingHashtag>& tags);
    // Rows of a procedure or the view: the first name key and count key present; entries
    // without a name or a count are left out.
    static QList<TrendingHashtag> fromCountRows(const QJsonArray& rows, const QStringList& nameKeys,
                                                const QStringList& countKeys);
    // `hashtags` rows: one entry per tag counting its different posts, in order of first use.
    static QList<TrendingHashtag> fromTagRows(const QJsonArray& rows);
    static QList<TrendingHashtag> ranked(QList<TrendingHashtag> tags);
    static QString cleanTag(const QString& tag);
    static QString chipLabel(const TrendingHashtag& tag);
    // The text to insert after `before`: with one space in front when `before` ends otherwise
    // than in white space.
    static QString insertionText(const QString& before, const QString& text);

    // Drafts cards.
    static QString draftPreview(const QString& text);
    static QString savedAgo(const std::optional<QString>& timestamp, const QDateTime& now);

    // The preview player's box in a sheet offering `available` pixels.
    static int videoBoxHeight(int available);
};

} // namespace halvio
