#include "app/core/loading_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace halvio {

LoadingSpinner::LoadingSpinner(int size, QColor color, qreal strokeWidth, QWidget* parent)
    : QWidget(parent)
    , _size(size)
    , _color(color)
    , _strokeWidth(strokeWidth)
    , _controller(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    _controller->setStartValue(0.0);
    _controller->setEndValue(360.0);
    _controller->setDuration(1000);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toReal();
        update();
    });
    _controller->start();
}

void LoadingSpinner::setColor(const QColor& color) {
    _color = color;
    update();
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = _strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt angles run counter-clockwise from three o'clock in 1/16 degree; negative spans and a
    // decreasing start turn the arc clockwise, whatever the layout direction.
    const int start = qRound((90.0 - _angle) * 16);
    p.drawArc(box, start, -270 * 16);
}

} // namespace halvio
