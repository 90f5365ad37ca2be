#pragma once

#include <QString>
#include <QWidget>

class QSlider;
class QToolButton;

namespace halvio {
namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// A local video in the composer: black with a spinner until the file is ready, then the
// picture with a play/pause tap area and a progress bar the author can drag. It never starts by
// itself and does not loop; a new path releases the old player and starts again.
class LocalVideoPreview : public QWidget {
    Q_OBJECT
public:
    explicit LocalVideoPreview(const QString& path, QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    bool isReady() const { return m_ready; }
    media::VideoPlayer* player() const { return m_player; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();

    QString m_path;
    bool m_ready = false;
    media::VideoPlayer* m_player = nullptr;
    media::VideoView* m_view;
    QToolButton* m_play;
    QSlider* m_progress;
};

} // namespace halvio
