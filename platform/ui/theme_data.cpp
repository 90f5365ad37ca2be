#include "platform/ui/theme_data.h"

#include "platform/ui/text_direction.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <cmath>
#include <memory>
#include <optional>

#include <fontconfig/fontconfig.h>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString css(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString px(qreal v) {
    return QString::number(std::lround(v)) % u"px"_s;
}

// CSS font weights are 100..900; QFont::Weight uses the same scale in Qt 6.
QString weight(int w) {
    return QString::number(w);
}

// Fusion with transient scroll bars: scroll areas lay their bars over the viewport, shown while
// scrolling or hovered, instead of reserving a column with arrow buttons.
class HalvioBaseStyle : public QProxyStyle {
public:
    HalvioBaseStyle()
        : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_IndicatorArrowUp:
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowLeft:
        case PE_IndicatorArrowRight: {
            // Fusion keeps an arrow's picture in the pixmap cache under the identity of the
            // palette it was drawn with, and every widget built anew has a palette of its own:
            // the arrows of closed pages would stay until the cache is full. An arrow is drawn
            // in the text colour alone, so it is drawn with one palette per colour.
            QStyleOption arrow(*option);
            arrow.palette = arrowPalette(option->palette.windowText().color());
            QProxyStyle::drawPrimitive(element, &arrow, painter, widget);
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    const QPalette& arrowPalette(const QColor& color) const {
        const QRgb key = color.rgba();
        auto it = m_arrowPalettes.constFind(key);
        if (it != m_arrowPalettes.constEnd())
            return *it;
        // A theme has a handful of text colours; colours set one by one could make more.
        if (m_arrowPalettes.size() >= 64)
            m_arrowPalettes.clear();
        QPalette palette;
        palette.setColor(QPalette::WindowText, color);
        return *m_arrowPalettes.insert(key, palette);
    }

    mutable QHash<QRgb, QPalette> m_arrowPalettes;
};

// fontconfig ranks faces by the file, format, variability, scalability, colour, foundry and
// character set a question asks for, then by the first of its strongly bound families a face
// carries, before anything else the question holds (languages, style, size). A question asking
// for none of the first is answered with a face of its first strong family that is installed:
// when those faces all have that one name, it is the match's, found by listing them rather
// than by scoring every face. None when the listing does not settle it.
std::optional<QString> firstStrongFamilyListed(const FcPattern* question) {
    FcValue value;
    for (const char* object :
         {FC_FILE, FC_FONTFORMAT, FC_SCALABLE, FC_COLOR, FC_FOUNDRY, FC_CHARSET})
        if (FcPatternGet(question, object, 0, &value) != FcResultNoMatch)
            return std::nullopt;
    // Whether the face may be variable (fontconfig asks for a face that is not, by default)
    // ranks before the family: only faces that answer it are listed.
    FcBool variable = FcFalse;
    const FcResult asksVariable = FcPatternGetBool(question, FC_VARIABLE, 0, &variable);
    if ((asksVariable != FcResultMatch && asksVariable != FcResultNoMatch) ||
        FcPatternGet(question, FC_VARIABLE, 1, &value) == FcResultMatch)
        return std::nullopt;
    const auto destroyPattern = [](FcPattern* p) { FcPatternDestroy(p); };
    const auto destroyObjects = [](FcObjectSet* o) { FcObjectSetDestroy(o); };
    const auto destroySet = [](FcFontSet* s) { FcFontSetDestroy(s); };
    const std::unique_ptr<FcObjectSet, decltype(destroyObjects)> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr), destroyObjects);
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0;
         FcPatternGetWithBinding(question, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (binding != FcValueBindingStrong || value.type != FcTypeString)
            return std::nullopt;
        const std::unique_ptr<FcPattern, decltype(destroyPattern)> carrying(FcPatternCreate(),
                                                                            destroyPattern);
        FcPatternAddString(carrying.get(), FC_FAMILY, value.u.s);
        if (asksVariable == FcResultMatch)
            FcPatternAddBool(carrying.get(), FC_VARIABLE, variable);
        const std::unique_ptr<FcFontSet, decltype(destroySet)> faces(
            FcFontList(nullptr, carrying.get(), objects.get()), destroySet);
        if (!faces || faces->nfont == 0)
            continue;
        QString first;
        for (int f = 0; f < faces->nfont; ++f) {
            // A face with more names gives the one in the question's language first.
            FcChar8* found = nullptr;
            FcChar8* other = nullptr;
            if (FcPatternGetString(faces->fonts[f], FC_FAMILY, 0, &found) != FcResultMatch ||
                FcPatternGetString(faces->fonts[f], FC_FAMILY, 1, &other) == FcResultMatch)
                return std::nullopt;
            const QString named = QString::fromUtf8(reinterpret_cast<const char*>(found));
            if (f > 0 && named != first)
                return std::nullopt;
            first = named;
        }
        return first;
    }
    return std::nullopt;
}

// The family of the face fontconfig draws `family` with: the family itself when installed, else
// the face its alias rules name (Arial is drawn with a metric-compatible face). Empty when
// fontconfig finds none.
QString faceFamilyOf(const QString& family) {
    const auto destroy = [](FcPattern* p) { FcPatternDestroy(p); };
    const std::unique_ptr<FcPattern, decltype(destroy)> pattern(FcPatternCreate(), destroy);
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    if (const std::optional<QString> named = firstStrongFamilyListed(pattern.get()))
        return *named;
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(destroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), destroy);
    FcChar8* found = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &found) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(found));
}

// The installed family text in `family` is drawn with. Qt finds an alias only through a sort of
// every installed face for each script it draws, so the face is named instead; a face Qt does
// not list is left to Qt's own search, asked at the size and weight about to be used (the face
// it loads then is one that text needs anyway).
QString installedFamily(const QString& family, const QFont& sized) {
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(family);
    if (it == resolved.constEnd()) {
        QString face = faceFamilyOf(family);
        // The face's own family, not an alias: looked up in Qt's list as it is (hasFamily would
        // run fontconfig's rules over it once more to resolve it as an alias).
        if (face.isEmpty() || !QFontDatabase::families().contains(face, Qt::CaseInsensitive)) {
            QFont probe = sized;
            probe.setFamilies({family});
            face = QFontInfo(probe).family();
        }
        it = resolved.insert(family, face);
    }
    return *it;
}

} // namespace

QFont ThemeData::font(const TextStyle& style) const {
    QFont f;
    // Emoji come from the colour face: the system's own fallback finds monochrome outlines of
    // most of them first. An installed text face stands before it: a family that is only an
    // alias here (Arial) is skipped in a list, and the emoji face would then give every digit
    // and space.
    f.setPixelSize(std::max(1, int(std::lround(style.size * textScale))));
    f.setWeight(QFont::Weight(style.weight));
    f.setFamilies({installedFamily(fontFamily, f), QStringLiteral("Noto Color Emoji")});
    return f;
}

QColor ThemeData::color(const TextStyle& style) const {
    return style.color.isValid() ? style.color : colors.textPrimary;
}

QPalette ThemeData::palette() const {
    const Colors& c = colors;
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, c.textPrimary);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerHighest);
        p.setColor(group, QPalette::Text, c.textPrimary);
        p.setColor(group, QPalette::PlaceholderText, c.hint);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, c.textPrimary);
        p.setColor(group, QPalette::BrightText, c.onPrimary);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.secondary);
        p.setColor(group, QPalette::ToolTipBase, c.surface);
        p.setColor(group, QPalette::ToolTipText, c.textPrimary);
        p.setColor(group, QPalette::Light, c.surfaceContainerHighest);
        p.setColor(group, QPalette::Midlight, c.outlineVariant);
        p.setColor(group, QPalette::Mid, c.border);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    QColor disabledText = c.textPrimary;
    disabledText.setAlphaF(0.38f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.border);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, disabledText);
    return p;
}

QString ThemeData::styleSheet() const {
    const Colors& c = colors;
    const Radii& r = radii;
    QColor disabledFill = c.textPrimary;
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = c.textPrimary;
    disabledText.setAlphaF(0.38f);
    QColor pressed = c.primary.darker(115);

    // Only symmetric paddings and no left/right rules: the application runs right to left.
    // Widgets opt into the element styles with the dynamic property "halvioRole".
    QString s;
    s += u"QPushButton { background-color: %1; color: %2; border: none; border-radius: %3;"
         u" padding: 12px 24px; font-weight: %4; text-align: center; }\n"_s.arg(
             css(c.primary), css(c.onPrimary), px(r.button), weight(text.labelLarge.weight));
    s += u"QPushButton:pressed { background-color: %1; }\n"_s.arg(css(pressed));
    s += u"QPushButton:disabled { background-color: %1; color: %2; }\n"_s.arg(css(disabledFill),
                                                                              css(disabledText));
    s += u"QPushButton[flat=\"true\"], QPushButton[halvioRole=\"textButton\"] {"
         u" background-color: transparent; color: %1; border-radius: %2; padding: 8px 12px; }\n"_s
             .arg(css(c.primary), px(r.textButton));
    s += u"QPushButton[flat=\"true\"]:disabled, QPushButton[halvioRole=\"textButton\"]:disabled {"
         u" color: %1; }\n"_s.arg(css(disabledText));
    s += u"QPushButton[halvioRole=\"outlinedButton\"] { background-color: transparent; color: %1;"
         u" border: 1px solid %2; border-radius: %3; padding: 11px 23px; }\n"_s.arg(
             css(c.primaryText), css(c.outline), px(r.button));
    s += u"QPushButton[halvioRole=\"outlinedButton\"]:pressed { background-color: %1; }\n"_s.arg(
        css(c.surfaceContainerHighest));
    s += u"QPushButton[halvioRole=\"outlinedButton\"]:disabled { color: %1; border-color: %2; }\n"_s
             .arg(css(disabledText), css(disabledFill));
    s +=
        u"QPushButton[halvioRole=\"iconButton\"], QToolButton[halvioRole=\"iconButton\"] {"
        u" background-color: transparent; border: none; padding: 6px; border-radius: %1; }\n"_s.arg(
            px(r.textButton));
    s += u"QPushButton[halvioRole=\"iconButton\"]:pressed { background-color: %1; }\n"_s.arg(
        css(c.surfaceContainerHighest));
    s += u"QToolButton { background-color: transparent; color: %1; border: none; }\n"_s.arg(
        css(c.onSurfaceVariant));
    s += u"QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
         u" background-color: %1; color: %2; border: 1px solid %3; border-radius: %4;"
         u" padding: 8px; selection-background-color: %5; selection-color: %6; }\n"_s.arg(
             css(c.inputFill), css(c.textPrimary), css(c.border), px(r.input), css(c.primary),
             css(c.onPrimary));
    s += u"QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus,"
         u" QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %1; padding: 7px; }\n"_s.arg(
             css(c.primary));
    s += u"QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4;"
         u" padding: 4px; }\n"_s.arg(css(c.surface), css(c.textPrimary), css(c.outlineVariant),
                                     px(r.menu));
    s += u"QMenu::item { padding: 8px 16px; border-radius: %1; }\n"_s.arg(px(r.listTile));
    s += u"QMenu::item:selected { background-color: %1; }\n"_s.arg(css(c.surfaceContainerHighest));
    s += u"QToolTip { background-color: %1; color: %2; border: 1px solid %3; }\n"_s.arg(
        css(c.surface), css(c.textPrimary), css(c.border));
    s +=
        u"QDialog { background-color: %1; color: %2; }\n"_s.arg(css(c.surface), css(c.textPrimary));
    s += u"*[halvioRole=\"card\"] { background-color: %1; border-radius: %2; }\n"_s.arg(css(c.card),
                                                                                        px(r.card));
    s +=
        u"*[halvioRole=\"dialog\"] { background-color: %1; color: %2; border-radius: %3; }\n"_s.arg(
            css(c.surface), css(c.textPrimary), px(r.dialog));
    s += u"*[halvioRole=\"snackBar\"] { background-color: %1; color: %2; border-radius: %3; }\n"_s
             .arg(css(c.snackBarBackground), css(c.snackBarText), px(r.snackBar));
    s += u"*[halvioRole=\"listTile\"] { border-radius: %1; }\n"_s.arg(px(r.listTile));
    s += u"*[halvioRole=\"listTile\"][selected=\"true\"] { background-color: %1; }\n"_s.arg(
        css(c.selectedTile));
    s += u"*[halvioRole=\"divider\"] { background-color: %1; max-height: 1px; min-height: 1px;"
         u" border: none; }\n"_s.arg(css(c.divider));
    s += u"*[halvioRole=\"secondaryText\"] { color: %1; }\n"_s.arg(css(c.textSecondary));
    s += u"*[halvioRole=\"errorText\"] { color: %1; }\n"_s.arg(css(c.errorText));
    s += u"*[halvioRole=\"successText\"] { color: %1; }\n"_s.arg(css(c.success));
    s += u"*[halvioRole=\"primaryText\"] { color: %1; }\n"_s.arg(css(c.primaryText));
    // Thin scroll bars without arrow buttons; the style lays them over the content (transient).
    s += u"QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }\n"
         u"QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; "
         u"}\n"
         u"QScrollBar::handle { background: %1; border-radius: 3px; margin: 1px; }\n"
         u"QScrollBar::handle:vertical { min-height: 32px; }\n"
         u"QScrollBar::handle:horizontal { min-width: 32px; }\n"
         u"QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
         u" background: transparent; }\n"
         u"QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n"_s.arg(
             css(c.scrollHandle));
    s += u"QCheckBox, QRadioButton { color: %1; }\n"_s.arg(css(c.textPrimary));
    s += extraStyleSheet;
    return s;
}

Notifier<ThemeData>& ThemeData::current() {
    static Notifier<ThemeData> notifier;
    return notifier;
}

const ThemeData& ThemeData::of(const QWidget*) {
    return current().value();
}

void ThemeData::setRole(QWidget* widget, const char* role) {
    if (!widget)
        return;
    const QByteArray value = role ? QByteArray(role) : QByteArray();
    if (widget->property("halvioRole").toByteArray() == value)
        return;
    widget->setProperty("halvioRole",
                        value.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(value)));
    // Dynamic properties are read at polish time only; a widget not yet polished reads it at
    // its first polish (which drops whatever the sheet worked out for it before).
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void ThemeData::apply(QApplication& app) const {
    apply(app, font(text.bodyMedium));
}

void ThemeData::apply(QApplication& app, const QFont& appFont) const {
    // Fusion draws from the palette on every platform, so the colours above are what shows. Set
    // once: with a style sheet in force the application's style is the sheet's wrapper.
    static bool fusionSet = false;
    if (!fusionSet) {
        fusionSet = true;
        QApplication::setStyle(new HalvioBaseStyle);
        // Typed Arabic starts at the right of a multi-line field, English at the left.
        TextDirection::followInEveryField(app);
    }
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // Palette and font first: installing the style sheet re-polishes every open widget, which
    // then takes them (with a sheet in force, a palette or font change alone does not reach
    // styled widgets).
    const QPalette colours = palette();
    const bool changed = QApplication::palette() != colours || QApplication::font() != appFont;
    QApplication::setPalette(colours);
    QApplication::setFont(appFont);
    const QString sheet = styleSheet();
    if (changed || app.styleSheet() != sheet) {
        // Qt re-polishes a changed application sheet once per styled ancestor of each widget
        // (a deep window: tens of passes over its leaves); taking the sheet off and putting the
        // new one on passes over every widget twice, whatever its depth.
        if (!app.styleSheet().isEmpty())
            app.setStyleSheet(QString());
        app.setStyleSheet(sheet);
    }
    // Styling must never flip the application's direction.
    QGuiApplication::setLayoutDirection(direction);
    current().set(*this);
}

} // namespace halvio
