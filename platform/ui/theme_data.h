#pragma once

#include "platform/ui/notifier.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace halvio {

// The application's look as data: colours, brightness, text styles, font family and text scale,
// corner radii. `apply` turns it into the application palette, font and style sheet (call it
// again to switch live); custom-painted widgets read the theme in effect with `ThemeData::of`.
struct ThemeData {
    enum class Brightness { Light, Dark };
    // Which corner style the radii below were built for; the application decides the values.
    enum class CornerStyle { Default, Rounded, Minimal };

    struct Colors {
        QColor primary{QRgb(0x1565C0)};
        QColor onPrimary{QRgb(0xFFFFFF)};
        QColor secondary{QRgb(0x1976D2)};
        QColor onSecondary{QRgb(0xFFFFFF)};
        QColor error{QRgb(0xD32F2F)};
        QColor onError{QRgb(0xFFFFFF)};
        QColor background{QRgb(0xFAFAFA)}; // page background
        QColor onBackground{QRgb(0x1C1E21)};
        QColor surface{QRgb(0xFFFFFF)}; // raised areas: app bar, dialogs, menus, bottom bar
        QColor onSurface{QRgb(0x1C1E21)};
        QColor surfaceContainerHighest{QRgb(0xF5F5F5)};
        QColor onSurfaceVariant{QRgb(0x65676B)};
        QColor card{QRgb(0xFFFFFF)};
        QColor textPrimary{QRgb(0x1C1E21)};
        QColor textSecondary{QRgb(0x65676B)};
        QColor icon{QRgb(0x1C1E21)};
        QColor border{QRgb(0xDADDE1)};
        QColor outline{QRgb(0xDADDE1)};
        QColor outlineVariant{QRgb(0xE4E6EA)};
        QColor divider{QRgb(0xE4E6EA)};
        QColor inputFill{QRgb(0xFAFAFA)};
        QColor hint{QRgb(0x65676B)};
        QColor selectedTile{QRgb(0xFFFFFF)};
        QColor snackBarBackground{QRgb(0x323232)};
        QColor snackBarText{QRgb(0xFFFFFF)};
        QColor shadow{QRgb(0x000000)};
        QColor success{QRgb(0x4CAF50)};
        QColor warning{QRgb(0xFF9800)};
        QColor info{QRgb(0x2196F3)};
        // The primary colour where it is small text or an outline on the page or a surface
        // (text and outlined buttons, links): a lighter variant in dark themes keeps 4.5:1.
        QColor primaryText{QRgb(0x1565C0)};
        // Field messages and other error text.
        QColor errorText{QRgb(0xD32F2F)};
        // The edge of dialogs and sheets (transparent: none), for surfaces close to the page.
        QColor modalBorder{Qt::transparent};
        // The handle of the thin overlay scroll bars.
        QColor scrollHandle{QColor::fromRgba(0x66000000)};
        QHash<QString, QColor> extras; // named colours the application adds

        QColor extra(const QString& name, const QColor& fallback = {}) const {
            return extras.value(name, fallback);
        }
        bool operator==(const Colors&) const = default;
    };

    struct TextStyle {
        qreal size = 14; // logical pixels before the text scale
        int weight = QFont::Normal;
        QColor color; // invalid: the theme's primary text colour
        bool operator==(const TextStyle&) const = default;
    };

    struct TextTheme {
        TextStyle displayLarge{57, QFont::Normal, {}};
        TextStyle displayMedium{45, QFont::Normal, {}};
        TextStyle displaySmall{36, QFont::Normal, {}};
        TextStyle headlineLarge{32, QFont::Normal, {}};
        TextStyle headlineMedium{28, QFont::Normal, {}};
        TextStyle headlineSmall{24, QFont::Normal, {}};
        TextStyle titleLarge{22, QFont::Normal, {}};
        TextStyle titleMedium{16, QFont::Medium, {}};
        TextStyle titleSmall{14, QFont::Medium, {}};
        TextStyle bodyLarge{16, QFont::Normal, {}};
        TextStyle bodyMedium{14, QFont::Normal, {}};
        TextStyle bodySmall{12, QFont::Normal, {}};
        TextStyle labelLarge{14, QFont::Medium, {}};
        TextStyle labelMedium{12, QFont::Medium, {}};
        TextStyle labelSmall{11, QFont::Medium, {}};
        bool operator==(const TextTheme&) const = default;
    };

    // Corner radii in logical pixels, one per kind of element.
    struct Radii {
        qreal card = 12;
        qreal button = 12;
        qreal textButton = 8;
        qreal input = 12;
        qreal menu = 12;
        qreal snackBar = 12;
        qreal listTile = 8;
        qreal dialog = 16;
        QHash<QString, qreal> extras;

        qreal extra(const QString& name, qreal fallback = 0) const {
            return extras.value(name, fallback);
        }
        bool operator==(const Radii&) const = default;
    };

    Brightness brightness = Brightness::Light;
    Colors colors;
    TextTheme text;
    Radii radii;
    CornerStyle cornerStyle = CornerStyle::Default;
    QString fontFamily = QStringLiteral("Arial");
    qreal textScale = 1.0; // replaces (does not multiply) any system text scale
    // Rules the application adds; appended to the generated sheet so one apply polishes once.
    QString extraStyleSheet;

    bool isDark() const { return brightness == Brightness::Dark; }

    // Element roles of the style sheet, set on a widget as its "halvioRole" property.
    struct Role {
        static constexpr const char* filledButton = "filledButton"; // also any plain QPushButton
        static constexpr const char* outlinedButton = "outlinedButton";
        static constexpr const char* textButton = "textButton";
        static constexpr const char* iconButton = "iconButton"; // no fill, no frame, icon only
        static constexpr const char* errorText = "errorText";
        static constexpr const char* successText = "successText";
        static constexpr const char* primaryText = "primaryText";
        static constexpr const char* secondaryText = "secondaryText";
        static constexpr const char* divider = "divider";
    };
    // Gives `widget` a role (an empty one clears it) and polishes it again at once.
    static void setRole(QWidget* widget, const char* role);

    // The font of a text style: the theme's family, size times the text scale, its weight.
    QFont font(const TextStyle& style) const;
    // The style's colour, or the primary text colour when it has none.
    QColor color(const TextStyle& style) const;

    QPalette palette() const;
    QString styleSheet() const;

    // Sets palette, font and style sheet of the application and makes this the theme in effect.
    // Calling it again with another theme re-styles every open widget.
    void apply(QApplication& app) const;
    // The same with the application font given (one font change and one style sheet pass).
    void apply(QApplication& app, const QFont& appFont) const;

    // The theme in effect for `widget` (the application's last applied theme).
    static const ThemeData& of(const QWidget* widget = nullptr);
    // Changes each time another theme is applied; listen to re-read cached values.
    static Notifier<ThemeData>& current();

    bool operator==(const ThemeData&) const = default;
};

} // namespace halvio
