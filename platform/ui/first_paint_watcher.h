#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace halvio {

// Signals once a widget of the window has been painted for the first time, after that paint has
// finished: work the first frame does not show starts then, out of the frame's way.
class FirstPaintWatcher : public QObject {
    Q_OBJECT

public:
    explicit FirstPaintWatcher(QWidget* window, QObject* parent = nullptr);
    ~FirstPaintWatcher() override;

    bool hasPainted() const { return m_painted; }

Q_SIGNALS:
    void painted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_painted = false;
};

} // namespace halvio
