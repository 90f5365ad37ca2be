#pragma once

#include "app/profiles/card/profile_view_state.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace halvio {

class ProfileSection;

// The about tab: every detail of the profile in collapsible sections. The private rows (phone,
// e-mail, birth date) are built only on the own profile or when the owner shows them.
class ProfileAboutTab : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAboutTab(QWidget* parent = nullptr);

    void setState(const ProfileViewState& state);
    QList<ProfileSection*> sections() const;

private:
    void build();
    QWidget* languageLine(const QJsonValue& entry);
    QWidget* chipsOf(const QStringList& items);

    ProfileViewState m_state;
    QScrollArea* m_scroll;
};

} // namespace halvio
