#pragma once

#include "app/profiles/card/profile_view_state.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace halvio {

// The notice every tab of a profile locked for the viewer shows in place of its content.
class LockedProfileView : public QWidget {
    Q_OBJECT
public:
    explicit LockedProfileView(const ProfileViewState& state, QWidget* parent = nullptr);

    QString bodyText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_card;
    QLabel* m_body;
    QVariantAnimation* m_grow = nullptr;
};

} // namespace halvio
