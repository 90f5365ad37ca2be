#pragma once

#include "app/post_card/post_card_rules.h"
#include "app/posts/post.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace halvio {

class FollowRequestService;
class GlowingAvatar;
class StoryRingCache;

// The top line of a post card in one of four forms (anonymous author, author, community with
// its author first, publisher), with the inline follow of a space and join of a community.
// Taps are reported; the card decides what they open.
class PostCardHeader : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool showCommunityAuthor = false;
        bool showInlineFollow = true;
        bool richLayout = false;
        std::optional<QString> readerId;
        // Null: no follow buttons (the reader's relations cannot be read).
        FollowRequestService* follows = nullptr;
        // Null: the author's avatar has no story ring.
        StoryRingCache* storyRings = nullptr;
    };
    PostCardHeader(const Post& post, Options options, QWidget* parent = nullptr);

    PostCardRules::HeaderVariant variant() const { return m_variant; }

    // The inline buttons' states: following (none: not read yet) and busy; membership
    // ("member", "pending", "none"; none: not read yet) and busy.
    void setSpaceFollow(std::optional<bool> following, bool busy);
    void setCommunityMembership(std::optional<QString> status, bool busy);
    // The shown times moved on; the story ring follows the latest answer.
    void refreshTimes();
    // The author variant's avatar (null in the other variants).
    GlowingAvatar* storyAvatar() const { return m_storyAvatar; }

    // Whether the inline buttons apply to this post and reader.
    bool offersInlineFollow() const;
    bool offersInlineJoin() const;

Q_SIGNALS:
    void mainProfileTapped();
    void authorProfileTapped();
    void locationTapped();
    void inlineFollowTapped();
    void inlineJoinTapped();

private:
    void buildAnonymous();
    void buildAuthor();
    void buildCommunityAuthorFirst();
    void buildPublisher();
    QWidget* locationLine(bool tappable);
    QWidget* followButton(const QString& name, int height, int fontSize);
    bool authorIsReader() const;
    QColor shade(const QColor& color) const;
    QLabel* timeLabel(bool shortForm, int size);
    void refreshStoryRing();

    Post m_post;
    Options m_options;
    PostCardRules::HeaderVariant m_variant;
    QList<QPair<QLabel*, bool>> m_times; // label, short form
    QToolButton* m_inline = nullptr;
    GlowingAvatar* m_storyAvatar = nullptr;
};

} // namespace halvio
