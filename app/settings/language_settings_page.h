#pragma once

#include "app/settings/settings_page_frame.h"

class QLabel;

namespace halvio {

class PreferenceStore;

// The language of the interface: Arabic, the one selectable language, and three more shown as
// coming soon. The choice is kept in the preference "locale" and applied through the locale
// notifier.
class LanguageSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit LanguageSettingsPage(PreferenceStore* preferences = nullptr,
                                  QWidget* parent = nullptr);

    QString currentCode() const { return m_code; }
    QLabel* arabicCheck() const { return m_check; }

    void _selectLocale();

Q_SIGNALS:
    void localeSelected();

private:
    void _loadCurrent();
    void refresh();
    PreferenceStore& preferences() const;

    PreferenceStore* m_preferences;
    QString m_code;
    QLabel* m_check = nullptr;
};

} // namespace halvio
