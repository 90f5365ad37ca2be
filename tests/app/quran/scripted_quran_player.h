#pragma once

#include "app/quran/quran_player.h"

#include <QStringList>

// A player that only records what the reader asks of it; a test ends an ayah with finish().
class ScriptedQuranPlayer : public halvio::QuranPlayer {
    Q_OBJECT
public:
    using QuranPlayer::QuranPlayer;

    QStringList calls;
    QUrl source;
    bool playing = false;
    QList<QUrl> played; // the source of each play()

    void stop() override {
        calls << QStringLiteral("stop");
        setPlaying(false);
    }
    void setSource(const QUrl& url) override {
        calls << QStringLiteral("source");
        source = url;
    }
    void play() override {
        calls << QStringLiteral("play");
        played << source;
        setPlaying(true);
    }
    void pause() override {
        calls << QStringLiteral("pause");
        setPlaying(false);
    }
    void seek(qint64 ms) override { calls << QStringLiteral("seek %1").arg(ms); }
    bool isPlaying() const override { return playing; }

    void finish() {
        setPlaying(false);
        Q_EMIT completed();
    }

private:
    void setPlaying(bool on) {
        if (playing == on)
            return;
        playing = on;
        Q_EMIT playingChanged(on);
    }
};
