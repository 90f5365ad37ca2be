#pragma once

#include "app/live/tv_channel.h"
#include "platform/media/video_player.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace halvio {

class LuxuryControlBar;
namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The live TV page: the channel list's streams on a framed 16:9 screen, previous and next with
// wrap-around, play and pause, mute, reload, full screen and a drawer with the list and a
// search field. A channel that gives no sign of life within 10 s shows the no-signal card.
class HalvioLiveTvPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWatchdogMs = 10000;
    static constexpr int kNameMs = 2000;

    // `channels` empty: the list with the addresses of this machine's live settings.
    explicit HalvioLiveTvPage(QList<TvChannel> channels = {}, QWidget* parent = nullptr);
    ~HalvioLiveTvPage() override;

    int currentIndex() const { return m_currentIndex; }
    bool isMuted() const { return m_isMuted; }
    bool isBuffering() const { return m_isBuffering; }
    bool hasNoSignal() const { return m_noSignal; }
    bool showsName() const { return m_showName; }
    media::VideoPlayer* player() const { return m_player; }
    const QList<TvChannel>& channels() const { return m_channels; }
    bool isDrawerOpen() const;

    QList<int> _filteredChannels() const;
    void _loadChannel(int position);
    void _nextChannel();
    void _prevChannel();
    void _togglePlay();
    void _toggleMute();
    void _reloadChannel();
    void _openFullscreen();
    void openDrawer();
    void closeDrawer();
    void setSearchText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _buildChannelDrawer();
    void fillDrawer();
    void onPlayerChanged();
    void refresh();
    void layoutScreen();

    QList<TvChannel> m_channels;
    QPointer<media::VideoPlayer> m_player;
    int m_currentIndex = 0;
    bool m_isMuted = false;
    bool m_isBuffering = true;
    bool m_noSignal = false;
    bool m_showName = false;
    QString m_searchQuery;
    QTimer m_nameTimer;
    QTimer m_watchdog;

    QWidget* m_frame = nullptr;
    media::VideoView* m_view = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_noSignalCard = nullptr;
    QLabel* m_nameLabel = nullptr;
    LuxuryControlBar* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_scrim = nullptr;
    QWidget* m_drawer = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace halvio
