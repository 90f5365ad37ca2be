#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace halvio::media {

// Reports the visible fraction (0 … 1) of a widget: the share of its area not clipped away by
// its ancestors (a scroll area's viewport, the window) while it is shown. Measured again when
// the widget or one of its ancestors is shown, hidden, moved, resized or given another parent,
// so a settled screen costs nothing.
class VisibilityDetector : public QObject {
    Q_OBJECT
public:
    explicit VisibilityDetector(QWidget* target);

    qreal visibleFraction() const { return m_fraction; }
    // Measures now and reports a change.
    void check();

    static qreal fractionOf(const QWidget* widget);

Q_SIGNALS:
    void visibilityChanged(qreal fraction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Filters the target and each ancestor up to its window.
    void watchChain();
    // Once the event loop is back: a layout places a widget after it is shown or moved.
    void checkSoon();

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    bool m_checkPending = false;
    qreal m_fraction = 0;
};

} // namespace halvio::media
