#pragma once

#include "platform/ui/theme_data.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>

class QApplication;
class QWidget;

namespace halvio {

struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
};

// The application's light and dark themes for the three corner styles, and the colour getters
// screens use. Component colours that ThemeData has no field for are in `colors.extras` under
// the names below (appBarBackground, buttonShadow, switchThumbOn, chatBubbleMy, ...).
class AppTheme {
public:
    static ThemeData getLightTheme(const QString& uiStyle);
    static ThemeData getDarkTheme(const QString& uiStyle);
    // "rounded", "minimal"; any other text the default style.
    static ThemeData::CornerStyle cornerStyle(const QString& uiStyle);

    // The text factor of the text-size setting: small 0.85, large 1.15, custom clamped to
    // 0.6..1.6, anything else 1.0. It replaces any system text scale.
    static double textScaleFactor(const QString& fontScale, double customScale);

    // Elevations of the themes' raised elements.
    static int cardElevation(const ThemeData& theme) { return theme.isDark() ? 4 : 2; }
    static int buttonElevation(const ThemeData& theme) { return theme.isDark() ? 3 : 2; }
    static int bottomBarElevation(const ThemeData&) { return 8; }

    // Applies the theme to the whole application (every open widget follows at once).
    static void apply(QApplication& app, const ThemeData& theme);
    // The application's font under the theme, the one apply() sets.
    static QFont applicationFont(const ThemeData& theme);
    // The same font sized in points (pixel size over the screen's logical dpi), so that code
    // scaling pointSizeF() works on it. A font already in points comes back unchanged.
    static QFont inPoints(const QFont& font);
    // Rules for elements ThemeData's own style sheet leaves to the application.
    static QString extraStyleSheet(const ThemeData& theme);

    static bool isDark(const QWidget* context);

    // The application's own pieces. Each takes its sizes and colours from the theme of the
    // widget it is asked for, so screens name a piece instead of writing style sheet text.
    enum class Piece {
        MenuHeading,       // a heading above a card of the main menu
        MenuTitle,         // the main menu's bar title
        MenuProfileName,   // the name on the main menu's profile card
        MenuVersionLine,   // the version line at the menu's end
        MenuCard,          // a card of the main menu (matched by its menuCard property)
        MenuEntryTitle,    // the title of a menu entry
        MenuEntryDanger,   // the title of the sign-out entry
        MenuEntrySubtitle, // the line under a menu entry's title
        MenuTileBadge,     // the count on a menu tile
        MenuTileSubtitle,  // the line under a menu tile's label
        HomeWordmark,      // the product name in the home bar
        HomeCountBadge,    // the count on a home bar slot
        SwitcherBody,      // the saved-accounts sheet: dark text on its white body
        SwitcherDivider,   // a line between its rows
        SwitcherHandle,    // the drag handle at its top
        SwitcherCircle,    // a 48 px round icon background
        SwitcherBadge,     // the white ring of the current-account mark
        AuthFilledButton,  // the filled button of the password screens
        AuthCodeBox,       // a box of the e-mail code
        ComingSoonCard,    // the coming-soon card: the same light look in both themes
    };
    static QString styleSheet(Piece piece, const QWidget* context);
    // Sets the piece's sheet on `widget` and sets it again after every theme change, so the
    // widget restyles in place.
    static void bind(QWidget* widget, Piece piece);
    // Runs `apply` now and after every theme change while `context` lives: for colours a
    // widget paints or hands to pixmaps itself.
    static void onThemeChange(QObject* context, const std::function<void()>& apply);

    // Colours as style sheet text: a colour (with its alpha, #aarrggbb), or one of the theme's
    // named extras (mutedText, placeholderFill, badgeRed, ...). Screens fill their sheets with
    // these, and set them again in onThemeChange, so the sheet follows a theme switch.
    static QString css(const QColor& color);
    static QString css(const QWidget* context, const QString& extra);

    static QColor getTextPrimaryColor(const QWidget* context);
    static QColor getTextSecondaryColor(const QWidget* context);
    static QColor getBackgroundColor(const QWidget* context);
    static QColor getSurfaceColor(const QWidget* context);
    static QColor getBorderColor(const QWidget* context);
    static QColor getIconColor(const QWidget* context, const QColor& lightColor = QColor());
    static QColor getErrorColor(const QWidget* context);
    static QColor getSuccessColor(const QWidget* context);
    static QColor getWarningColor(const QWidget* context);
    static QColor getInfoColor(const QWidget* context);
    static QColor getChatBubbleMyColor(const QWidget* context);
    static QColor getChatBubbleOtherColor(const QWidget* context);
    static QList<BoxShadow> getCardShadow(const QWidget* context);
};

} // namespace halvio
