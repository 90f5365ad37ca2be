#pragma once

#include "app/reactions/reaction_type.h"

#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace halvio {

// The small floating strip of reaction kinds that a long press on a comment's reaction button
// opens: the strip grows in, its items rise in one after another, it scrolls sideways with
// edge fades, and a tap on an item reports its kind.
class CommentReactionStrip : public QWidget {
    Q_OBJECT

public:
    // Height of the strip: a 44-px slot (the 28-px box with 8 px around it, room for the box
    // drawn at 1.2 times its size) inside 4 px of vertical padding.
    static constexpr int kHeight = 52;
    // Room left around the panel for its shadow.
    static constexpr int kShadow = 8;

    explicit CommentReactionStrip(QList<ReactionType> reactions, QWidget* parent = nullptr);
    ~CommentReactionStrip() override;

    const QList<ReactionType>& reactions() const { return m_reactions; }
    // The item of a kind (object name "commentReaction_<kind>"), or null.
    QWidget* itemFor(ReactionType kind) const;
    // How many item entrances have started.
    int startedItems() const;
    qreal containerScale() const;
    // The entrance values of item `index`: scale (0..1), slide (1..0) and bounce (1..1.2).
    qreal itemScale(int index) const;
    qreal itemSlide(int index) const;
    qreal itemBounce(int index) const;

    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int offset);
    bool canScrollLeft() const { return m_canScrollLeft; }
    bool canScrollRight() const { return m_canScrollRight; }
    // The row's sideways shift: -0.08 × the offset clamped to -40 … 40.
    double parallaxShift() const;

    // Opens the strip over the window of `context`, placed at `place` (window coordinates):
    // the chosen kind, or none when the barrier was tapped.
    static QCoro::Task<std::optional<ReactionType>> openAt(QWidget* context, QRect place,
                                                           QList<ReactionType> reactions);

Q_SIGNALS:
    void selected(halvio::ReactionType kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollChanged();
    void applyItem(int index);
    void placeRow();

    QList<ReactionType> m_reactions;
    QList<QWidget*> m_items;
    QList<QVariantAnimation*> m_controllers;
    QVariantAnimation* m_container = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_holder = nullptr;
    QWidget* m_row = nullptr;
    QWidget* m_leftFade = nullptr;
    QWidget* m_rightFade = nullptr;
    double m_scrollOffset = 0;
    bool m_canScrollLeft = false;
    bool m_canScrollRight = false;
};

} // namespace halvio
