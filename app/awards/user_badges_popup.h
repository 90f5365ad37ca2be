#pragma once

#include "app/awards/awards_services.h"
#include "app/badges/user_level_system.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace halvio {

// The sheet about one person: the level with its number, name and description, and the special
// medals granted (founder first, then in order of granting), each leading to the awards page.
class UserBadgesPopup {
public:
    struct Gathered {
        QStringList medalKeys; // founder first when present, each once
        std::optional<UserLevel> level;
    };

    // Completes once the sheet is open (or nothing opened); never throws.
    static QCoro::Task<> showUserBadgesPopup(QWidget* context, QString userId, QString name,
                                             AwardsServices services);
    // The special-medal keys of granted ids (6 newcomer, 7 manager, 8 founder).
    static QStringList medalKeysOf(const QList<int>& grantedIds);
    static QString title(UserLevel level);
    // The sheet's content (also what tests look at).
    static QWidget* buildSheet(const QString& userId, const Gathered& gathered);
};

} // namespace halvio
