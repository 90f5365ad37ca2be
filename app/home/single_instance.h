#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QApplication;
class QLocalServer;

namespace halvio {

// One running program per user. The first start listens on a local socket private to the
// user; a later start hands its command-line links to it and exits, and the running one raises
// its window and routes the links.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // A socket in the user's private runtime folder (the user's name on Windows).
    static QString defaultServerName();

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `links` to a running instance; true when one took them (this start should end).
    bool sendToRunning(const QStringList& links, int timeoutMs = 2000);
    // Becomes the running instance; a socket left behind by a crashed one is replaced.
    bool listen();
    bool isListening() const;
    const QString& serverName() const { return m_name; }

Q_SIGNALS:
    // A later start handed these links over (possibly none: it only wants the window).
    void activated(const QStringList& links);

private:
    void onConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

// For the host: returns true when a running instance took over `args` (exit now). Otherwise
// this process becomes the running instance: its start link is kept for the home shell, and
// later starts raise its window and deliver their links.
bool handOverOrServe(QApplication& app, const QStringList& args);

} // namespace halvio
