/*
 * Multiplies pixel text sizes by one scale, working from the sizes asked for rather than those
 * drawn. The event filter catches font changes and follow() records the request in dynamic
 * properties, then sets the scaled size; apply() walks the widget trees and recomputes from those
 * records. Recording starts when the first apply() installs the filter, so that call belongs
 * before widgets name their sizes. m_setting marks the follower's own changes so the filter
 * ignores them.
 */
#include "platform/ui/text_scale_follower.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace halvio {

namespace {

// The size at scale 1 a widget asked for, and the size it is drawn at.
constexpr const char* kBasePixels = "halvioBaseTextPixels";
constexpr const char* kShownPixels = "halvioShownTextPixels";
// The widget's font is a copy of its parent's: it follows the parent's size.
constexpr const char* kParentsSize = "halvioParentsTextSize";
// A style sheet holds the size against setFont.
constexpr const char* kSheetHeld = "halvioSheetTextSize";
// The widget's own style sheet as written (sizes at scale 1), and as shown.
constexpr const char* kBaseSheet = "halvioBaseSheet";
constexpr const char* kShownSheet = "halvioShownSheet";

QString scaledSheet(const QString& sheet, qreal scale) {
    static const QRegularExpression size(QStringLiteral(R"(font-size\s*:\s*(\d+(?:\.\d+)?)px)"));
    QString out;
    qsizetype at = 0;
    auto it = size.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(sheet).mid(at, m.capturedStart(1) - at);
        // 13px at 1.25 gives 16.25 and is written as 16; the floor of 1 keeps a small size from
        // becoming 0.
        out += QString::number(std::max(1L, std::lround(m.captured(1).toDouble() * scale)));
        at = m.capturedEnd(1);
    }
    out += QStringView(sheet).mid(at);
    return out;
}

// Clears itself when the application deletes the follower; scale() then gives 1 again.
QPointer<TextScaleFollower> g_follower;

bool scalesItself(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(TextScaleFollower::ownScaleProperty).toBool())
            return true;
    return false;
}

} // namespace

TextScaleFollower::TextScaleFollower(QObject* parent)
    : QObject(parent) {}

TextScaleFollower* TextScaleFollower::instance(QApplication& app) {
    if (!g_follower) {
        g_follower = new TextScaleFollower(&app);
        app.installEventFilter(g_follower);
    }
    return g_follower;
}

qreal TextScaleFollower::scale() {
    return g_follower ? g_follower->m_scale : 1.0;
}

void TextScaleFollower::apply(QApplication& app, qreal scale) {
    TextScaleFollower* follower = instance(app);
    // A first call at scale 1 ends here, with the filter installed and no widget touched.
    if (qFuzzyCompare(follower->m_scale, scale))
        return;
    follower->m_scale = scale;
    // Parents first: a copy of a parent's font takes the parent's new size.
    for (QWidget* top : QApplication::topLevelWidgets())
        follower->rescale(top);
}

bool TextScaleFollower::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FontChange && !m_setting && watched->isWidgetType())
        follow(static_cast<QWidget*>(watched));
    return false;
}

void TextScaleFollower::follow(QWidget* w) {
    const int pixels = w->font().pixelSize();
    // Point sizes are the application font's, already scaled, or made from it.
    if (pixels <= 0 || w->property(kSheetHeld).toBool() || scalesItself(w))
        return;
    const QString sheet = w->styleSheet();
    if (sheet.contains(QStringLiteral("font-size"))) {
        // This is the sheet as last scaled; taking it as the base would scale its sizes twice.
        if (sheet == w->property(kShownSheet).toString())
            return;
        w->setProperty(kBaseSheet, sheet);
        setSheet(w, scaledSheet(sheet, m_scale));
        return;
    }
    const QWidget* parent = w->parentWidget();
    // Same size as the parent: either inherited, and then Qt passes size changes down, or set as a
    // copy, which WA_SetFont tells apart and rescale() must update.
    if (parent && parent->font().pixelSize() == pixels) {
        if (w->testAttribute(Qt::WA_SetFont))
            w->setProperty(kParentsSize, true);
        return;
    }
    if (w->property(kShownPixels).toInt() == pixels)
        return;
    w->setProperty(kParentsSize, QVariant());
    w->setProperty(kBasePixels, pixels);
    setPixels(w, int(std::lround(pixels * m_scale)));
}

// Starts from the recorded sizes: a base of 20 shows as 30 at 1.5, then as 25 at 1.25, not 38. A
// sheet replaced since it was last shown is left as it is.
void TextScaleFollower::rescale(QWidget* w) {
    if (!scalesItself(w)) {
        const QWidget* parent = w->parentWidget();
        const QString base = w->property(kBaseSheet).toString();
        if (!base.isEmpty() && w->styleSheet() == w->property(kShownSheet).toString())
            setSheet(w, scaledSheet(base, m_scale));
        else if (w->property(kParentsSize).toBool() && w->testAttribute(Qt::WA_SetFont) && parent &&
                 parent->font().pixelSize() > 0)
            setPixels(w, parent->font().pixelSize());
        else if (const int base = w->property(kBasePixels).toInt(); base > 0)
            setPixels(w, int(std::lround(base * m_scale)));
    }
    for (QObject* child : w->children())
        if (child->isWidgetType())
            rescale(static_cast<QWidget*>(child));
}

void TextScaleFollower::setPixels(QWidget* w, int pixels) {
    w->setProperty(kShownPixels, pixels);
    if (w->font().pixelSize() == pixels)
        return;
    QFont font = w->font();
    font.setPixelSize(std::max(1, pixels));
    m_setting = true;
    w->setFont(font);
    m_setting = false;
    // The size read back differs when a style sheet overrules setFont(); follow() skips the widget
    // from then on.
    if (w->font().pixelSize() != font.pixelSize())
        w->setProperty(kSheetHeld, true);
}

void TextScaleFollower::setSheet(QWidget* w, const QString& sheet) {
    w->setProperty(kShownSheet, sheet);
    if (w->styleSheet() == sheet)
        return;
    // A sheet can change the fonts of child widgets too; without the guard their scaled sizes
    // could be recorded as new requests.
    m_setting = true;
    w->setStyleSheet(sheet);
    m_setting = false;
}

} // namespace halvio
