#pragma once

#include "app/media/media_bar_builder.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QToolButton;
class QWidget;

namespace halvio {

// The pieces the full-screen media pages share: round translucent icon buttons, the "more"
// menu, and the dark panels that carry the post card's rows on a black page.
class MediaPageChrome {
public:
    struct MenuItem {
        QString value;
        QString icon;
        QString text;
    };

    // A white icon on black at 45 % with corner radius 20 and an inset of 6.
    static QToolButton* roundButton(const QString& icon, int size, const QString& objectName,
                                    QWidget* parent);
    // A white "more" button whose nearly black menu lists `items`; choosing one calls `chosen`
    // with its value.
    static QToolButton* moreMenu(const QList<MenuItem>& items, const QString& objectName,
                                 std::function<void(const QString&)> chosen, QWidget* parent);
    // The save and send items of the image pages.
    static QList<MenuItem> imageMenuItems(bool withSend);
    // The builder's widget in a black-85 % rounded panel with a thin white border and white
    // text; null when there is no builder.
    static QWidget* darkPanel(const MediaBarBuilder& builder, int inset, QWidget* parent);
    // Black background and white text for a page.
    static void makeBlack(QWidget* page);
    // The picture-position chip ("2 / 5"): 14 px text on black at `alpha`, fully rounded ends,
    // read left to right in an Arabic interface too. Its text colour is the page's to set.
    static QLabel* positionChip(int alpha, QFont::Weight weight, int inset,
                                const QString& objectName, QWidget* parent);
};

} // namespace halvio
