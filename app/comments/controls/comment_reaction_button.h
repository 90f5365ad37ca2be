#pragma once

#include "app/comments/comment.h"
#include "app/reactions/reaction_type.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;

namespace halvio {

class ScaleEffect;
class TapArea;

// The reaction control under a comment or reply: the viewer's own reaction (or a neutral
// thumbs-up) and the comment's total. A tap adds a like or removes the viewer's reaction; a
// long press opens the strip of 26 kinds. The button keeps no copy of the reaction: it reports
// each change and shows whatever comment it is given, so the owner saves the change (see
// CommentReactionSaver, which also puts the comment back when the save fails) and calls
// setComment with the result.
class CommentReactionButton : public QWidget {
    Q_OBJECT

public:
    // Receives the comment and `like`, `none` (remove) or the kind chosen in the strip.
    using ReactionChanged = std::function<void(const Comment&, ReactionType)>;

    CommentReactionButton(Comment comment, ReactionChanged onReactionChanged, bool showLabel,
                          QWidget* parent = nullptr);
    ~CommentReactionButton() override;

    const Comment& comment() const { return m_comment; }
    // Shows another state of the comment (after a save, or the old one after a failure).
    void setComment(const Comment& comment);
    bool showsLabel() const { return m_showLabel; }

    // What the button shows, derived from the comment.
    ReactionType currentReaction() const { return m_comment.currentUserReaction; }
    int total() const;
    // The pulse's current scale (1.0 at rest).
    qreal pulseScale() const;

    // The button's own colour of a kind (tint, count and label).
    static QColor reactionColor(ReactionType kind);
    // The kinds the strip offers, in display order.
    static const QList<ReactionType>& pickerReactions();
    // Where the strip opens for a press at `press` on a screen `screenWidth` wide (logical
    // pixels): its width, left and top; the height is the strip's own.
    static QRect pickerPlacement(QPoint press, int screenWidth);

    // Opens the strip for a press at `globalPosition`: the chosen kind, or none when the strip
    // was dismissed.
    QCoro::Task<std::optional<ReactionType>> openReactionPickerAt(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTap();
    QCoro::Task<> onLongPress(QPoint globalPosition);
    void report(ReactionType kind);
    void pulse();
    void refresh();

    Comment m_comment;
    ReactionChanged m_onReactionChanged;
    bool m_showLabel;
    TapArea* m_tap;
    QWidget* m_content;
    QHBoxLayout* m_row;
    QWidget* m_icon = nullptr;
    QLabel* m_count;
    QLabel* m_label;
    // Only while the pulse plays: an effect on every button of a list costs each frame.
    QPointer<ScaleEffect> m_scale;
    QVariantAnimation m_animation;
};

} // namespace halvio
