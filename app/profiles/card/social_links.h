#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace halvio {

// The six social addresses of a profile as chips, in the services' order; a chip opens its
// stored address. Without any address the widget is an empty box.
class SocialLinks : public QWidget {
    Q_OBJECT
public:
    struct Service {
        QString key;
        QString aboutLabel;
        QString detailsTooltip; // empty: not in the details card
        QColor aboutColor;
        QColor detailsColor;
        QString mark;
    };

    explicit SocialLinks(const QJsonObject& profile, QWidget* parent = nullptr);

    static const QList<Service>& services();
    // The brand mark of a service: its letters in white on a circle of `color`.
    static QIcon markIcon(const Service& service, const QColor& color, int diameter);
    const QList<QAbstractButton*>& chips() const { return m_chips; }

private:
    void addItem(const Service& service, const QString& address);

    QList<QAbstractButton*> m_chips;
};

} // namespace halvio
