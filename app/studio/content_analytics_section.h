#pragma once

#include "app/studio/content_performance_item.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class StudioChip;

// The period's posts ranked by the key the user picks (views at first).
class ContentAnalyticsSection : public QWidget {
    Q_OBJECT
public:
    explicit ContentAnalyticsSection(QList<ContentPerformanceItem> items,
                                     QWidget* parent = nullptr);
    // Another period's posts; the same posts again change nothing.
    void setItems(QList<ContentPerformanceItem> items);
    QString sortKey() const { return m_sortKey; }
    void setSortKey(const QString& key);
    static QStringList keys();

private:
    void rebuildRows();
    QWidget* contentRow(const ContentPerformanceItem& item, int rank, QWidget* parent);

    QList<ContentPerformanceItem> m_items;
    QString m_sortKey = QStringLiteral("views");
    QList<StudioChip*> m_chips;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_rowsBox = nullptr;
};

} // namespace halvio
