/*
 * Runs the shared behaviour of multi-step pages on top of the page frame. A subclass fills the
 * step stack, moves through it with setStep and reports running requests with setBusy; both
 * announce the change by signal. The bar's arrow and the back handler meet in one hook that the
 * subclass writes, and _finish closes the page or falls back to the home route.
 */
#include "app/settings/settings_step_page.h"

#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SettingsStepPage::SettingsStepPage(const QString& title, const QString& objectName, QWidget* parent)
    : SettingsPageFrame(title, objectName, parent) {
    m_steps = new QStackedWidget(this);
    m_steps->setObjectName(objectName + u"_steps"_s);
    // The step stack owns the effect and the page owns the animation. The effect is also the
    // context of the connection below, so the slot cannot run once the effect is gone.
    auto* effect = new QGraphicsOpacityEffect(m_steps);
    effect->setOpacity(1.0);
    m_steps->setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(300);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect only while fading: left on, it paints the steps through a cached picture that
    // a resize can leave blank.
    connect(m_fade, &QPropertyAnimation::finished, effect, [effect] { effect->setEnabled(false); });
    content()->addWidget(m_steps);
    // The first step fades in too; a new effect starts out enabled.
    m_fade->start();
}

// Returns the panel with its column layout already set, so the caller can append fields through
// panel->layout(). The parent given owns it.
QWidget* SettingsStepPage::stepPanel(QWidget* parent, const QString& icon, const QString& heading,
                                     const QString& line, StepAccent accent) {
    auto* panel = new QWidget(parent);
    auto* col = new QVBoxLayout(panel);
    auto* iconLabel = new QLabel(panel);
    iconLabel->setObjectName(u"stepIcon:"_s + icon);
    // The 44 px corner radius set below is half of this size, which is what makes the square a
    // circle; change the two together.
    iconLabel->setFixedSize(88, 88);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setAttribute(Qt::WA_StyledBackground);
    AppTheme::onThemeChange(iconLabel, [iconLabel, icon, accent] {
        const QColor colour = accent == StepAccent::Success ? AppTheme::getSuccessColor(iconLabel)
                                                            : AppTheme::getErrorColor(iconLabel);
        // Same hue at 12 % opacity for the circle, while the icon itself is drawn in the full
        // colour.
        QColor tint = colour;
        tint.setAlphaF(0.12);
        iconLabel->setStyleSheet(
            u"background: %1; border-radius: 44px;"_s.arg(AppTheme::css(tint)));
        iconLabel->setPixmap(Icons::pixmap(icon, colour, 44, iconLabel->devicePixelRatioF()));
    });
    auto* title = new QLabel(heading, panel);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(20);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    // A wrapped label's own minimum can be far wider than its text: it gives way to the window.
    title->setMinimumWidth(1);
    auto* text = new QLabel(line, panel);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMinimumWidth(1);
    col->addWidget(iconLabel, 0, Qt::AlignCenter);
    col->addWidget(title);
    col->addWidget(text);
    return panel;
}

// The step must be an index into steps(). Listeners get the signal even when the step is the one
// already shown, and by then step() returns the new value.
void SettingsStepPage::setStep(int step) {
    m_step = step;
    m_steps->setCurrentIndex(step);
    // Starting an animation that is still running has no effect, so a quick second step change
    // needs the stop to fade from zero again. The effect must be switched back on as well, since
    // the end of the last fade disabled it.
    m_fade->stop();
    m_steps->graphicsEffect()->setEnabled(true);
    m_fade->start();
    Q_EMIT stepChanged(step);
}

// Disables nothing by itself: it records the flag and tells whoever listens to busyChanged.
void SettingsStepPage::setBusy(bool busy) {
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

// Always reports the back request as handled, even where the hook chooses to stay on the page.
bool SettingsStepPage::handleBack() {
    _handleBackNavigation();
    return true;
}

void SettingsStepPage::backPressed() {
    _handleBackNavigation();
}

void SettingsStepPage::_finish() {
    Navigator* nav = Navigator::maybeOf(this);
    // A pop closes the page on top, so it is used only when that page is this one and another lies
    // beneath it. In every other case the home route is opened.
    if (nav && nav->canPop() && nav->currentPage() == this) {
        nav->pop();
        return;
    }
    goToRoute(this, Route::Home);
}

} // namespace halvio
