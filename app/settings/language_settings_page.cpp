/*
 * Builds a page with one selectable row for Arabic and three rows that only announce other
 * languages. The current code starts from the global locale, gives way to a stored preference, and
 * is turned into the visibility of the check mark by refresh(). A click on the Arabic row writes
 * the preference, switches the global locale, updates the mark and then signals the selection.
 */
#include "app/settings/language_settings_page.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/settings/interface_choices.h"
#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "platform/store/preference_store.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// A locale name such as "ar_EG" is cut at the first underscore to "ar", the form that the
// preference and refresh() work with.
LanguageSettingsPage::LanguageSettingsPage(PreferenceStore* preferences, QWidget* parent)
    : SettingsPageFrame(u"اللغات"_s, u"language_settings_page"_s, parent)
    , m_preferences(preferences)
    , m_code(localeNotifier().value().name().section(u'_', 0, 0)) {
    QVBoxLayout* col = content();
    auto* heading = new QLabel(u"اختر لغة التطبيق"_s, this);
    QFont hf = heading->font();
    hf.setPixelSize(16);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    col->addWidget(heading);

    auto* arabic = new SettingsListTile(u"العربية"_s, QString(), u"language"_s, this);
    arabic->setObjectName(u"language_ar"_s);
    connect(arabic, &SettingsListTile::clicked, this, &LanguageSettingsPage::_selectLocale);
    // The mark is a child of the tile and joins the tile's own layout. It has to exist before
    // refresh() runs, which dereferences it.
    m_check = new QLabel(arabic);
    m_check->setObjectName(u"language_ar_check"_s);
    arabic->layout()->addWidget(m_check);
    col->addWidget(new SettingsSection(QString(), QString(), {arabic}, this));
    // The colour is baked into the pixmap, so a theme change needs the icon drawn again.
    AppTheme::onThemeChange(m_check, [this] {
        m_check->setPixmap(
            Icons::icon(u"check_circle"_s, AppTheme::getSuccessColor(m_check), 22).pixmap(22, 22));
    });

    // These are plain widgets with no click connection, so they cannot change the locale.
    for (const auto& [name, label] :
         QList<std::pair<QString, QString>>{{u"language_en"_s, u"الإنجليزية (English)"_s},
                                            {u"language_fr"_s, u"الفرنسية (Français)"_s},
                                            {u"language_zh"_s, u"الصينية (中文)"_s}}) {
        auto* row = new QWidget(this);
        row->setObjectName(name);
        auto* rl = new QHBoxLayout(row);
        auto* icon = new QLabel(row);
        auto* text = new QLabel(label, row);
        auto* chip = new QLabel(u"قريباً"_s, row);
        chip->setObjectName(name + u"_soon"_s);
        rl->addWidget(icon);
        rl->addWidget(text, 1);
        rl->addWidget(chip);
        // The pointers are captured by value because the loop's local variables end with each
        // pass, while the callback runs again on later theme changes.
        AppTheme::onThemeChange(row, [icon, chip, text] {
            const QColor grey = AppTheme::getTextSecondaryColor(chip);
            icon->setPixmap(Icons::icon(u"language"_s, grey, 22).pixmap(22, 22));
            text->setStyleSheet(u"color: "_s + AppTheme::css(grey));
            chip->setStyleSheet(u"color: "_s + AppTheme::css(grey) + u"; border: 1px solid "_s +
                                AppTheme::css(grey) + u"; border-radius: 8px; padding: 2px 8px;"_s);
        });
        col->addWidget(new SettingsSection(QString(), QString(), {row}, this));
    }
    col->addStretch(1);
    refresh();
    _loadCurrent();
}

PreferenceStore& LanguageSettingsPage::preferences() const {
    return m_preferences ? *m_preferences : PreferenceStore::instance();
}

// An absent or empty preference leaves the code taken from the global locale in place.
void LanguageSettingsPage::_loadCurrent() {
    const auto stored = preferences().getString(InterfaceChoices::localeKey);
    if (stored && !stored->isEmpty())
        m_code = *stored;
    refresh();
}

// The comparison is exact, so m_code must hold the bare language part.
void LanguageSettingsPage::refresh() {
    m_check->setVisible(m_code == u"ar"_s);
}

// The signal comes last, so a listener that asks for currentCode() already gets "ar".
void LanguageSettingsPage::_selectLocale() {
    preferences().setString(InterfaceChoices::localeKey, u"ar"_s);
    localeNotifier().set(QLocale(u"ar"_s));
    m_code = u"ar"_s;
    refresh();
    SettingsMessages::note(this, u"تم تغيير لغة التطبيق"_s);
    Q_EMIT localeSelected();
}

} // namespace halvio
