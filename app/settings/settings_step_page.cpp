#include "app/settings/settings_step_page.h"

#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "platform/ui/navigator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SettingsStepPage::SettingsStepPage(const QString& title, const QString& objectName, QWidget* parent)
    : SettingsPageFrame(title, objectName, parent) {
    m_steps = new QStackedWidget(this);
    m_steps->setObjectName(objectName + u"_steps"_s);
    auto* effect = new QGraphicsOpacityEffect(m_steps);
    effect->setOpacity(1.0);
    m_steps->setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(300);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    content()->addWidget(m_steps);
    m_fade->start();
}

void SettingsStepPage::setStep(int step) {
    m_step = step;
    m_steps->setCurrentIndex(step);
    m_fade->stop();
    m_fade->start();
    Q_EMIT stepChanged(step);
}

void SettingsStepPage::setBusy(bool busy) {
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

bool SettingsStepPage::handleBack() {
    _handleBackNavigation();
    return true;
}

void SettingsStepPage::backPressed() {
    _handleBackNavigation();
}

void SettingsStepPage::_finish() {
    Navigator* nav = Navigator::maybeOf(this);
    if (nav && nav->canPop() && nav->currentPage() == this) {
        nav->pop();
        return;
    }
    goToRoute(this, Route::Home);
}

} // namespace halvio
