#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace halvio {

// A plain round avatar (AvatarHelper::buildAvatar): the picture of an address over the
// background colour, or the default picture when there is no address; a picture that fails to
// load leaves the plain circle.
class PlainAvatar : public QWidget {
    Q_OBJECT
public:
    PlainAvatar(const QString& address, int radius, const QColor& background,
                QWidget* parent = nullptr);

    int radius() const { return m_radius; }
    QColor background() const { return m_background; }
    bool hasAddress() const { return !m_address.isEmpty(); }
    bool pictureLoaded() const { return !m_image.isNull(); }
    bool pictureFailed() const { return m_failed; }

    QSize sizeHint() const override { return {2 * m_radius, 2 * m_radius}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
    int m_radius;
    QColor m_background;
    QImage m_image;
    bool m_failed = false;
};

} // namespace halvio
