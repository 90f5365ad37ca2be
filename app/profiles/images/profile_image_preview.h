#pragma once

#include <QImage>
#include <QWidget>

namespace halvio {

// The rendered picture on the confirm page: cropped to fill, clipped to a circle (profile
// picture) or to rounded corners of 8 (cover), with a 2.5-wide accent outline.
class ProfileImagePreview : public QWidget {
    Q_OBJECT
public:
    ProfileImagePreview(QImage image, bool circle, QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    QSize sizeHint() const override { return maximumSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_circle;
};

} // namespace halvio
