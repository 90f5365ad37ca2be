#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace halvio {

class LocalVideoPreview;

// A chosen local video played before it is published: a spinner while it opens, then the
// video with its controls, started by itself and not looping; "فشل في تشغيل الفيديو" when the
// file cannot be played. Playback ends with the sheet.
class VideoPlayerSheet : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerSheet(const QString& path, QWidget* parent = nullptr);

    enum class State { Loading, Ready, Failed };
    State state() const { return m_state; }
    LocalVideoPreview* preview() const { return m_preview; }

Q_SIGNALS:
    void stateChanged();

private:
    void _init();
    void setState(State state);

    State m_state = State::Loading;
    QStackedWidget* m_stack;
    LocalVideoPreview* m_preview = nullptr;
};

} // namespace halvio
