#pragma once

#include "app/badges/user_level_system.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace halvio {

class UserLevelBadge;

// A person's name in a list: the name (the only part that shortens), the blue and gold marks,
// the level badge and a button that opens the person's badges. The level is the one given, or
// the one worked out from the window's level counts once they arrive; until then, and when they
// cannot be read, the badge's place stays empty.
class UserNameWithLevel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool verified = false;
        bool gold = false;
        std::optional<QFont> nameFont;
        int badgeSize = 14;
        std::optional<UserLevel> level;
    };

    UserNameWithLevel(const QString& name, const QString& userId, Options options,
                      QWidget* parent = nullptr);

    std::optional<UserLevel> shownLevel() const;
    QString shownName() const;
    QLabel* nameLabel() const { return m_name; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void moreRequested(const QString& userId, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildContent(std::optional<UserLevel> level);
    void _getUserLevel();
    void elide();

    QString m_displayName;
    QString m_userId;
    Options m_options;
    QLabel* m_name = nullptr;
    UserLevelBadge* m_level = nullptr;
    QToolButton* m_more = nullptr;
    bool m_asked = false;
};

} // namespace halvio
