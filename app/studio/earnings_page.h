#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace halvio {

// The studio's earning features, none of them active yet: a static page.
class EarningsPage : public QWidget {
    Q_OBJECT
public:
    struct EarningFeature {
        QString title;
        QString icon; // resource path of its picture
    };
    explicit EarningsPage(QWidget* parent = nullptr);
    static QList<EarningFeature> inactiveFeatures();
    // The feature's picture; in the dark theme in the one icon colour.
    static QPixmap featureIcon(const QString& path, bool dark, const QColor& iconColor, int size,
                               qreal dpr);

private:
    QLabel* _sectionTitle(const QString& text, QWidget* parent);
    QWidget* _emptyActiveState(QWidget* parent);
    QWidget* _featureTile(const EarningFeature& feature, QWidget* parent);
};

} // namespace halvio
