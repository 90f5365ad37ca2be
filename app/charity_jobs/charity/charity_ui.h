#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace halvio {

// The pieces the charity screens build alike: a page title, a tab bar of icon and label, a
// scrolling column and a button filled with a type's colour.
class CharityUi {
public:
    static QLabel* pageTitle(const QString& text, const QString& objectName, QWidget* parent);
    // Tabs of (icon, label), spread over the width.
    static QTabBar* tabBar(const QList<QPair<QString, QString>>& tabs, const QString& objectName,
                           QWidget* parent);
    // A frameless scroll area whose content is a column (returned in `column`).
    static QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int margin = 16,
                                        int spacing = 16);
    // White text on `tone`, faded while disabled.
    static void fill(QPushButton* button, const QColor& tone, int radius = 10);
};

} // namespace halvio
