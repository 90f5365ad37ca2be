#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;

namespace halvio {

class HashtagsApi;

// The actions on one hashtag in a bottom sheet: share, copy, mute or unmute, and report. The
// messages show on `screen` (the page under the sheet), so they stay after the sheet closed.
class HashtagOptionsSheet : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        HashtagsApi* api = nullptr; // required
        // Run after a successful mute or unmute.
        std::function<void()> onMuteChanged;
        // Hands the share text to the desktop's sharing facility; default: the mail composer.
        std::function<bool(const QUrl&)> openLink;
    };

    HashtagOptionsSheet(QWidget* screen, QString hashtag, bool isMuted, Hooks hooks,
                        QWidget* parent = nullptr);

    // Opens the sheet over `screen`.
    static void show(QWidget* screen, const QString& hashtag, bool isMuted, Hooks hooks);

    bool isBusy() const { return _busy; }
    QList<QPushButton*> optionButtons() const { return m_options; }

    void _shareHashtag();
    void _copyLink();
    QCoro::Task<> _toggleMute();
    void _reportHashtag();

private:
    QPushButton* _buildOption(const QString& icon, const QString& objectName, const QString& title,
                              const QString& subtitle, bool danger);
    void setBusy(bool busy);
    void closeSelf();

    QWidget* m_screen;
    QString m_hashtag;
    bool m_isMuted;
    Hooks m_hooks;
    bool _busy = false;
    QList<QPushButton*> m_options;
};

} // namespace halvio
