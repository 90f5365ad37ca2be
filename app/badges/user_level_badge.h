#pragma once

#include "app/badges/user_level_system.h"

#include <QWidget>

#include <optional>

namespace halvio {

// The small badge of a level: its icon in a rounded box bordered in the level's colour. Without
// a level it keeps its width and draws nothing.
class UserLevelBadge : public QWidget {
    Q_OBJECT
public:
    explicit UserLevelBadge(std::optional<UserLevel> level, int size, QWidget* parent = nullptr);

    void setLevel(std::optional<UserLevel> level);
    std::optional<UserLevel> level() const { return m_level; }
    QSize sizeHint() const override;
    // The icon of a level drawn at `size`, a coloured disc when the picture cannot be read.
    static QPixmap iconPixmap(UserLevel level, int size, qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<UserLevel> m_level;
    int m_size;
};

} // namespace halvio
