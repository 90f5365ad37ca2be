/*
 * Puts a display over a grid of keys and passes each key's caption to a CalculatorRules object,
 * which holds the expression and the result. The display keeps a reference to those same rules and
 * reads them whenever it paints, so a press only has to change the rules and then ask for a
 * repaint. The keys, their order and their kind come from CalculatorRules; the page decides just
 * their place and colour. Object names built from a key's index link the grid to the lookup in
 * key().
 */
#include "app/tools/calculator_page.h"

#include "app/tools/calculator_key.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kPanel(0x21, 0x21, 0x21);
const QColor kKey(0x42, 0x42, 0x42);
const QColor kOperator(0x3F, 0x51, 0xB5);

// The display: the expression (two lines at most, then an ellipsis) in light grey over the
// result (one line) in bold white, both right-aligned.
class CalculatorDisplay : public QWidget {
public:
    // The rules are kept by reference, not copied, so they have to outlive every paint; the page
    // passes its own member.
    explicit CalculatorDisplay(const CalculatorRules& rules, QWidget* parent)
        : QWidget(parent)
        , m_rules(rules) {
        setObjectName(u"calculatorDisplay"_s);
        setMinimumHeight(110);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), kPanel);
        const QRect area = rect().adjusted(20, 12, -20, -12);
        QFont resultFont = font();
        resultFont.setPointSizeF(36 * 0.75);
        resultFont.setBold(true);
        const QFontMetrics rm(resultFont);
        QFont exprFont = font();
        exprFont.setPointSizeF(18 * 0.75);
        const QFontMetrics em(exprFont);
        // The layout is built from the bottom up: the result line is fixed first and the
        // expression is stacked above it.
        const int resultTop = area.bottom() - rm.height();
        p.setFont(resultFont);
        p.setPen(Qt::white);
        const QString result = rm.elidedText(m_rules.result(), Qt::ElideRight, area.width());
        p.drawText(QRect(area.left(), resultTop, area.width(), rm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, result);
        // Up to two lines of the expression, the last one cut with an ellipsis.
        p.setFont(exprFont);
        p.setPen(QColor(0xBD, 0xBD, 0xBD));
        QString rest = m_rules.expression();
        QStringList lines;
        while (!rest.isEmpty() && lines.size() < 2) {
            // Finds the longest start of the text that fits the width. It stops at one character,
            // so the outer loop moves on even when the widget is narrower than a single character.
            int fit = int(rest.size());
            while (fit > 1 && em.horizontalAdvance(rest.left(fit)) > area.width())
                --fit;
            // Only the second line is cut: when the first is too long, its remainder goes to the
            // next line, but text left over after the second has nowhere to go.
            if (lines.size() == 1 && fit < rest.size()) {
                lines.append(em.elidedText(rest, Qt::ElideRight, area.width()));
                rest.clear();
                break;
            }
            lines.append(rest.left(fit));
            rest = rest.mid(fit);
        }
        // The lines end 6 pixels above the result whatever their number: with resultTop 80 and a
        // line height of 20, two lines start at 34 and one at 54.
        int y = resultTop - 6 - int(lines.size()) * em.height();
        for (const QString& line : std::as_const(lines)) {
            p.drawText(QRect(area.left(), y, area.width(), em.height()),
                       Qt::AlignRight | Qt::AlignVCenter, line);
            y += em.height();
        }
    }

private:
    const CalculatorRules& m_rules;
};

} // namespace

CalculatorPage::CalculatorPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"calculatorPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(u"آلة حاسبة"_s, this);
    title->setObjectName(u"calculatorTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    title->setContentsMargins(16, 10, 16, 10);
    column->addWidget(title);
    m_display = new CalculatorDisplay(m_rules, this);
    column->addWidget(m_display, 2);
    m_keypad = new QWidget(this);
    m_keypad->setObjectName(u"calculatorKeypad"_s);
    auto* grid = new QGridLayout(m_keypad);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    const QStringList& keys = CalculatorRules::keys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString caption = keys[i];
        auto* key = new CalculatorKey(
            caption, CalculatorRules::isOperatorKey(caption) ? kOperator : kKey, m_keypad);
        // The index in keys() names the key and also places it, four to a row: index 6 lands in
        // row 1, column 2.
        key->setObjectName(u"calculatorKey_%1"_s.arg(i));
        // The page lays out right to left: each row's first key is its rightmost.
        grid->addWidget(key, i / 4, i % 4);
        // The caption is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(key, &CalculatorKey::clicked, this, [this, caption] { press(caption); });
    }
    column->addWidget(m_keypad, 5);
}

// Goes from caption to index to object name, so it relies on keys() keeping the order the
// constructor used. An unknown caption gives null.
CalculatorKey* CalculatorPage::key(const QString& caption) const {
    const int i = int(CalculatorRules::keys().indexOf(caption));
    return i < 0 ? nullptr : m_keypad->findChild<CalculatorKey*>(u"calculatorKey_%1"_s.arg(i));
}

void CalculatorPage::press(const QString& caption) {
    m_rules.press(caption);
    // The display gets no signal from the rules, so without this call it would go on showing the
    // previous expression and result.
    m_display->update();
}

} // namespace halvio
