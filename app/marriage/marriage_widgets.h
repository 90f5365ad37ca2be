#pragma once

#include "app/marriage/marriage_profile.h"

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace halvio {

// The small pieces every marriage screen is built from, so the screens share one look: the
// accent colours, a page's top bar with its back control, headings, chips, boxes, buttons and
// the empty state.
class MarriageWidgets {
public:
    static QColor pink();
    static QColor blue();
    static QColor green();
    static QColor red();
    static QColor orange();
    static QColor purple();
    // Blue for a man's profile, pink otherwise.
    static QColor accentOf(Gender gender);

    // A bar with the back control (it pops the page) and the title; actions go into its layout.
    static QWidget* topBar(QWidget* page, const QString& title, const QString& objectName);
    static QLabel* text(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false);
    // Text a user wrote (a name, a description): it never widens its screen, so a run without
    // spaces is cut at the screen's edge instead of making the page wider than the window.
    static QLabel* userText(const QString& text, QWidget* parent, int pixelSize = 0,
                            bool bold = false);
    // A rounded label in `colour` on the colour at one tenth, bordered at three tenths.
    static QWidget* chip(const QColor& colour, const QString& icon, const QString& text,
                         QWidget* parent);
    // A rounded box with an icon and text in `colour`, on a pale shade of it.
    static QWidget* box(const QColor& colour, const QString& icon, const QString& text,
                        QWidget* parent);
    static QPushButton* filledButton(const QString& text, const QString& icon, const QColor& colour,
                                     QWidget* parent);
    static QPushButton* outlinedButton(const QString& text, const QString& icon,
                                       const QColor& colour, QWidget* parent);
    // An icon above a title and a line; `objectName` names the whole state.
    static QWidget* emptyState(const QString& icon, const QString& title, const QString& line,
                               const QString& objectName, QWidget* parent);
    // The snack bars of the area: green success, red failure, orange notice.
    static void success(QWidget* context, const QString& text);
    static void failure(QWidget* context, const QString& text);
    static void notice(QWidget* context, const QString& text);
    // Empties a layout: its widgets leave the tree at once (a lookup finds only the new
    // content) and are deleted later (one may be the sender of the click that asked for it).
    static void clearLayout(QLayout* layout);
    // The person figure on a grey disc, or the photo in a circle.
    static QWidget* avatar(const std::optional<QString>& photo, Gender gender, int diameter,
                           QWidget* parent);
};

} // namespace halvio
