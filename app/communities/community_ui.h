#pragma once

#include "platform/ui/page_result.h"

#include <QColor>
#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace halvio {

// The small pieces the community screens share: a screen title, a rounded section, a centred
// empty state, a pill button and coloured snack bars.
class CommunityUi {
public:
    static QLabel* heading(const QString& text, QWidget* parent, qreal scale = 1.15);
    static QLabel* muted(const QString& text, QWidget* parent);
    // A rounded surface with an optional bold title; `body` receives its column.
    static QFrame* section(QWidget* parent, QVBoxLayout** body, const QString& title = {});
    static QWidget* emptyState(const QString& icon, const QString& text, QWidget* parent = nullptr,
                               const QString& objectName = {});
    static QPushButton* pill(const QString& text, const QString& icon, const QString& objectName,
                             QWidget* parent);
    // A rounded label's sheet in the given colours (the theme's css form).
    static QString chipSheet(const QColor& fill, const QColor& text, int radius,
                             const QString& padding = QStringLiteral("2px 8px"), bool bold = false);
    static QString textSheet(const QColor& text, bool bold = false);
    static void green(QWidget* context, const QString& text, int ms = 3000);
    static void red(QWidget* context, const QString& text, int ms = 4000);
    static void orange(QWidget* context, const QString& text, int ms = 3000);

    // A list of choices in a bottom sheet (or a dialog), each button named after its key;
    // the result is the chosen key, empty when closed otherwise.
    struct Choice {
        QString key;
        QString label;
        QString icon;
        QColor colour = {};
    };
    struct ChoiceList {
        QString objectName;
        QString title;
        QString line;
        QList<Choice> choices;
        QString cancel; // a last button that closes with no key
        bool dialog = false;
    };
    static PageResult choose(QWidget* context, const ChoiceList& list);
};

} // namespace halvio
