#pragma once

#include <QPointer>
#include <QString>

namespace halvio {

namespace media {
class VideoPlayer;
}

// One feed video plays at a time: the player that starts claims the active slot, and the one
// that held it pauses and frees its decoder. A player leaving releases its key.
class VideoPlayCoordinator {
public:
    // Process-wide: the decoders are the machine's, whoever is signed in.
    static VideoPlayCoordinator& instance();

    void claim(const QString& key, media::VideoPlayer* controller);
    // Empties both slots when `key` is the active one.
    void release(const QString& key);

    QString activeKey() const { return m_activeKey; }
    media::VideoPlayer* activeController() const { return m_controller; }

private:
    QString m_activeKey;
    QPointer<media::VideoPlayer> m_controller;
};

} // namespace halvio
