#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The draft composer's pure rules: colour texts, file kinds and storage names, what counts as
// content, the palettes and font choices, and the wording of the link tile.
class ComposerRules {
public:
    struct FontChoice {
        QString name;
        QString family; // empty: the default font
    };
    struct WeightChoice {
        QString name;
        int weight = 400;
    };

    // "#" and six upper-case hexadecimal digits of red, green and blue; the alpha is dropped.
    static QString colorHex(const QColor& color);
    // Gradient colours as the backend keeps them: hex forms joined by ",".
    static QString gradientText(const QList<QColor>& colors);
    // Text colour over a solid background, from the background's relative luminance.
    static QColor chooseTextColor(const QColor& background);
    static double relativeLuminance(const QColor& color);

    // "video", "image", "audio" or "file", from the extension of the file's base name.
    static QString getFileType(const QString& path);
    // The extension of the base name without its dot (case kept); empty when the base name has
    // none. A dot in a folder name never counts.
    static QString extensionOf(const QString& path);
    // "posts/slider_<ms>_<i>.<ext in lower case>".
    static QString sliderStoragePath(qint64 ms, int index, const QString& path);
    // "post_<ms>_<i>.<ext>".
    static QString mediaStoragePath(qint64 ms, int index, const QString& path);
    static QString sliderContentType(const QString& path);
    static bool isSliderImage(const QString& path);

    // The refusal text for a post without content, or none when it may be published.
    static std::optional<QString> validate(const QString& text, bool hasMedia, bool hasLink,
                                           bool hasBackground);
    // Whether closing must ask first (something worth keeping is in the sheet).
    static bool needsCloseDialog(const QString& text, bool hasMedia, bool hasLink,
                                 bool hasBackground);

    static const QList<QColor>& solidColors();
    static const QList<QList<QColor>>& gradients();
    static const QList<FontChoice>& fontFamilies();
    static const QList<WeightChoice>& fontWeights();
    static constexpr int kDefaultWeight = 600;
    static constexpr int kMaxImages = 30;
    static constexpr int kMaxSliderImages = 10;

    // The family the text renderer is given: the chosen one when installed, else the Noto
    // Arabic family.
    static QString installedFamily(const QString& family);

    // The link tile's title: the stored label, the typed label, the page title, the address.
    static QString linkTitle(const QString& metaLabel, const QString& label,
                             const QString& metaTitle, const QString& url);
    // "+N" for the third image cell when there are more than three images, else empty.
    static QString moreImagesBadge(int count);

    // Story, voice and sticker posts.
    // "posts_stories/<user>/<ms>_<name>" with every character of the name other than Latin
    // letters, digits, ".", space, "_" and "-" replaced by "_".
    static QString storyStoragePath(const QString& userId, qint64 ms, const QString& fileName);
    // "voice_<ms>.m4a": the recording's file and its name in storage.
    static QString voiceFileName(qint64 ms);
    // Minutes and seconds, each with at least two digits: "01:05", "100:00".
    static QString recordingClock(int seconds);

    // Mentions and feelings.
    // Whether a mutual follower's name (the username when there is no name) holds the query,
    // both in lower case.
    static bool mentionMatches(const QString& name, const QString& username, const QString& query);
    // "@username " for the insert button; "@mention " without a username.
    static QString mentionInsertText(const QString& username);
    // "ماذا <title without white space>?"
    static QString activityDialogTitle(const QString& title);
    // "<subject> يشعر بـ <title> ".
    static QString feelingSentence(const QString& subject, const QString& title);
    // Who an anonymous post's feeling sentence speaks of.
    static QString anonymousSubject();
    // The text with the feeling sentences of `from` spoken of `to` instead.
    static QString replaceFeelingSubject(const QString& text, const QString& from,
                                         const QString& to);
};

} // namespace halvio
