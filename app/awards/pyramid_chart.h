#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace halvio {

// The engagement path as stacked bands, each as wide as its value against the largest (never
// under 34 % of the width), each band's lower edge meeting the next band's upper edge.
class PyramidChart : public QWidget {
    Q_OBJECT
public:
    struct Stage {
        QString label;
        qint64 value = 0;
        QColor color;
        QString icon;
    };

    explicit PyramidChart(QList<Stage> stages, QWidget* parent = nullptr);

    static double factorFor(qint64 value, qint64 max);
    const QList<Stage>& stages() const { return m_stages; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Stage> m_stages;
    qint64 m_max = 0;
};

} // namespace halvio
