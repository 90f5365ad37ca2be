#pragma once

#include <QFrame>

class QSlider;

namespace halvio {

// The croppers' zoom control: zoom-out icon, a slider from 1 to 4, zoom-in icon, on a light
// rounded panel.
class ProfileImageZoomSlider : public QFrame {
    Q_OBJECT
public:
    explicit ProfileImageZoomSlider(QWidget* parent = nullptr);

    double value() const;
    // Moves the thumb without reporting a change.
    void setValue(double scale);
    QSlider* slider() const { return m_slider; }

Q_SIGNALS:
    void valueChanged(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSlider* m_slider;
};

} // namespace halvio
