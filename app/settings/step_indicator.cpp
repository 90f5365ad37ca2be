/*
 * Draws progress through a list of steps, as icon cells with labels or as short bars; an empty
 * label picks the bar form for that step. The constructor builds the widgets once, and refresh()
 * only resizes and restyles them, after setCurrent() and on a theme change. m_icons and m_labels
 * are filled in step with m_steps, so one index finds a step's data, icon and text.
 */
#include "app/settings/step_indicator.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor kAccent(0xD3, 0x2F, 0x2F);
}

StepIndicator::StepIndicator(QList<Step> steps, QWidget* parent)
    : QWidget(parent)
    , m_steps(std::move(steps)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->addStretch(1);
    for (int i = 0; i < m_steps.size(); ++i) {
        if (i > 0 && !m_steps[i].label.isEmpty()) {
            auto* connector = new QWidget(this);
            connector->setFixedHeight(3);
            connector->setMinimumWidth(24);
            m_connectors.append(connector);
            row->addWidget(connector, 1, Qt::AlignVCenter);
        } else if (i > 0) {
            row->addSpacing(8);
        }
        auto* cell = new QVBoxLayout;
        // Bars get an icon label too, at zero size, so that m_icons keeps the index of its step.
        auto* icon = new QLabel(this);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedSize(m_steps[i].label.isEmpty() ? QSize(0, 0) : QSize(40, 40));
        auto* label = new QLabel(m_steps[i].label, this);
        label->setAlignment(Qt::AlignCenter);
        if (m_steps[i].label.isEmpty()) {
            // Bar form.
            label->setFixedHeight(6);
        }
        cell->addWidget(icon, 0, Qt::AlignCenter);
        cell->addWidget(label, 0, Qt::AlignCenter);
        m_icons.append(icon);
        m_labels.append(label);
        row->addLayout(cell);
    }
    row->addStretch(1);
    AppTheme::onThemeChange(this, [this] { refresh(); });
}

void StepIndicator::setCurrent(int index) {
    // Stored without clamping: -1 leaves each step unreached, and the list's size marks each
    // labelled step done with none current.
    m_current = index;
    refresh();
}

void StepIndicator::refresh() {
    const QColor faint = AppTheme::getBorderColor(this);
    const QColor secondary = AppTheme::getTextSecondaryColor(this);
    for (int i = 0; i < m_steps.size(); ++i) {
        QLabel* label = m_labels[i];
        if (m_steps[i].label.isEmpty()) {
            label->setFixedWidth(i <= m_current ? 40 : 20);
            label->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(
                AppTheme::css(i <= m_current ? kAccent : faint)));
            continue;
        }
        QLabel* icon = m_icons[i];
        const bool done = i < m_current, now = i == m_current;
        const QString name = done ? u"check"_s : m_steps[i].icon;
        icon->setPixmap(
            Icons::icon(name, done || now ? QColor(Qt::white) : secondary, 22).pixmap(22, 22));
        icon->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(
            AppTheme::css(done || now ? kAccent : faint)));
        QFont f = label->font();
        f.setBold(now);
        label->setFont(f);
        label->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(now ? kAccent : secondary)));
    }
    // When all steps have labels, connector i links step i to step i + 1 and turns red once step i
    // is done: with three steps and current 1, connector 0 is red and connector 1 faint. Bars add
    // no connectors, so the loop then does nothing.
    for (int i = 0; i < m_connectors.size(); ++i)
        m_connectors[i]->setStyleSheet(
            u"background: %1;"_s.arg(AppTheme::css(i < m_current ? kAccent : faint)));
}

} // namespace halvio
