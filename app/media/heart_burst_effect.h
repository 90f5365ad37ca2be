#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

class QVariantAnimation;

namespace halvio {

// Wraps a like control: each time the trigger turns on, six amber stars fly out from its centre
// (fading out by 50 px) and are drawn back in.
class HeartBurstEffect : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStars = 6;

    HeartBurstEffect(QWidget* child, bool trigger, QWidget* parent = nullptr);

    // A burst starts only when the trigger turns on.
    void setTrigger(bool trigger);
    bool trigger() const { return m_trigger; }
    QWidget* child() const { return m_child; }

    // Star i now: its offset from the centre in pixels, scale and opacity.
    QPointF starOffset(int i) const;
    qreal starScale(int i) const;
    qreal starOpacity(int i) const;
    qreal controllerValue(int i) const;
    bool isBursting() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _triggerBurst();

    QWidget* m_child;
    bool m_trigger;
    QList<QVariantAnimation*> m_heartControllers;
    QList<qreal> m_values;
    QWidget* m_layer;
};

} // namespace halvio
