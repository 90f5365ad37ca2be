#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace halvio {

class LottieClip;

// Plays a Lottie animation (JSON) through rlottie, once or looped, drawn to cover its box.
// When the file is missing or cannot be played it shows the still picture instead (SVG or any
// image Qt reads). Paths are anything QFile opens, resources (":/…") included. Parsed
// animations and their rendered frames are shared by every view of the same file and size,
// so a list of cards pays for each frame once.
class LottieView : public QWidget {
    Q_OBJECT

public:
    LottieView(const QString& animationPath, const QString& stillPath, const QSize& size,
               QWidget* parent = nullptr);
    ~LottieView() override;

    void setLooping(bool looping);
    bool isLooping() const { return m_looping; }
    // Starts from the first frame (also done when the view is first shown).
    void play();
    void stop();

    // Whether the animation loaded and plays; false when the still picture stands in.
    bool isAnimated() const { return m_clip != nullptr; }
    bool isPlaying() const { return m_timer.isActive(); }
    int frameCount() const;
    int currentFrame() const { return m_frame; }
    // The still picture could not be read either: the view draws nothing.
    bool isEmpty() const;

    QSize sizeHint() const override { return m_size; }

    // Drops the shared animations and frames (tests and memory pressure).
    static void clearCache();

Q_SIGNALS:
    // A single play reached its last frame.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advance();
    QSize pixelSize() const;

    QString m_animationPath;
    QString m_stillPath;
    QSize m_size;
    std::shared_ptr<LottieClip> m_clip;
    QImage m_still;
    QTimer m_timer;
    int m_frame = 0;
    bool m_looping = false;
    bool m_started = false;
};

} // namespace halvio
