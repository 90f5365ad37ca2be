#pragma once

#include "app/badges/user_level_system.h"
#include "app/profiles/card/profile_view_state.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace halvio {

// The sheet the three dots beside a profile's name open: the user's level, worked out on the
// device from the counts the screen holds, and the medals granted to the user.
class BadgesSheet : public QWidget {
    Q_OBJECT
public:
    BadgesSheet(const ProfileViewState& state, const QStringList& medalKeys,
                QWidget* parent = nullptr);

    // Followers, posts and views the level is computed from.
    struct Counts {
        qint64 followers = 0;
        qint64 posts = 0;
        qint64 views = 0;
    };
    static Counts countsOf(const ProfileViewState& state);
    static UserLevel levelOf(const ProfileViewState& state);
    static QString levelTitle(UserLevel level);
    // The row's id when it has one, else the screen's user id.
    static QString resolvedUserId(const ProfileViewState& state);

    // Reloads the medals (a failure keeps `medalKeys`), then opens the sheet over `context`.
    using MedalLoader = std::function<QStringList(const QString& userId)>;
    static QCoro::Task<> show(QWidget* context, ProfileViewState state, QStringList medalKeys,
                              MedalLoader loader);
};

} // namespace halvio
