#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace halvio {

namespace media {
class AudioPlayer;
}

// Voice notes whose rows left the conversation's list: the player goes on playing here (or keeps
// its place when paused) until a row of the same message takes it back. The screen owns it;
// closing the screen stops them all.
class AudioPlaybackKeeper : public QObject {
    Q_OBJECT
public:
    struct Parked {
        media::AudioPlayer* player = nullptr;
        bool playing = false;
        qint64 position = 0;
        qint64 duration = 0;
    };

    explicit AudioPlaybackKeeper(QObject* parent = nullptr);

    // Takes the player and follows its reports while no row shows it.
    void park(const QString& key, Parked parked);
    // Gives the player back to the caller; nothing when none is kept for `key`.
    std::optional<Parked> take(const QString& key);
    bool holds(const QString& key) const { return m_parked.contains(key); }
    bool isPlaying(const QString& key) const;

    // The bubble that shows `key` now: a row built again before the old one is gone takes the
    // note from that one.
    void setShowing(const QString& key, QObject* bubble);
    QObject* showing(const QString& key) const;
    // Forgets `bubble` as the one showing `key` (a newer one stays).
    void stopShowing(const QString& key, QObject* bubble);

private:
    QHash<QString, Parked> m_parked;
    QHash<QString, QPointer<QObject>> m_showing;
};

} // namespace halvio
