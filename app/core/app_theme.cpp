/*
 * Builds the light and dark themes and turns them into the fonts, colours and style sheet text
 * that widgets draw with. The light theme is the base: the dark one starts as its copy and
 * replaces what differs, so a colour not replaced there shows its light value. apply() adds the
 * rules of extraStyleSheet() to a theme and puts it on the application, while bind() and
 * onThemeChange() keep single widgets and callbacks in step with the current theme. The colour
 * getters at the end repeat palette values as literals, so a palette change has to be made there
 * too.
 */
#include "app/core/app_theme.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// fromRgb() ignores the alpha byte, so six-digit literals such as 0xB71C1C come out fully opaque.
// Translucent colours are made with withOpacity() or the four-number QColor constructor.
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

// Works on its own copy, so shared constants such as kBlack stay opaque. The opacity runs from 0
// to 1.
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(opacity);
    return c;
}

// Opaque colours become #rrggbb; the rest need rgba(), because a six-digit name would lose the
// transparency. Black at 0.35 gives an alpha close to 0.35 rather than exactly that, as QColor
// stores alpha as an integer.
QString cssColor(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

const QColor kBrandRed = rgb(0xB71C1C);
// The brand red as small text on the dark page and surfaces (about 6:1 on black, 5.6:1 on
// #0B0B0B); the brand red itself reaches only 3.2:1 there.
const QColor kBrandRedOnDark = rgb(0xEF5350);
const QColor kSecondaryRed = rgb(0xD32F2F);
// The error colour of both themes and, in the dark one, the error text too; light error text is
// 0xF44336.
const QColor kSchemeError = rgb(0xE74C3C);
const QColor kWhite = rgb(0xFFFFFF);
const QColor kBlack = rgb(0x000000);
// The largest corner radius a control of the shortest height used here (36 px) can draw.
constexpr qreal kMaxControlRadius = 18;

// Writes whole pixels only: 12.5 becomes 13px.
QString px(qreal v) {
    return QString::number(qRound(v)) + u"px"_s;
}

// The wide home layout's sidebar and account panel. They hold scroll areas and tens of widgets:
// a sheet of their own would make Qt re-style their whole subtree once per level on every theme
// change, so their rules live in the application's sheet, scoped by their object names.
QString desktopSidebarRules(const ThemeData& theme) {
    const bool dark = theme.isDark();
    const QString text = theme.colors.textPrimary.name();
    const QString heading = dark ? text : u"#424242"_s;
    const QString checked = dark ? u"rgba(183,28,28,0.35)"_s : u"#fdecea"_s;
    // The light theme's selectedTile is white like its surface, so hover needs a grey of its own
    // there; the dark theme's 0x3A3B3C already stands out from 0x0B0B0B.
    const QString hover = dark ? theme.colors.selectedTile.name() : u"#f5f5f5"_s;
    // The checked and hover rules are equally specific, so the later one wins: a checked button
    // under the pointer shows the hover fill. The values go in through a single arg() call, so
    // they are matched to the markers by position.
    return u"#home_sidebar, #home_sidebar_content { background: %1; }\n"
           u"#home_sidebar QScrollArea, #home_sidebar_viewport { background: transparent; }\n"
           u"#home_sidebar QPushButton { border: none; border-radius: 10px;"
           u" background: transparent; }\n"
           u"#home_sidebar_heading { font-size: 18px; font-weight: bold; color: %2;"
           u" padding: 0 12px; background: transparent; }\n"
           u"#home_sidebar_label { font-size: 15px; font-weight: 600; color: %3;"
           u" background: transparent; }\n"
           u"#home_sidebar_icon { background: transparent; }\n"
           u"#home_sidebar QPushButton:checked { background: %4; }\n"
           u"#home_sidebar QPushButton:hover { background: %5; }\n"_s.arg(
               theme.colors.surface.name(), heading, text, checked, hover);
}

QString accountPanelRules(const ThemeData& theme) {
    const bool dark = theme.isDark();
    const ThemeData::Colors& c = theme.colors;
    const QString text = c.textPrimary.name();
    const QString secondary = c.textSecondary.name();
    const QString border = dark ? c.border.name() : u"#e0e0e0"_s;
    // The tiles' edge differs from the panel's edge only in the light theme.
    const QString tileBorder = dark ? border : u"#e6e6e6"_s;
    const QString boxFill = dark ? c.surfaceContainerHighest.name() : u"#f5f5f5"_s;
    const QString hover = dark ? c.selectedTile.name() : u"#fafafa"_s;
    const QString headerFrom = dark ? c.surfaceContainerHighest.name() : u"#f5f5f5"_s;
    // darker(130) divides the brightness by 1.3: 0x3A3B3C, whose brightest channel is 60, ends
    // near 46, so the header darkens towards its bottom right corner.
    const QString headerTo = dark ? c.surfaceContainerHighest.darker(130).name() : u"#eeeeee"_s;
    // With all eleven values in one arg() call, %10 and %11 are read as two-digit markers; a new
    // value must keep the positions of the others. Labels and buttons are matched by their
    // panelRole property, and a role changed after the widget was styled needs a re-polish to take
    // effect.
    return u"#account_panel { background: %1; border: 1px solid %2; border-radius: 14px; }\n"
           u"#account_panel_scroll, #account_panel_viewport, #account_panel_content {"
           u" background: transparent; }\n"
           u"#account_panel_header { border-radius: 12px; background: qlineargradient("
           u"x1:0, y1:0, x2:1, y2:1, stop:0 %3, stop:1 %4); }\n"
           u"#account_panel_title { font-size: 18px; font-weight: 800; color: %5;"
           u" background: transparent; }\n"
           u"#account_panel_subtitle { font-size: 12.5px; color: %6; background: transparent; }\n"
           u"#account_panel QLabel[panelRole=\"group\"] { color: %6; font-size: 12px;"
           u" font-weight: bold; padding: 10px 6px 4px 6px; background: transparent; }\n"
           u"#account_panel QPushButton[panelRole=\"entry\"] { background: %7;"
           u" border: 1px solid %8; border-radius: 12px; text-align: left; }\n"
           u"#account_panel QPushButton[panelRole=\"entry\"]:hover { background: %9; }\n"
           u"#account_panel QLabel[panelRole=\"iconBox\"] { background: %10; border: 1px solid %2;"
           u" border-radius: 10px; }\n"
           u"#account_panel QLabel[panelRole=\"entryTitle\"] { font-size: 14.5px;"
           u" font-weight: bold; color: %5; background: transparent; }\n"
           u"#account_panel QLabel[panelRole=\"dangerTitle\"] { font-size: 14.5px;"
           u" font-weight: bold; color: %11; background: transparent; }\n"
           u"#account_panel QLabel[panelRole=\"entrySubtitle\"] { font-size: 12px; color: %6;"
           u" background: transparent; }\n"
           u"#account_panel QLabel[panelRole=\"chevron\"] { background: transparent; }\n"_s.arg(
               c.card.name(), border, headerFrom, headerTo, text, secondary, c.surface.name(),
               tileBorder, hover, boxFill, (dark ? kBrandRedOnDark : kBrandRed).name());
}

// Every post card's comment bar: a pill with a hint and five buttons. As sheets of their own
// (seven a card, nested) each theme change re-styled them apart from the rest.
QString quickCommentBarRules(const ThemeData& theme) {
    const ThemeData::Colors& c = theme.colors;
    // The colours come from the theme's extras through css(), which keeps any transparency. The
    // rules go by object name and sit in the application's sheet, so this one set colours the bars
    // of all cards.
    return u"#quickCommentField { border-radius: 18px; background: %1; }\n"
           u"#quickCommentField QToolButton { border: none; padding: 2px; }\n"
           u"#quickCommentHint { color: %2; }\n"
           u"#quickCommentNoticeText { color: %3; }\n"_s.arg(
               AppTheme::css(c.extra(u"fieldPill"_s)), AppTheme::css(c.extra(u"hintText"_s)),
               AppTheme::css(c.extra(u"mutedText"_s)));
}

} // namespace

// The match is exact and case-sensitive; an unknown or empty name gets the default style.
ThemeData::CornerStyle AppTheme::cornerStyle(const QString& uiStyle) {
    if (uiStyle == u"rounded"_s)
        return ThemeData::CornerStyle::Rounded;
    if (uiStyle == u"minimal"_s)
        return ThemeData::CornerStyle::Minimal;
    return ThemeData::CornerStyle::Default;
}

// The default is 12 for r, 8 for text buttons and list tiles and 16 for dialogs. Rounded raises
// these to 24, 20, 12 and 24; minimal only lowers r to 4, so its dialogs keep 16. The values stay
// uncapped here: extraStyleSheet() limits those of buttons and input fields.
static ThemeData::Radii radiiFor(ThemeData::CornerStyle style) {
    // r: cards, filled buttons, snack bars, input fields, pop-up menus.
    qreal r = 12, textButton = 8, listTile = 8, dialog = 16;
    if (style == ThemeData::CornerStyle::Rounded) {
        r = 24;
        textButton = 20;
        listTile = 12;
        dialog = 24;
    } else if (style == ThemeData::CornerStyle::Minimal) {
        r = 4;
    }
    ThemeData::Radii radii;
    radii.card = r;
    radii.button = r;
    radii.snackBar = r;
    radii.input = r;
    radii.menu = r;
    radii.textButton = textButton;
    radii.listTile = listTile;
    radii.dialog = dialog;
    return radii;
}

// Call it after the colours are set, as it copies them into the styles instead of looking them up
// later. The listed styles first get the primary text colour, then three small ones are
// overwritten with the secondary one, so these steps cannot be swapped.
static void setTextStyles(ThemeData& t) {
    ThemeData::TextTheme& x = t.text;
    for (ThemeData::TextStyle* s :
         {&x.displayLarge, &x.displayMedium, &x.displaySmall, &x.headlineLarge, &x.headlineMedium,
          &x.headlineSmall, &x.titleLarge, &x.titleMedium, &x.titleSmall, &x.bodyLarge,
          &x.bodyMedium, &x.bodySmall, &x.labelLarge, &x.labelMedium, &x.labelSmall})
        s->color = t.colors.textPrimary;
    x.bodySmall.color = t.colors.textSecondary;
    x.labelMedium.color = t.colors.textSecondary;
    x.labelSmall.color = t.colors.textSecondary;
    x.titleLarge.weight = 700;
    x.titleMedium.weight = 600;
    x.titleSmall.weight = 500;
}

ThemeData AppTheme::getLightTheme(const QString& uiStyle) {
    ThemeData t;
    t.brightness = ThemeData::Brightness::Light;
    t.cornerStyle = cornerStyle(uiStyle);
    t.radii = radiiFor(t.cornerStyle);
    t.fontFamily = u"Arial"_s;
    const QColor text = rgb(0x1C1E21);
    const QColor secondaryText = rgb(0x65676B);
    const QColor border = rgb(0xDADDE1);
    const QColor dividerColor = rgb(0xE4E6EA);

    ThemeData::Colors& c = t.colors;
    c.primary = kBrandRed;
    c.onPrimary = kWhite;
    c.secondary = kSecondaryRed;
    c.onSecondary = kWhite;
    c.error = kSchemeError;
    c.onError = kWhite;
    // The page is a shade darker than the white cards and surfaces on it, while the
    // schemeBackground extra is plain white.
    c.background = rgb(0xFAFAFA);
    c.onBackground = text;
    c.surface = kWhite;
    c.onSurface = text;
    c.surfaceContainerHighest = rgb(0xF5F5F5);
    c.onSurfaceVariant = secondaryText;
    c.card = kWhite;
    c.textPrimary = text;
    c.textSecondary = secondaryText;
    c.icon = text;
    c.border = border;
    c.outline = border;
    c.outlineVariant = dividerColor;
    c.divider = dividerColor;
    c.inputFill = rgb(0xFAFAFA);
    c.hint = secondaryText;
    c.selectedTile = kWhite;
    c.snackBarBackground = rgb(0x0B0B0B);
    c.snackBarText = kWhite;
    c.shadow = kBlack;
    c.success = rgb(0x4CAF50);
    c.warning = rgb(0xFF9800);
    c.info = rgb(0x2196F3);
    c.primaryText = kBrandRed;
    c.errorText = rgb(0xF44336);
    // Light modals get no visible edge; the dark theme gives them one, as its 0x0B0B0B surface is
    // hard to tell from the black page.
    c.modalBorder = Qt::transparent;
    c.scrollHandle = withOpacity(kBlack, 0.35);
    // Colours that are looked up by name through colors.extra(). The names are plain strings, so
    // the compiler does not catch a misspelt one. The dark theme overwrites entries one at a time:
    // scrim, onScrim and badgeRed are not in its list and so look alike in both themes.
    c.extras = {
        {u"schemeBackground"_s, kWhite},
        {u"onSchemeBackground"_s, kBlack},
        {u"appBarBackground"_s, kWhite},
        {u"appBarForeground"_s, text},
        {u"appBarShadow"_s, withOpacity(kBlack, 0.1)},
        {u"cardShadow"_s, withOpacity(kBlack, 0.1)},
        {u"buttonShadow"_s, withOpacity(kBrandRed, 0.3)},
        {u"textButton"_s, kBrandRed},
        {u"iconButton"_s, secondaryText},
        {u"bottomBarBackground"_s, kWhite},
        {u"bottomBarSelected"_s, kBrandRed},
        {u"bottomBarUnselected"_s, secondaryText},
        {u"inputBorder"_s, border},
        {u"inputFocusedBorder"_s, kBrandRed},
        {u"listTileForeground"_s, text},
        {u"switchThumbOn"_s, kBrandRed},
        {u"switchThumbOff"_s, secondaryText},
        {u"switchTrackOn"_s, withOpacity(kBrandRed, 0.5)},
        {u"switchTrackOff"_s, dividerColor},
        {u"checkboxFill"_s, kBrandRed},
        {u"checkboxCheck"_s, kWhite},
        {u"checkboxEdge"_s, border},
        {u"radioSelected"_s, kBrandRed},
        {u"radioUnselected"_s, secondaryText},
        {u"errorText"_s, rgb(0xF44336)},
        {u"chatBubbleMy"_s, kBrandRed},
        {u"chatBubbleOther"_s, rgb(0xF0F0F0)},
        // Inline pieces of the screens: quieter text, fills of placeholders and notes, and the
        // red of "new" badges.
        {u"mutedText"_s, rgb(0x757575)},
        // Quiet but firmer text: counts and names beside the muted ones.
        {u"strongMutedText"_s, rgb(0x424242)},
        {u"faintText"_s, rgb(0x9E9E9E)},
        {u"placeholderFill"_s, rgb(0xE0E0E0)},
        {u"subtleFill"_s, rgb(0xF5F5F5)},
        {u"softFill"_s, rgb(0xFAFAFA)},
        {u"softEdge"_s, rgb(0xEEEEEE)},
        {u"mutedFill"_s, rgb(0xF2F2F2)},
        {u"infoFill"_s, rgb(0xE3F2FD)},
        {u"infoAccent"_s, rgb(0x1976D2)},
        {u"infoText"_s, rgb(0x0D47A1)},
        {u"confirmAction"_s, rgb(0x388E3C)},
        {u"badgeRed"_s, rgb(0xE53935)},
        {u"onBadge"_s, kWhite},
        {u"hairline"_s, QColor(158, 158, 158, 60)},
        {u"faintOutline"_s, QColor(158, 158, 158, 90)},
        {u"linkText"_s, rgb(0x1E88E5)},
        {u"initialFill"_s, rgb(0xBBDEFB)},
        {u"initialRed"_s, rgb(0xE57373)},
        {u"dividerSoft"_s, QColor(158, 158, 158, 46)},
        {u"fieldPill"_s, rgb(0xF0F2F5)},
        // The secondary text grey: a lighter one read 3:1 on the field pill.
        {u"hintText"_s, secondaryText},
        {u"disabledFill"_s, rgb(0xBDBDBD)},
        {u"badgeRedSoft"_s, QColor(229, 57, 53, 40)},
        {u"onMedia"_s, kWhite},
        {u"onMediaMuted"_s, rgb(0xE0E0E0)},
        {u"mutedTextOnMedia"_s, rgb(0x757575)},
        {u"recordGreen"_s, rgb(0x4CAF50)},
        {u"cameraRed"_s, kBrandRed},
        // The audio card keeps its light gradient in the dark theme too, so its text stays dark.
        {u"onAudioCard"_s, rgb(0x424242)},
        {u"promptText"_s, rgb(0x616161)},
        {u"inkFill"_s, kBlack},
        {u"onInk"_s, kWhite},
        {u"initialText"_s, rgb(0x1565C0)},
        {u"handleFill"_s, rgb(0xBDBDBD)},
        {u"publishFill"_s, rgb(0x2E7D32)},
        {u"publishDisabled"_s, rgb(0x66BB6A)},
        {u"scrimButton"_s, QColor(0, 0, 0, 110)},
        {u"scrimHover"_s, QColor(0, 0, 0, 150)},
        {u"lockedCard"_s, kWhite},
        {u"lockedEdge"_s, QColor(0, 0, 0, 31)},
        {u"lockedCircle"_s, QColor(0, 0, 0, 13)},
        {u"successFill"_s, rgb(0xE8F5E9)},
        {u"coverFill"_s, rgb(0xE4E6EA)},
        // Over pictures and video, alike in both themes: the veil, its text and the backdrop.
        {u"scrim"_s, QColor(0, 0, 0, 138)},
        {u"scrimSoft"_s, QColor(0, 0, 0, 90)},
        {u"onScrim"_s, kWhite},
        {u"onScrimMuted"_s, QColor(255, 255, 255, 230)},
        {u"scrimEdge"_s, QColor(255, 255, 255, 160)},
        {u"mediaBackdrop"_s, kBlack},
        {u"veil"_s, QColor(0, 0, 0, 117)},
        {u"onVeilButton"_s, QColor(0, 0, 0, 222)},
    };
    // Comes last because the text styles take their colours from t.colors.
    setTextStyles(t);
    return t;
}

ThemeData AppTheme::getDarkTheme(const QString& uiStyle) {
    // The copy brings along the corner style, the radii, the font family and the primary,
    // secondary and error colours, so the primary pair stays brand red with white in both themes.
    ThemeData t = getLightTheme(uiStyle);
    t.brightness = ThemeData::Brightness::Dark;
    const QColor surface = rgb(0x0B0B0B);
    const QColor raised = rgb(0x3A3B3C);
    const QColor secondaryText = rgb(0xB0B3B8);

    ThemeData::Colors& c = t.colors;
    // Depth shows as lighter greys here: black page, 0x0B0B0B cards and surfaces, 0x3A3B3C borders
    // and raised areas. Black shadows hardly show on such a page.
    c.background = kBlack;
    c.onBackground = kWhite;
    c.surface = surface;
    c.onSurface = kWhite;
    c.surfaceContainerHighest = raised;
    c.onSurfaceVariant = secondaryText;
    c.card = surface;
    c.textPrimary = kWhite;
    c.textSecondary = secondaryText;
    c.icon = kWhite;
    c.border = raised;
    c.outline = raised;
    c.outlineVariant = raised;
    c.divider = raised;
    // Fields sit a step above the page, not as light blocks. Fields that a style sheet rule
    // colours draw their hint as half-alpha text, which keeps 4.5:1 only on a darker fill.
    c.inputFill = rgb(0x242526);
    c.hint = secondaryText;
    c.selectedTile = raised;
    c.snackBarBackground = raised;
    c.success = rgb(0x42B883);
    c.warning = rgb(0xF39C12);
    c.info = rgb(0x3498DB);
    c.primaryText = kBrandRedOnDark;
    c.errorText = kSchemeError;
    c.modalBorder = raised;
    c.scrollHandle = withOpacity(kWhite, 0.35);
    const QHash<QString, QColor> dark = {
        {u"schemeBackground"_s, rgb(0x121212)},
        {u"onSchemeBackground"_s, kWhite},
        {u"inverseSurface"_s, kWhite},
        {u"onInverseSurface"_s, kBlack},
        {u"appBarBackground"_s, surface},
        {u"appBarForeground"_s, kWhite},
        {u"appBarShadow"_s, withOpacity(kBlack, 0.3)},
        {u"cardShadow"_s, withOpacity(kBlack, 0.4)},
        {u"buttonShadow"_s, withOpacity(kBrandRed, 0.4)},
        {u"iconButton"_s, kWhite},
        {u"textButton"_s, kBrandRedOnDark},
        {u"bottomBarBackground"_s, surface},
        {u"bottomBarUnselected"_s, secondaryText},
        {u"inputBorder"_s, raised},
        {u"listTileForeground"_s, kWhite},
        {u"switchThumbOff"_s, secondaryText},
        {u"switchTrackOff"_s, raised},
        {u"checkboxEdge"_s, raised},
        {u"radioUnselected"_s, secondaryText},
        {u"errorText"_s, kSchemeError},
        {u"chatBubbleMy"_s, rgb(0x0084FF)},
        {u"chatBubbleOther"_s, raised},
        {u"mutedText"_s, secondaryText},
        {u"strongMutedText"_s, rgb(0xBDBDBD)},
        {u"faintText"_s, rgb(0x8A8D91)},
        {u"placeholderFill"_s, rgb(0x3A3A3A)},
        {u"subtleFill"_s, QColor(255, 255, 255, 20)},
        {u"softEdge"_s, QColor(255, 255, 255, 40)},
        {u"softFill"_s, QColor(255, 255, 255, 20)},
        {u"mutedFill"_s, rgb(0x2A2A2A)},
        {u"infoFill"_s, rgb(0x1E3A5F)},
        {u"infoAccent"_s, rgb(0x90CAF9)},
        {u"infoText"_s, rgb(0x90CAF9)},
        {u"fieldPill"_s, rgb(0x3A3B3C)},
        {u"hintText"_s, secondaryText},
        {u"disabledFill"_s, rgb(0x5A5B5C)},
        {u"promptText"_s, rgb(0xBDBDBD)},
        {u"inkFill"_s, kWhite},
        {u"onInk"_s, kBlack},
        {u"initialText"_s, rgb(0x90CAF9)},
        {u"handleFill"_s, rgb(0x616161)},
        {u"lockedCard"_s, rgb(0x0F0F10)},
        {u"lockedEdge"_s, QColor(255, 255, 255, 31)},
        {u"lockedCircle"_s, QColor(255, 255, 255, 20)},
        {u"successFill"_s, rgb(0x1B3A20)},
        {u"coverFill"_s, rgb(0x242526)},
        {u"confirmAction"_s, rgb(0x66BB6A)},
        {u"linkText"_s, rgb(0x64B5F6)},
        {u"initialFill"_s, rgb(0x1E3A5F)},
        {u"hairline"_s, QColor(158, 158, 158, 90)},
    };
    // insert() replaces the value of a key that exists and adds one that does not. Assigning the
    // whole hash would drop the light entries that serve both themes, such as mediaBackdrop.
    for (auto it = dark.begin(); it != dark.end(); ++it)
        c.extras.insert(it.key(), it.value());
    // Replaces the text colours copied from the light theme; without it headings would stay
    // 0x1C1E21 on black.
    setTextStyles(t);
    return t;
}

double AppTheme::textScaleFactor(const QString& fontScale, double customScale) {
    if (fontScale == u"small"_s)
        return 0.85;
    if (fontScale == u"large"_s)
        return 1.15;
    if (fontScale == u"custom"_s)
        return std::clamp(customScale, 0.6, 1.6);
    return 1.0;
}

// Order matters in this text: of two equally specific rules the later one wins, while a selector
// with a property or an object name beats a plain type selector wherever it stands. Check both
// before moving or adding a rule.
QString AppTheme::extraStyleSheet(const ThemeData& t) {
    const ThemeData::Colors& c = t.colors;
    // Looks up an extra by name and writes it as style sheet text. It holds the colours by
    // reference, so it must not outlive this function's theme.
    auto x = [&c](const char16_t* name) { return cssColor(c.extra(QString::fromUtf16(name))); };
    QString q;
    // A QWidget selector matches its subclasses too, so this reaches all widgets; the more
    // particular rules below then set their own text colours.
    q += u"QWidget { color: %1; }\n"_s.arg(cssColor(c.textPrimary));
    // The rule above is as specific as the filled buttons' own and comes later: their text and
    // the snack bar's go back to the colours drawn on primary and on the bar.
    q += u"QPushButton { color: %1; }\n"_s.arg(cssColor(c.onPrimary));
    // The object name makes this outrank the QPushButton rule above, so a button on the bar takes
    // the bar's text colour and not the one meant for filled buttons.
    q +=
        u"#snackBar QLabel, #snackBar QPushButton { color: %1; }\n"_s.arg(cssColor(c.snackBarText));
    q += u"QToolButton { color: %1; }\n"_s.arg(x(u"iconButton"));
    // The property selectors outrank the plain QPushButton rule, so text buttons show the red of
    // the textButton extra instead of white. halvioRole should be set before the widget is first
    // styled; after that a change needs a re-polish.
    q += u"QPushButton[flat=\"true\"], QPushButton[halvioRole=\"textButton\"] { color: %1; }\n"_s
             .arg(x(u"textButton"));
    q += u"QPushButton[halvioRole=\"outlinedButton\"] { color: %1; }\n"_s.arg(
        cssColor(c.primaryText));
    q += u"QPushButton[halvioRole=\"iconButton\"] { color: %1; }\n"_s.arg(cssColor(c.icon));

    q += u"*[halvioRole=\"appBar\"] { background-color: %1; color: %2;"
         u" border-bottom: 1px solid %3; }\n"_s.arg(x(u"appBarBackground"), x(u"appBarForeground"),
                                                    cssColor(c.divider));
    q +=
        u"*[halvioRole=\"bottomBar\"] { background-color: %1; }\n"_s.arg(x(u"bottomBarBackground"));
    // Once a sheet styles the indicator, Qt stops drawing the native one, so box, fill and tick
    // all have to be given here. The checked rule uses %2 for both fill and edge, which makes the
    // box solid.
    q += u"QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1;"
         u" border-radius: 3px; background: transparent; }\n"
         u"QCheckBox::indicator:checked { background: %2; border-color: %2;"
         u" image: url(:/assets/images/check_tick.svg); }\n"_s.arg(x(u"checkboxEdge"),
                                                                   x(u"checkboxFill"));
    // The combo's button: no native bevel, the theme's arrow, and a list in the theme's colours.
    q += u"QComboBox::drop-down { border: none; width: 28px; }\n"
         u"QComboBox::down-arrow { image: url(:/assets/images/combo_arrow.svg); width: 12px;"
         u" height: 12px; }\n"
         u"QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
         u" selection-background-color: %4; selection-color: %2; outline: none; }\n"_s.arg(
             cssColor(c.surface), cssColor(c.textPrimary), cssColor(c.divider),
             cssColor(c.surfaceContainerHighest));
    // 14px plus a 2px border on both sides is 18px across, so a 9px radius makes a full circle.
    // When checked, edge and fill share one colour, which gives a solid dot.
    q += u"QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %1;"
         u" border-radius: 9px; }\n"
         u"QRadioButton::indicator:checked { border-color: %2; background: %2; }\n"_s.arg(
             x(u"radioUnselected"), x(u"radioSelected"));
    q += u"QScrollArea { background: transparent; border: none; }\n"_s;
    // The selectors of these three blocks carry object names and so outrank the plain type rules,
    // including the radius limits below: sidebar buttons keep 10px and account panel entries 12px.
    q += desktopSidebarRules(t);
    q += accountPanelRules(t);
    q += quickCommentBarRules(t);
    // Qt draws a control square when two of its radii do not fit its height. Controls here are
    // at least 36 px tall, so larger radii (the rounded style) are drawn at what fits them.
    const ThemeData::Radii& r = t.radii;
    // In the rounded style buttons (24), text buttons (20) and inputs (24) all exceed 18, so all
    // three rules below are added with 18px. The default style (12, 8, 12) and the minimal one (4,
    // 8, 4) add none. Cards, menus and dialogs are not limited here.
    const QString fit = px(kMaxControlRadius);
    if (r.button > kMaxControlRadius)
        q += u"QPushButton { border-radius: %1; }\n"_s.arg(fit);
    if (r.textButton > kMaxControlRadius)
        q += u"QPushButton[flat=\"true\"], QPushButton[halvioRole=\"textButton\"] {"
             u" border-radius: %1; }\n"_s.arg(fit);
    if (r.input > kMaxControlRadius)
        q += u"QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
             u" border-radius: %1; }\n"_s.arg(fit);
    return q;
}

// Converts a pixel size to points at the primary screen's density: 14 px at 96 dpi is 14 * 72 / 96
// = 10.5 pt. A font sized in points reports pixelSize() as -1 and comes back unchanged. Without a
// screen, or with a density that is not positive, 96 dpi is assumed.
QFont AppTheme::inPoints(const QFont& font) {
    if (font.pixelSize() <= 0)
        return font;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont out = font;
    // setPointSizeF() also unsets the pixel size, so the result reports a real pointSizeF().
    out.setPointSizeF(font.pixelSize() * 72.0 / (dpi > 0 ? dpi : 96.0));
    return out;
}

void AppTheme::apply(QApplication& app, const ThemeData& theme) {
    // One style sheet pass over every open widget: it is what a restyle costs.
    ThemeData themed = theme;
    // The rules go into the copy, so the caller's theme stays as it was and applying it again does
    // not pile them up. They are appended to any extra sheet the theme already carries.
    themed.extraStyleSheet += extraStyleSheet(theme);
    themed.apply(app, applicationFont(theme));
}

QFont AppTheme::applicationFont(const ThemeData& theme) {
    // Pages size headings relative to pointSizeF(), which a pixel-sized font reports as -1.
    return inPoints(theme.font(theme.text.bodyMedium));
}

// Styles the widget now and again on each change of the current theme. The listener keeps only the
// widget pointer and the piece, so the sheet is worked out afresh every time. Any sheet the widget
// had before is replaced, and a null widget is ignored.
void AppTheme::bind(QWidget* widget, Piece piece) {
    if (!widget)
        return;
    widget->setStyleSheet(styleSheet(piece, widget));
    ThemeData::current().listen(widget, [widget, piece](const ThemeData&) {
        // Qt re-styles the widget and its children on every setStyleSheet, even with the same
        // text; most pieces read the same in both themes.
        const QString sheet = styleSheet(piece, widget);
        // HomeWordmark, for one, has fixed colours, so a switch from light to dark leaves its
        // widget alone.
        if (widget->styleSheet() != sheet)
            widget->setStyleSheet(sheet);
    });
}

// Runs the callback at once, so the caller needs no first call of its own, and then on each theme
// change. An empty function is turned away because calling it would throw. The listener takes a
// copy, as the parameter is only a reference and may be gone by the next change.
void AppTheme::onThemeChange(QObject* context, const std::function<void()>& apply) {
    if (!context || !apply)
        return;
    apply();
    ThemeData::current().listen(context, [apply](const ThemeData&) { apply(); });
}

bool AppTheme::isDark(const QWidget* context) {
    return ThemeData::of(context).isDark();
}

// Colours come from the theme of the context, which is why bind() passes the widget itself. Sheets
// of plain declarations reach the widget and its children; those with a selector touch only what
// matches it.
QString AppTheme::styleSheet(Piece piece, const QWidget* context) {
    const ThemeData& theme = ThemeData::of(context);
    const QString secondaryText = theme.colors.textSecondary.name();
    // The brand's red of counts and of the password screens' buttons.
    const QString badgeRed = u"#E53935"_s;
    // There is no default branch, so a compiler can warn when a new piece is left out here; a
    // value outside the enum falls through to the empty sheet at the end.
    switch (piece) {
    case Piece::MenuHeading:
        return u"font-size:16px;font-weight:bold;padding:14px 4px 6px 4px;"_s;
    case Piece::MenuTitle:
        return u"font-size:18px;font-weight:bold;"_s;
    case Piece::MenuProfileName:
        return u"font-weight:bold;font-size:15px;"_s;
    case Piece::MenuVersionLine:
        return u"font-size:11px;color:%1;padding-top:8px;"_s.arg(secondaryText);
    // int() cuts the radius to whole pixels. Only widgets whose menuCard property is true match,
    // so plain labels inside the card get no background from it.
    case Piece::MenuCard:
        return u"[menuCard=\"true\"]{background:%1;border-radius:%2px;}"_s.arg(
            theme.colors.card.name(), QString::number(int(theme.radii.card)));
    case Piece::MenuEntryTitle:
        return u"font-weight:600;"_s;
    case Piece::MenuEntryDanger:
        return u"font-weight:600;color:%1;"_s.arg(theme.colors.error.name());
    case Piece::MenuEntrySubtitle:
        return u"color:%1;font-size:12px;"_s.arg(secondaryText);
    case Piece::MenuTileBadge:
        return u"background:%1;color:white;font-weight:bold;font-size:10pt;"
               u"border-radius:9px;padding:0 4px;"_s.arg(badgeRed);
    case Piece::MenuTileSubtitle:
        return u"color:%1;font-size:11px;"_s.arg(secondaryText);
    case Piece::HomeWordmark:
        return u"color:#e53935;font-size:28px;font-weight:900;letter-spacing:3px;"_s;
    case Piece::HomeCountBadge:
        return u"background:#e53935;color:white;font-weight:bold;"
               u"font-size:10px;border-radius:9px;padding:2px 6px;"_s;
    // The colours are fixed: the overlay stays white in the dark theme too, so its title and
    // message have to stay dark with it.
    case Piece::ComingSoonCard:
        return u"#comingSoonOverlay{background:#FFFFFF;}"
               u"#comingSoonTitle{color:#212121;}#comingSoonMessage{color:#757575;}"
               u"#comingSoonBadge{color:#FFFFFF;}#comingSoonNote{color:#1565C0;}"_s;
    case Piece::SwitcherBody:
        return u"QLabel{color:%1;}"_s.arg(theme.colors.textPrimary.name());
    case Piece::SwitcherDivider:
        return u"background: %1;"_s.arg(theme.colors.divider.name());
    case Piece::SwitcherHandle:
        return u"background: %1; border-radius: 2px;"_s.arg(
            theme.isDark() ? theme.colors.textSecondary.name() : u"#BDBDBD"_s);
    // A 24px radius turns a 48px square into a full circle; a larger widget would show only
    // rounded corners.
    case Piece::SwitcherCircle:
        return u"background: %1; border-radius: 24px;"_s.arg(
            theme.isDark() ? theme.colors.surfaceContainerHighest.name() : u"#EEEEEE"_s);
    case Piece::SwitcherBadge:
        return u"background: %1; border-radius: 9px;"_s.arg(theme.colors.surface.name());
    case Piece::AuthFilledButton:
        // The filled role of the theme; kept for callers that still name the piece.
        return {};
    // Adds only the edge of the focused box. Its colour is primary, which is the same in both
    // themes.
    case Piece::AuthCodeBox:
        return u"QLineEdit:focus { border: 2px solid %1; }"_s.arg(theme.colors.primary.name());
    }
    return {};
}

// Opaque colours give #rrggbb. With transparency the alpha comes first, as Qt reads it:
// QColor(158, 158, 158, 60) becomes #3c9e9e9e. Web CSS expects the alpha last, so this form
// belongs in Qt style sheets only.
QString AppTheme::css(const QColor& color) {
    return color.alpha() == 255 ? color.name() : color.name(QColor::HexArgb);
}

// Resolves the extra in the context's theme at the time of the call. The text does not follow a
// later theme change, so build it again then, for example from onThemeChange().
QString AppTheme::css(const QWidget* context, const QString& extra) {
    return css(ThemeData::of(context).colors.extra(extra));
}

// The result is a snapshot, here and in the getters below: code that stores it has to ask again
// after a theme change.
QColor AppTheme::getTextPrimaryColor(const QWidget* c) {
    return isDark(c) ? kWhite : rgb(0x1C1E21);
}
QColor AppTheme::getTextSecondaryColor(const QWidget* c) {
    return isDark(c) ? rgb(0xB0B3B8) : rgb(0x65676B);
}
QColor AppTheme::getBackgroundColor(const QWidget* c) {
    return isDark(c) ? kBlack : rgb(0xFAFAFA);
}
QColor AppTheme::getSurfaceColor(const QWidget* c) {
    return isDark(c) ? rgb(0x0B0B0B) : kWhite;
}
QColor AppTheme::getBorderColor(const QWidget* c) {
    return isDark(c) ? rgb(0x3A3B3C) : rgb(0xDADDE1);
}
// lightColor counts only in the light theme; the dark one gives white whatever is passed. An
// invalid colour, such as a default-constructed QColor, falls back to the secondary grey 0x65676B,
// not to the light palette's icon colour 0x1C1E21.
QColor AppTheme::getIconColor(const QWidget* c, const QColor& lightColor) {
    if (isDark(c))
        return kWhite;
    return lightColor.isValid() ? lightColor : rgb(0x65676B);
}
// Follows the palette's errorText, not its error colour: in the light theme these differ, 0xF44336
// against 0xE74C3C.
QColor AppTheme::getErrorColor(const QWidget* c) {
    return isDark(c) ? rgb(0xE74C3C) : rgb(0xF44336);
}
QColor AppTheme::getSuccessColor(const QWidget* c) {
    return isDark(c) ? rgb(0x42B883) : rgb(0x4CAF50);
}
QColor AppTheme::getWarningColor(const QWidget* c) {
    return isDark(c) ? rgb(0xF39C12) : rgb(0xFF9800);
}
QColor AppTheme::getInfoColor(const QWidget* c) {
    return isDark(c) ? rgb(0x3498DB) : rgb(0x2196F3);
}
// Matches the chatBubbleMy extra: brand red in the light theme, blue 0x0084FF in the dark one.
QColor AppTheme::getChatBubbleMyColor(const QWidget* c) {
    return isDark(c) ? rgb(0x0084FF) : kBrandRed;
}
QColor AppTheme::getChatBubbleOtherColor(const QWidget* c) {
    return isDark(c) ? rgb(0x3A3B3C) : rgb(0xF0F0F0);
}
// Returns a single shadow with the opacities of the cardShadow extra, 0.4 in the dark theme and
// 0.1 in the light one; change both places together.
QList<BoxShadow> AppTheme::getCardShadow(const QWidget* c) {
    if (isDark(c))
        return {BoxShadow{withOpacity(kBlack, 0.4), QPointF(0, 2), 8}};
    return {BoxShadow{withOpacity(kBlack, 0.1), QPointF(0, 2), 6}};
}

} // namespace halvio
