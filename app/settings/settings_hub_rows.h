#pragma once

#include "app/settings/settings_screens.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// The entries the settings page shares with the profile and extras hubs: the same titles,
// subtitles and targets in the same order.
class SettingsHubRows {
public:
    struct Row {
        QString objectName;
        QString title;
        QString subtitle;
        QString icon;
        std::function<void(QWidget* from, const SettingsScreens& screens)> open;
    };
    // Profile information, account verification, saved items.
    static const QList<Row>& account();
    // Story archive, watch later, blocked users, profile visitors, hidden posts and comments,
    // chat settings, sounds, sent requests.
    static const QList<Row>& extras();
};

} // namespace halvio
