#pragma once

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QVariant>

namespace halvio {

// One medal of the catalogue; `conditions` in catalogue order (metric, least value).
struct MedalEntry {
    int id = 0;
    QString key;
    QString name;
    QString icon;
    QString description;
    QString helpText;
    QList<QPair<QString, QVariant>> conditions;
};

struct MedalProgress {
    double percent = 0;
    bool eligible = false;
};

// The eight medals, their looks and how far a user's statistics are from each.
class MedalCatalogue {
public:
    static constexpr int kManager = 7;
    static constexpr int kFounder = 8;

    static QList<MedalEntry> _fallbackMedals();
    // Gold, silver and rising star are granted by an administrator on request; the device
    // grants only the others whose conditions are met.
    static bool needsReview(int id) { return id == 1 || id == 2 || id == 5; }
    static MedalEntry entry(int id);
    // The conditions of a stored value: an object taken as it is (keys as text), JSON text of
    // an object decoded, anything else none.
    static QList<QPair<QString, QVariant>> _normalizeMap(const QJsonValue& value);
    // The mean of the conditions' shares (each 0 … 1) in percent, and whether all are met. A
    // threshold that is not a number is left out and makes the medal not eligible.
    static MedalProgress
    _computeProgressAndEligibility(const QList<QPair<QString, QVariant>>& conditions,
                                   const QMap<QString, qint64>& stats);
    static QPair<QColor, QColor> _gradientForMedal(const QString& key);
    static QPair<QColor, QColor> _detailGradientForKey(const QString& key);
    // ":/assets/Medals icon svg/…" of a key; empty for a key without a picture.
    static QString imagePath(const QString& key);
    // The icon name of the shared icon set for a medal icon name (trophy for unknown names).
    static QString _iconForName(const QString& name);
    // The medal's picture in a white circle `box` wide, the picture `image` wide, or its icon
    // at `iconSize` in `iconColor` when it has none.
    static QPixmap picture(const MedalEntry& entry, int box, int image, int iconSize,
                           const QColor& iconColor, qreal ratio);
    static QString _humanReadableCondition(const QString& metric, const QVariant& threshold);
};

} // namespace halvio
