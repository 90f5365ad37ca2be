#pragma once

#include <QFrame>
#include <QString>

namespace halvio {

// The desktop layout's settings-and-account column: settings, security, support, the app's
// pages, accounts, sharing and signing out. It only reports the choice; the shell acts on it.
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
    QWidget* buildItem(const QString& asset, const QString& fallbackIcon, const QString& title,
                       const QString& subtitle, const QString& name, bool danger = false);
};

} // namespace halvio
