#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace halvio {

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The main menu's HLS player: plays the web address of an HLS playlist that the user types.
class HlsPlayerPage : public QWidget {
    Q_OBJECT
public:
    explicit HlsPlayerPage(QWidget* parent = nullptr);
    // A playing decoder freed here can wait on its renderer forever: the player goes between
    // two frames instead.
    ~HlsPlayerPage() override;

    media::VideoPlayer* player() const { return m_player; }
    // Plays `address` when it is an http(s) address; false (and a message) otherwise.
    bool playAddress(const QString& address);

private:
    media::VideoPlayer* m_player;
    media::VideoView* m_view;
    QLineEdit* m_address;
    QLabel* m_message;
};

} // namespace halvio
