#pragma once

#include "app/live/live_services.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;

namespace halvio {

// The go-live page: a description and hashtags, the device's consent for the camera and the
// microphone, a room token from the backend, the room joined with both published, then the
// broadcast page in its place.
class LiveStreamSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit LiveStreamSetupPage(LiveServices services, QWidget* parent = nullptr);
    ~LiveStreamSetupPage() override;

    bool isLoading() const { return m_isLoading; }
    QString description() const { return m_description; }
    QString hashtags() const { return m_hashtags; }

    void _showDescriptionDialog();
    QCoro::Task<> _startBroadcast();
    void _startRealLiveStream();

Q_SIGNALS:
    // The broadcast page replaced this one (tests follow the hand-over).
    void broadcastOpened(QWidget* page);

private:
    void setLoading(bool loading);

    LiveServices m_services;
    bool m_isLoading = false;
    QString m_description;
    QString m_hashtags;
    QWidget* m_buttons = nullptr;
    QWidget* m_spinner = nullptr;
};

} // namespace halvio
