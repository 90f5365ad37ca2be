#pragma once

#include "app/profiles/card/profile_view_state.h"

#include <QWidget>

namespace halvio {

// The header of a profile locked for the viewer: picture, name, follower count and the lock
// notice. It offers no action.
class LockedProfileCard : public QWidget {
    Q_OBJECT
public:
    explicit LockedProfileCard(const ProfileViewState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace halvio
