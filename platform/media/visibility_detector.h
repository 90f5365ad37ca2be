#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace halvio::media {

// Reports the visible fraction (0 … 1) of a widget: the share of its area not clipped away by
// its ancestors (a scroll area's viewport, the window) while it is shown. Checked a few times a
// second while the widget is shown, and at once on show and hide.
class VisibilityDetector : public QObject {
    Q_OBJECT
public:
    explicit VisibilityDetector(QWidget* target, int intervalMs = 150);

    qreal visibleFraction() const { return m_fraction; }
    // Measures now and reports a change.
    void check();

    static qreal fractionOf(const QWidget* widget);

Q_SIGNALS:
    void visibilityChanged(qreal fraction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_target;
    QTimer m_timer;
    qreal m_fraction = 0;
};

} // namespace halvio::media
