/*
 * Walks the visible child widgets of a window and returns a list of readable findings about how
 * they look: controls cut off or covered, text that does not fit, weak contrast, and Arabic text
 * or handles laid out in the wrong direction. Scroll areas and tab bars get checks of their own;
 * labels and buttons first have to be shown whole and uncovered before their text is judged.
 * Geometry comes from the widgets, but the background colour is measured in a picture of the
 * window, so picture and widgets must show the same state. The helpers keep no state and append to
 * one shared list.
 */
#include "tests/app/screens/look_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

// Relative luminance as WCAG defines it: each channel is made linear first, then weighted. Black
// gives 0 and white 1, while a grey of 0.5 gives only about 0.21.
double luminance(const QColor& c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Covers the Arabic block, its supplement and the two ranges of presentation forms.
bool isArabic(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) ||
           (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

bool hasArabic(const QString& text) {
    return std::any_of(text.begin(), text.end(), isArabic);
}

// Plain ASCII letters, digits and the underscore, the characters `hasBareHandle` accepts next to
// an @ sign.
bool isLatinWord(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// The text a widget shows, as a reader reads it.
QString shownText(const QWidget* w) {
    // Stays empty for widgets that are neither labels nor buttons. Markup is turned into plain
    // text so that tags are not measured or searched as if they were shown.
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Texts that a tool button shows as text (not an icon-only button carrying a tooltip's text).
bool showsItsText(const QWidget* w) {
    // Tool buttons are asked first because they are also abstract buttons and would otherwise pass
    // the last test. An icon-only button without an icon still draws its text.
    if (auto* tool = qobject_cast<const QToolButton*>(w))
        return tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() && !label->movie();
    return qobject_cast<const QAbstractButton*>(w) != nullptr;
}

// Names a widget for a finding, for example: QPushButton#save «Save» in settingsPage.
QString describe(const QWidget* w) {
    QString where = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        where += u'#' + w->objectName();
    const QString text = shownText(w).simplified();
    if (!text.isEmpty())
        where += u" «"_s + text.left(30) + u'»';
    // The nearest named ancestor helps to find the widget; names that start with qt_ are Qt's own
    // and would not help.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"_s)) {
            where += u" in "_s + p->objectName();
            break;
        }
    return where;
}

// The window must be an ancestor of the widget, as `mapTo` requires.
QRect inWindow(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

const QAbstractScrollArea* areaOfViewport(const QWidget* w) {
    auto* area =
        w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    // Being a child of the area is not enough, since its scroll bars sit inside it too; the widget
    // has to be the viewport itself.
    return area && area->viewport() == w ? area : nullptr;
}

// The part of `w` its ancestors let show, up to the window or the viewport of a scroll area
// (what lies beyond a viewport is the scroll area's to reach); `byArea` tells which stopped it.
QRect shownPart(const QWidget* w, const QWidget* window, const QAbstractScrollArea** byArea) {
    QRect shown = inWindow(w, window);
    *byArea = nullptr;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // Tested before the intersection, so the viewport does not cut the result: a button
        // scrolled out of sight still counts as whole here, and `findings` decides whether it can
        // be reached.
        if (const QAbstractScrollArea* area = areaOfViewport(p)) {
            *byArea = area;
            break;
        }
        // Each ancestor trims what is left. A 100 px wide child at the left edge of an 80 px
        // parent keeps 80 px.
        shown &= inWindow(p, window);
        if (p == window)
            break;
    }
    return shown;
}

// The colour most of the area is painted in, leaving out the text's own colour when another
// fills at least a quarter of it.
QColor backgroundOf(const QImage& shot, const QRect& area, const QColor& text) {
    QHash<QRgb, int> counts;
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        // Setting the alpha bits makes pixels of the same colour share one counter whatever the
        // unused byte holds.
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    // Compares the summed differences of the three channels, so #202020 and #282828 still count as
    // the same ink: 8 + 8 + 8 = 24.
    const auto nearText = [&text](QRgb c) {
        return std::abs(qRed(c) - text.red()) + std::abs(qGreen(c) - text.green()) +
                   std::abs(qBlue(c) - text.blue()) <=
               24;
    };
    QRgb best = 0, other = 0;
    int bestCount = -1, otherCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
        if (!nearText(it.key()) && it.value() > otherCount) {
            other = it.key();
            otherCount = it.value();
        }
    }
    // Bold text can cover more pixels than its ground. In a 100 × 20 area the other colour wins
    // from 500 of the 2,000 pixels on; below that the most frequent colour stands, even if it is
    // close to the text's own.
    if (otherCount * 4 >= r.width() * r.height())
        return QColor::fromRgb(other);
    return QColor::fromRgb(best);
}

// Blends a partly transparent colour onto an opaque one. Black at half opacity over white gives a
// middle grey.
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

void checkContrast(QWidget* w, const QRect& shown, const QImage& shot, QStringList& out) {
    // Disabled controls are pale on purpose, and an area under 4 px has too few pixels to judge.
    if (!w->isEnabled() || shown.width() < 4 || shown.height() < 4)
        return;
    QString raw;
    if (auto* label = qobject_cast<QLabel*>(w))
        raw = label->text();
    // A rich text that colours its own runs paints with more than the palette.
    if (Qt::mightBeRichText(raw) && raw.contains(u"color"_s, Qt::CaseInsensitive))
        return;
    // Active and inactive windows can use different palette colours, so the group has to match the
    // state the window is painted in.
    const QPalette::ColorGroup group = w->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor ink = w->palette().color(group, w->foregroundRole());
    // The ground is read from the picture because a parent or style sheet may paint something
    // other than the palette says.
    const QColor ground = backgroundOf(shot, shown, ink);
    const double ratio = LookChecks::contrast(over(ink, ground), ground);
    // Large text (24 px, or 18.7 px bold) reads at 3:1.
    const QFont font = w->font();
    const qreal size = QFontInfo(font).pixelSize();
    // The size in pixels is taken from the font actually used, since a font set in points reports
    // no pixel size.
    const bool large = size >= 24 || (size >= 18.66 && font.weight() >= QFont::Bold);
    // Example: #777777 on white is about 4.48:1, which fails at 16 px and passes at 24 px. The
    // message rounds to one decimal, so such a finding reads 4.5:1.
    if (ratio < (large ? 3.0 : 4.5))
        out << u"contrast %1:1 (%2 on %3): %4"_s.arg(ratio, 0, 'f', 1)
                   .arg(ink.name(), ground.name(), describe(w));
}

// Whether the text of a label or button fits in the box it is drawn in.
void checkTextFits(QWidget* w, QStringList& out) {
    const QString text = shownText(w);
    if (text.trimmed().isEmpty())
        return;
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                         -label->margin(), -label->margin());
        // A wrapped label grows downwards, so its height for the present width decides; a single
        // line is checked for width first and then for height. The one or two pixels of tolerance
        // absorb rounding.
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 2)
                out << u"text cut below: %1"_s.arg(describe(w));
        } else if (label->sizeHint().width() > label->width() + 1) {
            out << u"text cut at the side (%1 of %2 px): %3"_s.arg(label->sizeHint().width())
                       .arg(label->width())
                       .arg(describe(w));
        } else if (fm.height() > box.height() + 2) {
            out << u"text cut in height (%1 of %2 px): %3"_s.arg(fm.height())
                       .arg(box.height())
                       .arg(describe(w));
        }
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button)
        return;
    // Measures the first line of the text and leaves out the padding of the style, so this is a
    // low estimate and reports clear cuts. Text of 60 px beside a 16 px icon needs 80 px.
    int needed = fm.horizontalAdvance(text.split(u'\n').first());
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        // An icon above the text takes no width from it, so it is added just when the two stand
        // side by side.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
            needed += tool->iconSize().width() + 4;
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // Room for the box or circle drawn beside the text.
        needed += 20;
    } else if (!button->icon().isNull()) {
        needed += button->iconSize().width() + 4;
    }
    if (needed > button->width())
        out << u"label cut (%1 of %2 px): %3"_s.arg(needed).arg(button->width()).arg(describe(w));
}

// A "@handle" or Arabic text and their direction.
void checkDirection(QWidget* w, QStringList& out) {
    const QString text = shownText(w);
    if (text.isEmpty())
        return;
    if ((w->layoutDirection() == Qt::RightToLeft || hasArabic(text)) &&
        LookChecks::hasBareHandle(text))
        out << u"handle not isolated: %1"_s.arg(describe(w));
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || !hasArabic(text))
        return;
    // Turns the alignment into the side really seen: in a right-to-left label, AlignLeft means
    // right unless it is marked absolute.
    const Qt::Alignment shown =
        QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
        Qt::AlignHorizontal_Mask;
    if (!(shown & Qt::AlignLeft))
        return;
    // When the label is hardly wider than its text, the side makes no visible difference. A
    // wrapped label has no such measure, so its width alone decides.
    const int free = label->contentsRect().width() - label->sizeHint().width();
    if (!label->wordWrap() ? free > 12 : label->contentsRect().width() > 80)
        out << u"Arabic aligned left: %1"_s.arg(describe(w));
}

void checkDocument(QTextEdit* edit, QStringList& out) {
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        if (!hasArabic(b.text()))
            continue;
        const Qt::Alignment shown =
            QStyle::visualAlignment(b.textDirection(), b.blockFormat().alignment()) &
            Qt::AlignHorizontal_Mask;
        if (shown & Qt::AlignLeft) {
            out << u"Arabic aligned left: block «%1» of %2"_s.arg(b.text().left(30),
                                                                  describe(edit));
            // One finding for a document is enough; a long text would otherwise repeat it for each
            // paragraph.
            return;
        }
    }
}

// Each tab of a strip shows whole inside the strip (tabs are no widgets of their own).
void checkTabBar(QTabBar* bar, QStringList& out) {
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        // The text plus, if there is an icon, its width and a 4 px gap. A tab reaching outside the
        // strip is reported as that and not also as cut text.
        const int needed = fm.horizontalAdvance(bar->tabText(i)) +
                           (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4);
        if (!bar->rect().contains(tab))
            out << u"tab cut by its strip: «%1» of %2"_s.arg(bar->tabText(i), describe(bar));
        else if (needed > tab.width())
            out << u"tab text cut (%1 of %2 px): «%3» of %4"_s.arg(needed)
                       .arg(tab.width())
                       .arg(bar->tabText(i), describe(bar));
    }
}

void checkScrollArea(QAbstractScrollArea* area, QStringList& out) {
    auto* scroll = qobject_cast<QScrollArea*>(area);
    QWidget* content = scroll ? scroll->widget() : nullptr;
    // Text editors and item views are scroll areas without a content widget, so they end here.
    if (!content || !content->isVisible())
        return;
    const QSize view = area->viewport()->size();
    // Resizable content is fitted to the viewport, so its present size says nothing about its
    // needs and the minimum is used instead.
    const QSize need = scroll->widgetResizable()
                           ? content->minimumSizeHint().expandedTo(content->minimumSize())
                           : content->size();
    // A hidden bar is no fault while the scroll range covers the overflow: 900 px of content in
    // 600 px needs a maximum of at least 300.
    if (need.height() > view.height() + 1 &&
        area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
        area->verticalScrollBar()->maximum() < need.height() - view.height())
        out << u"content %1 px tall in %2 px with no vertical scrolling: %3"_s.arg(need.height())
                   .arg(view.height())
                   .arg(describe(area));
    if (need.width() > view.width() + 1 &&
        area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
        area->horizontalScrollBar()->maximum() < need.width() - view.width())
        out << u"content %1 px wide in %2 px with no horizontal scrolling: %3"_s.arg(need.width())
                   .arg(view.width())
                   .arg(describe(area));
}

// A scroll bar drawn over a control of its own area.
void checkUnderBar(QWidget* w, const QRect& shown, QWidget* window, QStringList& out) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const QAbstractScrollArea* area = areaOfViewport(p);
        if (!area)
            continue;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (!bar->isVisible())
                continue;
            // Reported once a bar hides a fifth of the control: for one of 200 × 40 px that is
            // 1,600 px. The search ends at the nearest scroll area, so bars of outer areas are not
            // considered.
            const QRect covered = inWindow(bar, window) & shown;
            if (!covered.isEmpty() &&
                covered.width() * covered.height() * 5 >= shown.width() * shown.height())
                out << u"under a scroll bar: %1"_s.arg(describe(w));
        }
        return;
    }
}

// What is drawn over the middle of a control instead of it: null when the control shows there.
// A floating button or a bar laid over it is a fault; a sheet or dialog over the whole page is not.
QWidget* coverOf(QWidget* w, const QRect& shown, QWidget* window) {
    // The window finds no widget that lets the mouse through: a badge laid over a picture
    // would read as covered by the picture under it.
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->testAttribute(Qt::WA_TransparentForMouseEvents))
            return nullptr;
    // Looks at one point, the middle. The control itself, its children and its ancestors are part
    // of the same drawing and do not count as a cover.
    QWidget* top = window->childAt(shown.center());
    if (!top || top == w || w->isAncestorOf(top) || top->isAncestorOf(w))
        return nullptr;
    QWidget* cover = top;
    // Climbs from the widget found to the largest one that does not also contain the control, so
    // the finding names the whole bar and not a button on it.
    while (cover->parentWidget() && cover->parentWidget() != window &&
           !cover->parentWidget()->isAncestorOf(w))
        cover = cover->parentWidget();
    return cover;
}

bool isFloating(const QWidget* cover, const QWidget* window) {
    // In a 400 × 800 window a 400 × 60 bar counts as floating because 60 is under 400, while a 400
    // × 500 sheet does not.
    return cover->width() < window->width() / 2 || cover->height() < window->height() / 2;
}

} // namespace

// The order of the two colours does not matter. The result runs from 1 for equal luminance to 21
// for black on white, 1.05 / 0.05.
double LookChecks::contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Finds an @ followed by a letter, digit or underscore that right-to-left text could push to the
// wrong side. "مرحبا @sara" is reported; "name@host" is not, because a Latin letter precedes the
// sign.
bool LookChecks::hasBareHandle(const QString& text) {
    // Counts the direction marks still open. Isolates and embeddings share the counter, and a
    // closing mark without an opening one is ignored, so it cannot go below zero.
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0x2066 || c == 0x2067 || c == 0x2068 ||
            (c >= 0x202A && c <= 0x202E && c != 0x202C))
            ++depth;
        else if ((c == 0x2069 || c == 0x202C) && depth > 0)
            --depth;
        else if (c == u'@' && depth == 0 && i + 1 < text.size() && isLatinWord(text[i + 1])) {
            // A left-to-right mark just before the sign does the work of an isolate for this
            // check.
            const bool marked = i > 0 && (text[i - 1] == QChar(0x200E) ||
                                          isLatinWord(text[i - 1]) || text[i - 1] == u'.');
            if (!marked)
                return true;
        }
    }
    return false;
}

QStringList LookChecks::findings(QWidget* window) {
    // `backgroundOf` reads whole 32-bit pixels, so the grabbed picture is converted to that layout
    // first.
    return findings(window, window->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// The picture must be 32-bit, show the whole window and have one pixel per widget unit, because
// widget rectangles are used on it directly.
QStringList LookChecks::findings(QWidget* window, const QImage& shot) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Dialogs and popups that are windows of their own are left out, since their place in this
        // window means nothing.
        if (!w->isVisible() || w->isWindow())
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            checkScrollArea(area, out);
            if (auto* edit = qobject_cast<QTextEdit*>(w))
                checkDocument(edit, out);
            // The content of the area is not lost by moving on: `findChildren` goes through all
            // levels, so its widgets come up by themselves.
            continue;
        }
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            const QAbstractScrollArea* byArea = nullptr;
            // A strip cut by its parent is passed over, since its tabs would be measured against a
            // box that is not fully seen.
            if (shownPart(w, window, &byArea) == inWindow(w, window))
                checkTabBar(bar, out);
            continue;
        }
        const bool text = (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) &&
                          showsItsText(w) && !shownText(w).trimmed().isEmpty();
        // A button that shows just an icon still has to be visible and uncovered; it skips the
        // text checks at the end.
        const bool control = text || qobject_cast<QAbstractButton*>(w);
        if (!control)
            continue;
        const QAbstractScrollArea* byArea = nullptr;
        const QRect shown = shownPart(w, window, &byArea);
        const QRect whole = inWindow(w, window);
        // Nothing is left and no scroll area is involved, so the control cannot be seen at all.
        // Inside a scroll area an empty rest falls through to the next check.
        if (shown.isEmpty() && !byArea) {
            out << u"outside its window or parent: %1"_s.arg(describe(w));
            continue;
        }
        // The viewport has not trimmed `shown`, so any difference comes from a parent between the
        // control and the viewport, or from the window, and scrolling would not cure it.
        if (shown != whole) {
            out << u"cut by its window or parent (%1 of %2 px shown): %3"_s.arg(
                QString::number(shown.width()) + u'x' + QString::number(shown.height()),
                QString::number(whole.width()) + u'x' + QString::number(whole.height()),
                describe(w));
            continue;
        }
        if (byArea) {
            // Only what the viewport shows now is drawn; the rest is checked when scrolled to,
            // which it can only be on an axis the area scrolls along.
            const QRect viewport = inWindow(byArea->viewport(), window);
            if (!viewport.contains(whole)) {
                // Despite the names, `cutAcross` is about the top and bottom edges and `cutAlong`
                // about the left and right.
                const bool cutAcross =
                    whole.top() < viewport.top() || whole.bottom() > viewport.bottom();
                const bool cutAlong =
                    whole.left() < viewport.left() || whole.right() > viewport.right();
                // A hidden vertical bar reaches nothing a reader can find; a row scrolls
                // sideways by the wheel with its bar hidden.
                const bool across = byArea->verticalScrollBar()->maximum() > 0 &&
                                    byArea->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                const bool along = byArea->horizontalScrollBar()->maximum() > 0;
                // Example: a button reaching to 640 in a viewport that ends at 599 is fine if the
                // vertical bar may show and has a range. Either way the remaining checks are
                // skipped, as the button is not fully in the picture.
                if ((cutAcross && !across) || (cutAlong && !along))
                    out << u"cut by a scroll area that cannot scroll to it: %1"_s.arg(describe(w));
                continue;
            }
        }
        if (QWidget* cover = coverOf(w, shown, window)) {
            // A large cover such as a sheet is accepted silently. In both cases the control's
            // other checks are skipped, because the pixels in its place belong to the cover.
            if (isFloating(cover, window) && shown.width() >= 8 && shown.height() >= 8)
                out << u"covered by %1: %2"_s.arg(describe(cover), describe(w));
            continue;
        }
        checkUnderBar(w, shown, window, out);
        if (!text)
            continue;
        checkTextFits(w, out);
        checkDirection(w, out);
        checkContrast(w, shown, shot, out);
    }
    // Repeated rows can give the same description, and one line is enough for them; the first of
    // each stays in its place.
    out.removeDuplicates();
    return out;
}

} // namespace halvio::test
