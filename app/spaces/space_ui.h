#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace halvio {

// The small building blocks the space screens share: a bold title bar with the way back, a
// rounded card, an empty state, round pictures and message colours.
class SpaceUi {
public:
    // A title bar: the back button (pops the page) and the bold title.
    static QWidget* titleBar(QWidget* page, const QString& title, QLabel** titleLabel = nullptr);
    static QFrame* card(QWidget* parent, QVBoxLayout** body, const QString& title = {});
    // The scrolled body under a page's title bar, added to `root`: its column (margins 16, 8,
    // 16, 16; `spacing` when not negative) and, through `body`, the widget that holds it.
    static QVBoxLayout* scrolledColumn(QWidget* page, QVBoxLayout* root, QWidget** body,
                                       int spacing = 12);
    static QWidget* emptyState(const QString& icon, const QString& title, const QString& message,
                               QWidget* parent = nullptr);
    // A round picture of `size` pixels from `url`, else the icon on a pale ground.
    static QWidget* roundPicture(const QString& url, int size, const QString& fallbackIcon,
                                 QWidget* parent = nullptr);
    static QPushButton* button(const QString& text, const QString& icon, const QString& objectName,
                               bool filled, QWidget* parent = nullptr);
    static QLabel* label(const QString& text, QWidget* parent = nullptr, bool bold = false,
                         bool secondary = false);
    static void success(QWidget* context, const QString& text);
    static void failure(QWidget* context, const QString& text);
    static void neutral(QWidget* context, const QString& text, const QColor& colour);
    // A bottom sheet of choices (key, label, icon); the chosen key, empty when closed.
    struct Choice {
        QString key;
        QString label;
        QString icon;
    };
    static QCoro::Task<QString> choose(QWidget* context, QString objectName, QList<Choice> choices);
    // The privacy's label on every screen: public, private, followers only.
    static QString privacyLabel(int privacy);
};

} // namespace halvio
