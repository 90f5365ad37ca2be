#pragma once

#include "platform/media/video_player.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace halvio {

namespace media {
class VideoView;
} // namespace media

// A plain full page playing one video address at once, with its failure text when the video
// cannot be opened. Only http(s) addresses are played; the player is released when the page
// goes, also when it failed.
class SimpleVideoPlayerPage : public QWidget {
    Q_OBJECT
public:
    explicit SimpleVideoPlayerPage(QString url, QWidget* parent = nullptr);
    ~SimpleVideoPlayerPage() override;

    // Pushes the page over `from` (the official chat's video bubble, the system messages).
    static void open(QWidget* from, const QString& url);

    QString errorText() const { return m_error; }
    bool isPlaying() const;
    media::VideoPlayer* player() const { return m_player; }

private:
    void _init();
    void fail(const QString& text);

    QString m_url;
    QString m_error;
    QPointer<media::VideoPlayer> m_player;
    media::VideoView* m_view = nullptr;
    QLabel* m_errorLabel = nullptr;
    QStackedLayout* m_stack = nullptr;
};

} // namespace halvio
