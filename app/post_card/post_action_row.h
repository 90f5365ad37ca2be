#pragma once

#include "app/reactions/reaction_type.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QLabel;

namespace halvio {

class TapArea;

// The four equal buttons under a post: react (tap and long press), comment, share and views.
// A button the reader may not use leaves the row; until the rights are known the react and
// comment buttons show without reacting.
class PostActionRow : public QWidget {
    Q_OBJECT

public:
    explicit PostActionRow(ReactionType reaction, QWidget* parent = nullptr);

    void setReaction(ReactionType reaction);
    ReactionType reaction() const { return m_reaction; }
    // None: not answered yet.
    void setRights(std::optional<bool> canReact, std::optional<bool> canComment);
    QString reactLabel() const;
    // Whether the react button draws an animation (true) or a still / the neutral icon.
    bool reactShowsAnimation() const { return m_reactAnimated; }

Q_SIGNALS:
    void reactTapped();
    void reactLongPressed(QPoint globalPosition);
    void commentTapped();
    void shareTapped();
    void viewsTapped();

private:
    TapArea* button(const QString& objectName, QWidget* icon, const QString& label);
    void refreshReactIcon();

    ReactionType m_reaction;
    std::optional<bool> m_canReact;
    std::optional<bool> m_canComment;
    TapArea* m_react;
    TapArea* m_comment;
    QWidget* m_reactIconBox;
    QLabel* m_reactLabel;
    bool m_reactAnimated = false;
};

} // namespace halvio
