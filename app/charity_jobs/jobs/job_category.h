#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::jobs {

// One row of `job_categories`.
struct JobCategory {
    QString id;
    QString nameAr;
    QString nameEn;
    std::optional<QString> description;
    QString icon = QStringLiteral("work");
    QString color = QStringLiteral("#2196F3");
    bool isActive = true;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws RowError on a value of the wrong kind.
    static JobCategory fromMap(const QJsonObject& map);
    // The ten columns, in the table's order.
    QJsonObject toMap() const;
    // The stored colour when it is "#" and six hex digits, else the default blue.
    QColor displayColor() const;

    bool operator==(const JobCategory&) const = default;
};

} // namespace halvio::jobs
