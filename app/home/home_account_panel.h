#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

namespace halvio {

// The desktop layout's settings-and-account column: settings, security, support, the app's
// pages, accounts, sharing and signing out. It only reports the choice; the shell acts on it.
// Its colours come from the theme in effect and follow a theme change at once.
class HomeAccountPanel : public QFrame {
    Q_OBJECT

public:
    explicit HomeAccountPanel(QWidget* parent = nullptr);

Q_SIGNALS:
    void settingsRequested();
    void securityRequested();
    void supportRequested();
    void pagesRequested();
    void accountsRequested();
    void shareRequested();
    void logoutRequested();

private:
    struct EntryIcon {
        QLabel* box;
        QString asset;
        QString fallbackIcon;
    };

    void applyTheme();
    QWidget* buildItem(const QString& asset, const QString& fallbackIcon, const QString& title,
                       const QString& subtitle, const QString& name, bool danger = false);

    QList<EntryIcon> m_icons;
};

} // namespace halvio
