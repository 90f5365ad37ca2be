#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class QLabel;
class QTimer;

namespace halvio {

// The time now in a few cities, updated every second while the page is shown.
class WorldClocksPage : public QWidget {
    Q_OBJECT
public:
    struct City {
        QString name;
        QByteArray zone;
    };
    static const QList<City>& cities();
    // "HH:mm:ss" and the date of `utc` in the city's zone.
    static QString timeIn(const City& city, const QDateTime& utc);

    explicit WorldClocksPage(QWidget* parent = nullptr);
    bool isTicking() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    QList<QLabel*> m_times;
    QTimer* m_timer = nullptr;
};

} // namespace halvio
