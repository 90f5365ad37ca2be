#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvio {

class NetworkImage;

// A round picture from an address, or the first letter of a name on a tinted disc when there
// is no address; an optional ring marks an author with a current story.
class PostAvatar : public QWidget {
    Q_OBJECT

public:
    PostAvatar(const QString& address, const QString& name, int diameter,
               const QColor& ground = QColor(0xE3F2FD), QWidget* parent = nullptr);

    // The letter shown without a picture ("?" / "؟" style fallbacks are the caller's).
    void setFallbackLetter(const QString& letter) {
        m_letter = letter;
        update();
    }
    void setFallbackIcon(const QString& iconName, const QColor& color);
    bool hasPicture() const { return m_image != nullptr; }
    QString letter() const { return m_letter; }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QColor m_ground;
    QString m_letter;
    QString m_icon;
    QColor m_iconColor;
    NetworkImage* m_image = nullptr;
};

} // namespace halvio
