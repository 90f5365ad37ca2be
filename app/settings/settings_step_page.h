#pragma once

#include "app/settings/settings_page_frame.h"
#include "platform/ui/back_handler.h"

class QPropertyAnimation;
class QStackedWidget;

namespace halvio {

// The pattern of the account's step screens: a current step, a busy flag that disables the
// buttons while a request runs, a 300 ms fade of the step content on every change, and back
// controls (the bar's arrow, Esc, Alt+Left, the mouse's back button) that step back first and
// leave the page only from where the page says.
class SettingsStepPage : public SettingsPageFrame, public BackHandler {
    Q_OBJECT
public:
    SettingsStepPage(const QString& title, const QString& objectName, QWidget* parent = nullptr);

    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    bool handleBack() override;

Q_SIGNALS:
    void stepChanged(int step);
    void busyChanged(bool busy);

protected:
    enum class StepAccent { Error, Success };
    // A step's panel: its icon in a circle tinted with the accent, the heading and the line, in
    // a column the caller adds its fields to.
    static QWidget* stepPanel(QWidget* parent, const QString& icon, const QString& heading,
                              const QString& line, StepAccent accent = StepAccent::Error);
    // The step contents, in order.
    QStackedWidget* steps() const { return m_steps; }
    void setStep(int step);
    void setBusy(bool busy);
    // Runs for every back control.
    virtual void _handleBackNavigation() = 0;
    // Closes the page; with nothing to go back to, goes to "/".
    void _finish();
    void backPressed() override;

private:
    QStackedWidget* m_steps;
    QPropertyAnimation* m_fade;
    int m_step = 0;
    bool m_busy = false;
};

} // namespace halvio
