/*
 * Turns an integer QSlider into a control for a fractional scale. Every value crosses the boundary
 * through kSteps: multiplied on the way in, divided on the way out. Moves of the track are emitted
 * as valueChanged, while setValue stays silent.
 */
#include "app/profiles/images/profile_image_zoom_slider.h"

#include "app/profiles/images/profile_image_crop_gesture.h"
#include "app/profiles/images/profile_image_editor_theme.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// One step is 0.01 of scale, the finest change this control can report.
constexpr int kSteps = 100; // slider steps per unit of scale
} // namespace

ProfileImageZoomSlider::ProfileImageZoomSlider(QWidget* parent)
    : QFrame(parent)
    , m_slider(new QSlider(Qt::Horizontal, this)) {
    setObjectName(u"zoomSlider"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(8);
    const QColor iconColor(0, 0, 0, 153);
    auto icon = [&](const QString& name) {
        auto* label = new QLabel(this);
        label->setPixmap(Icons::pixmap(name, iconColor, 20, devicePixelRatioF()));
        return label;
    };
    m_slider->setObjectName(u"zoomSliderTrack"_s);
    m_slider->setRange(int(ProfileImageCropGesture::kMinScale * kSteps),
                       int(ProfileImageCropGesture::kMaxScale * kSteps));
    // Starts at scale 1.0; the signal is connected further down, so this emits no valueChanged.
    m_slider->setValue(kSteps);
    ProfileImageEditorTheme::styleZoomSlider(m_slider);
    // Zooming out sits at the start side, as on a left-to-right slider.
    layout->addWidget(icon(u"zoom_out"_s));
    layout->addWidget(m_slider, 1);
    layout->addWidget(icon(u"zoom_in"_s));
    // Pins the order of the icons and the track even when the application runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int v) { Q_EMIT valueChanged(double(v) / kSteps); });
}

double ProfileImageZoomSlider::value() const {
    return double(m_slider->value()) / kSteps;
}

// Rounds to the nearest step: 1.234 becomes 123, and value() then returns 1.23. Blocking the
// slider's signals keeps a caller that answers valueChanged from being called back by its own
// update.
void ProfileImageZoomSlider::setValue(double scale) {
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(qRound(scale * kSteps));
}

void ProfileImageZoomSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 20), 1));
    painter.setBrush(QColor(255, 255, 255, 0xEF));
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace halvio
