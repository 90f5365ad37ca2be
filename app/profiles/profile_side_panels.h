#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace halvio {

class ProfilePage;

// The two panels beside the profile body on wide windows: the account's figures and bio, and the
// actions of the own profile (visitors, edit) or of another's (the options sheet).
class ProfileSidePanels {
public:
    static QWidget* buildInfoPanel(ProfilePage& page, QWidget* parent);
    static QWidget* buildActionsPanel(ProfilePage& page, QWidget* parent);
    // The lines of the information panel's two cards.
    static QStringList statsLines(const ProfilePage& page);
    static QString bioLine(const ProfilePage& page);
};

} // namespace halvio
