#pragma once

#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace halvio {

// The post card's decisions that need no widget: what it shows, which header it draws, how a
// reaction changes the counts, where the picker opens and which links and files it opens.
class PostCardRules {
public:
    enum class HeaderVariant { Anonymous, Author, CommunityAuthorFirst, Publisher };
    enum class Form { Hidden, Story, LiveEnded, LiveRecorded, Ordinary };

    // "user_post" when the post names none.
    static QString sourceType(const Post& post);
    static HeaderVariant headerVariant(const Post& post, bool showCommunityAuthor);
    static Form form(const Post& post, bool hiddenByBlock);

    // Hidden when the author, or the author of the shared original, is in `blocked`.
    static bool computeHiddenByBlock(const Post& post, const QSet<QString>& blocked);

    // The six kinds that count towards likesCount.
    static bool isPositive(ReactionType kind);
    // The react button's label; "أعجبني" (hamza above) for no reaction.
    static QString reactionLabel(ReactionType kind);
    // The reader's choice applied to a copy of the post: taking back the same kind, a first
    // reaction, or a change; likesCount moves once from its value before the call.
    static Post applyReaction(const Post& post, ReactionType kind);
    // The kinds the picker offers, in its order.
    static const QList<ReactionType>& pickerReactions();
    // At most `count` kinds with the highest counts; ties keep the map's order.
    static QList<QPair<ReactionType, int>> topReactions(const QMap<ReactionType, int>& counts,
                                                        int count = 3);
    static int totalReactions(const QMap<ReactionType, int>& counts);

    // The reader's comment right as far as the post itself tells it: none when the answer
    // depends on whether the reader follows the author ("followers").
    static std::optional<bool> commentRight(const Post& post,
                                            const std::optional<QString>& readerId);

    // A membership row's status (null counts as "approved") as the header shows it:
    // "member", "pending" or "none".
    static QString membershipFromStatus(const std::optional<QString>& status);

    // The picker's left edge, top edge and width for a press at `position`; none when the
    // screen is too narrow for any picker.
    struct PickerPlacement {
        int left = 0;
        int top = 0;
        int width = 0;
    };
    static std::optional<PickerPlacement> pickerPlacement(QPoint position, int screenWidth,
                                                          int topInset = 0);

    // "512 B", "1.5 KB", "12 MB"; empty for an absent size.
    static QString formatBytes(const std::optional<qint64>& size);
    // The icon (Material ligature) for the file's extension.
    static QString fileIconForExtension(const QString& fileName);
    // Programs and scripts: offered as downloads only, after a question.
    static bool isExecutableAttachment(const QString& fileName);
    static bool isVideoUrl(const QString& address);
    static bool postHasVideoContent(const Post& post);

    // A link the card may open, by the body's one link rule (SafeLink): http, https or mailto
    // as written; an address without a scheme gets https; any other scheme gives none.
    static std::optional<QUrl> safeExternalUrl(const QString& address);
    // What a link shows when its author gave it a label: the label and the real host, so a
    // label never hides where the link goes (SafeLink's rule).
    static QString linkTextWithHost(const QString& label, const QUrl& url);

    static bool hasColoredText(const Post& post);
    static bool isProfileUpdatePost(const Post& post);
    static bool hasFullWidthMedia(const Post& post);
    // A video post of a recorded live broadcast.
    static bool isRecordedLive(const Post& post);

    // `fresh` with the coloured-text styling of `current` where `fresh` has none.
    static Post mergeVisualStyle(const Post& current, const Post& fresh);
    // The card's copy after a read-back by id: the backend's counters and the reader's
    // reaction from `fresh`, the styling as mergeVisualStyle merges it, and everything else
    // (place, link, shared original, publisher) kept from `current`, which that read lacks.
    static Post mergeReadBack(const Post& current, const Post& fresh);
};

} // namespace halvio
