/*
 * Lets the user change the theme, video autoplay, text size and interface style. The handlers
 * store a choice in the page's members and refresh() paints the widgets from them, so the members
 * are what the page shows. The switches and the style apply at once, while a text size stays
 * pending, flagged by m_unsaved, until the save button is pressed. _load() fills the members from
 * the app-wide notifiers first and then lets the stored settings replace the text size and the
 * style.
 */
#include "app/settings/general_settings_page.h"

#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/look_change_batch.h"
#include "app/core/user_settings_api.h"
#include "app/settings/interface_choices.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/switch_tile.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_scale_follower.h"
#include "platform/ui/theme_data.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr double kSliderStep = 0.02; // 50 divisions from 0.6 to 1.6

// The colour is read inside the callback, so the title picks up the primary colour of whichever
// theme is current when it runs.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    AppTheme::onThemeChange(label, [label] {
        label->setStyleSheet(u"color: "_s + AppTheme::css(ThemeData::of(label).colors.primary));
    });
    return label;
}

// `name` is the value that is stored and sent, the key in m_styles and part of the button's object
// name; `label` is only shown. `radius` is the button's corner radius in pixels.
struct StyleChoice {
    QString name;
    QString label;
    QString icon;
    int radius;
};

// The constructor creates one button per entry and refresh() looks the buttons up by the same
// names, so both have to walk this one list.
const QList<StyleChoice>& styleChoices() {
    static const QList<StyleChoice> all{
        {u"default"_s, u"الافتراضي"_s, u"crop_square"_s, 12},
        {u"rounded"_s, u"دائري"_s, u"radio_button_unchecked"_s, 30},
        {u"minimal"_s, u"بسيط"_s, u"check_box_outline_blank"_s, 4},
    };
    return all;
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"الإعدادات العامة"_s, u"general_settings_page"_s, parent)
    , m_options(options) {
    QVBoxLayout* col = content();
    col->addWidget(sectionTitle(u"المظهر"_s, this));
    m_darkTile = new SwitchTile(u"الوضع الداكن"_s, u"تفعيل المظهر الداكن للتطبيق"_s, false,
                                u"dark_mode"_s, this);
    m_darkTile->setObjectName(u"general_dark_mode"_s);
    connect(m_darkTile, &SwitchTile::toggled, this, &GeneralSettingsPage::_toggleDarkMode);
    m_autoPlayTile = new SwitchTile(u"تشغيل الفيديوهات تلقائياً"_s,
                                    u"تشغيل الفيديوهات عند التمرير"_s, true, u"play_arrow"_s, this);
    m_autoPlayTile->setObjectName(u"general_auto_play"_s);
    connect(m_autoPlayTile, &SwitchTile::toggled, this, &GeneralSettingsPage::_toggleAutoPlay);
    col->addWidget(new SettingsSection(QString(), QString(), {m_darkTile, m_autoPlayTile}, this));

    col->addWidget(sectionTitle(u"حجم الخط"_s, this));
    col->addWidget(new QLabel(u"تحكم في حجم النصوص في كامل التطبيق:"_s, this));
    auto* sizes = new QWidget(this);
    auto* sc = new QVBoxLayout(sizes);
    auto* group = new QButtonGroup(sizes);
    for (const auto& [name, label, pixels, bold] : QList<std::tuple<QString, QString, int, bool>>{
             {u"small"_s, u"صغير"_s, 14, false},
             {u"medium"_s, u"متوسط (الافتراضي)"_s, 16, false},
             {u"large"_s, u"كبير"_s, 18, true},
             {u"custom"_s, u"مخصص"_s, 0, false}}) {
        auto* radio = new QRadioButton(label, sizes);
        radio->setObjectName(u"font_scale_"_s + name);
        // The custom entry has 0 pixels and keeps the default font, as it stands for no fixed
        // size.
        if (pixels > 0) {
            QFont f = radio->font();
            f.setPixelSize(pixels);
            f.setBold(bold);
            radio->setFont(f);
        }
        group->addButton(radio);
        m_sizes.insert(name, radio);
        // Uses clicked and not toggled, because setChecked() in refresh() also toggles buttons but
        // never emits clicked; only the user's own choice gets here.
        connect(radio, &QRadioButton::clicked, this, [this, n = name] { _changeFontScale(n); });
        sc->addWidget(radio);
    }
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(u"أصغر"_s, sizes));
    m_percent = new QLabel(sizes);
    m_percent->setObjectName(u"font_scale_percent"_s);
    m_percent->setAlignment(Qt::AlignCenter);
    scaleRow->addWidget(m_percent, 1);
    scaleRow->addWidget(new QLabel(u"أكبر"_s, sizes));
    sc->addLayout(scaleRow);
    m_slider = new QSlider(Qt::Horizontal, sizes);
    m_slider->setObjectName(u"font_scale_slider"_s);
    // The slider works in whole steps of 0.02, so 0.6 becomes 30 and 1.6 becomes 80. Rounding
    // keeps a quotient that lands just below a whole number from losing a step.
    m_slider->setRange(int(std::lround(InterfaceChoices::minScale / kSliderStep)),
                       int(std::lround(InterfaceChoices::maxScale / kSliderStep)));
    // Connected only after setRange(), which lifts the slider's value from 0 to the minimum and
    // emits valueChanged. Connected earlier, that would mark a change as unsaved and call
    // refresh() before the preview and the save button exist.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int v) { _setCustomFontScale(v * kSliderStep); });
    sc->addWidget(m_slider);

    auto* preview = new QFrame(sizes);
    preview->setObjectName(u"font_scale_preview"_s);
    // The preview shows the pending factor alone, so the scale in effect stays out of it.
    preview->setProperty(TextScaleFollower::ownScaleProperty, true);
    preview->setFrameShape(QFrame::StyledPanel);
    auto* pc = new QVBoxLayout(preview);
    for (const QString& line :
         {u"معاينة الخط"_s, u"هذا مثال لنص عادي داخل التطبيق لعرض القراءة اليومية."_s,
          u"عنوان رئيسي"_s}) {
        auto* label = new QLabel(line, preview);
        label->setWordWrap(true);
        m_preview.append(label);
        pc->addWidget(label);
    }
    sc->addWidget(preview);
    m_save = new QPushButton(u"حفظ التغييرات"_s, sizes);
    m_save->setObjectName(u"font_scale_save"_s);
    m_save->setMinimumHeight(40);
    connect(m_save, &QPushButton::clicked, this,
            [this] { spawn(_saveFontScaleChanges(), u"text size save"_s); });
    sc->addWidget(m_save);
    col->addWidget(new SettingsSection(QString(), QString(), {sizes}, this));

    col->addWidget(sectionTitle(u"نمط الواجهة"_s, this));
    col->addWidget(new QLabel(u"اختر شكل الأزرار والبطاقات:"_s, this));
    auto* styles = new QWidget(this);
    auto* stl = new QHBoxLayout(styles);
    for (const StyleChoice& choice : styleChoices()) {
        auto* button = new QToolButton(styles);
        button->setObjectName(u"ui_style_"_s + choice.name);
        button->setText(choice.label);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(40, 40));
        button->setMinimumSize(80, 90);
        connect(button, &QToolButton::clicked, this,
                [this, n = choice.name] { spawn(_changeUiStyle(n), u"interface style"_s); });
        m_styles.insert(choice.name, button);
        stl->addStretch(1);
        stl->addWidget(button);
    }
    stl->addStretch(1);
    col->addWidget(new SettingsSection(QString(), QString(), {styles}, this));
    col->addStretch(1);
    // Placed after all widgets are built, since refresh() reaches the tiles, the slider, the
    // preview and the style buttons. The style buttons need it on a theme change, as their icons
    // and style sheets hold fixed colours.
    AppTheme::onThemeChange(this, [this] { refresh(); });

    setLoading(true);
    spawn(_load(), u"general settings load"_s);
}

UserSettingsApi& GeneralSettingsPage::settings() const {
    return *m_options.settings;
}

// Without a store in the options, the shared instance is used.
PreferenceStore& GeneralSettingsPage::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

QCoro::Task<> GeneralSettingsPage::_load() {
    QPointer self{this};
    setLoading(true);
    // The notifiers give the values in force now, which remain wherever the stored settings have
    // nothing usable. Dark mode and autoplay are taken from here alone.
    m_dark = themeModeNotifier().value() == ThemeMode::Dark;
    m_autoPlay = autoPlayVideosNotifier().value();
    m_fontScale = fontScaleNotifier().value();
    m_customFactor = customFontScaleNotifier().value();
    m_uiStyle = uiStyleNotifier().value();
    const JsonRow stored = co_await settings().fetchSettings();
    if (!self)
        co_return;
    // Only shown: the notifiers change when the user acts.
    const QJsonObject& map = stored.map();
    // A missing key, a null or another type fails isString() and leaves the notifier's value;
    // likewise an empty result from readScale() keeps the factor.
    if (map.value(u"font_scale"_s).isString())
        m_fontScale = map.value(u"font_scale"_s).toString();
    if (const auto factor = InterfaceChoices::readScale(map.value(u"font_scale_value"_s)))
        m_customFactor = *factor;
    if (map.value(u"ui_style"_s).isString())
        m_uiStyle = map.value(u"ui_style"_s).toString();
    refresh();
    setLoading(false);
    Q_EMIT loaded();
}

// Safe to repeat at any time after construction: it reads the members and changes none of them.
void GeneralSettingsPage::refresh() {
    m_darkTile->setValue(m_dark);
    m_autoPlayTile->setValue(m_autoPlay);
    // An exclusive group ignores setChecked(false) on its checked button; the old choice goes off
    // when the new one is checked, whichever comes first in the loop.
    for (auto it = m_sizes.cbegin(); it != m_sizes.cend(); ++it) {
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(it.key() == m_fontScale);
    }
    {
        // Without the blocker, setValue() would call _setCustomFontScale(), turning a chosen
        // preset into "custom" and marking it unsaved. It would also round the factor: 1.125 sits
        // at step 56 and would come back as 1.12.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(
            int(std::lround(InterfaceChoices::clampScale(m_customFactor) / kSliderStep)));
    }
    m_slider->setToolTip(QString::number(m_customFactor, 'f', 2) + u"x"_s);
    // Shows the factor itself, not the slider's step: 1.125 reads as 113%.
    m_percent->setText(u"الحجم الحالي: "_s + QString::number(std::lround(m_customFactor * 100)) +
                       u"%"_s);
    // The preview shows the pending factor alone, not multiplied by the one in force.
    const QList<int> basePixels{14, 15, 18};
    // The sizes pair by index with the three preview lines made in the constructor, so a fourth
    // line needs a fourth size. At a factor of 1.2 they become 17, 18 and 22 pixels. The middle
    // line is the body text and the only one not bold.
    for (int i = 0; i < m_preview.size(); ++i) {
        QFont f = m_preview[i]->font();
        f.setPixelSize(std::max(1, int(std::lround(basePixels[i] * m_customFactor))));
        f.setBold(i != 1);
        m_preview[i]->setFont(f);
    }
    m_save->setEnabled(m_unsaved);
    const QColor primary = ThemeData::of(this).colors.primary;
    for (const StyleChoice& choice : styleChoices()) {
        QToolButton* b = m_styles.value(choice.name);
        const bool selected = choice.name == m_uiStyle;
        QColor faded = AppTheme::getTextPrimaryColor(b);
        faded.setAlphaF(0.5);
        const QColor colour = selected ? primary : faded;
        QColor tint = primary;
        tint.setAlphaF(0.1);
        b->setIcon(Icons::icon(choice.icon, colour, 40));
        QFont f = b->font();
        f.setBold(selected);
        b->setFont(f);
        // The first arg() fills %1 with the radius; the call with three strings then fills %2 to
        // %4 in one pass. Only the selected button gets a tinted background and a border.
        b->setStyleSheet(
            u"QToolButton { border-radius: %1px; color: %2; background: %3; border: %4; }"_s
                .arg(std::min(choice.radius, 30))
                .arg(AppTheme::css(colour), selected ? AppTheme::css(tint) : u"transparent"_s,
                     selected ? u"2px solid "_s + AppTheme::css(primary) : u"none"_s));
    }
}

// `outcome` is a UserSettingsApi::WriteOutcome passed as an int. A completed write stays silent,
// because the change is already visible.
void GeneralSettingsPage::showOutcome(int outcome) {
    switch (UserSettingsApi::WriteOutcome(outcome)) {
    case UserSettingsApi::WriteOutcome::Written:
        break;
    case UserSettingsApi::WriteOutcome::Queued:
        SettingsMessages::note(this, u"سيتم الحفظ عند عودة الاتصال"_s);
        break;
    case UserSettingsApi::WriteOutcome::Refused:
        SettingsMessages::error(this, u"فشل الحفظ"_s);
        break;
    }
}

// Applies at once and leaves m_unsaved alone, which covers only the text size. Without a cache in
// the options, the box named "cache" is opened.
void GeneralSettingsPage::_toggleDarkMode(bool on) {
    m_dark = on;
    InterfaceChoices::setDarkMode(on, preferences(),
                                  m_options.cache ? m_options.cache : &Box::open(u"cache"_s));
}

void GeneralSettingsPage::_toggleAutoPlay(bool on) {
    m_autoPlay = on;
    InterfaceChoices::setAutoPlay(on, preferences());
}

// A preset brings its own factor. "custom" keeps the current one, so choosing it after "large"
// starts from the factor of "large". Only the preview changes until the save.
void GeneralSettingsPage::_changeFontScale(const QString& size) {
    m_fontScale = size;
    if (size != u"custom"_s)
        m_customFactor = InterfaceChoices::presetScale(size);
    m_unsaved = true;
    refresh();
}

// Any move of the slider selects "custom", even when it lands on a preset's factor. Step 60
// arrives here as 1.2.
void GeneralSettingsPage::_setCustomFontScale(double factor) {
    m_fontScale = u"custom"_s;
    m_customFactor = InterfaceChoices::clampScale(factor);
    m_unsaved = true;
    refresh();
}

QCoro::Task<> GeneralSettingsPage::_saveFontScaleChanges() {
    QPointer self{this};
    // Size and factor are copied before the await, so the notifiers and the request get the same
    // pair even if the slider moves meanwhile.
    const double factor = InterfaceChoices::clampScale(m_customFactor);
    const QString size = m_fontScale;
    {
        // The batch spans both notifier changes and ends with this block, so it is not held open
        // while the request is awaited.
        const LookChangeBatch oneRestyle;
        fontScaleNotifier().set(size);
        customFontScaleNotifier().set(factor);
    }
    // Both keys go out together, because _load() reads the size's name and its factor separately.
    const QJsonObject changes{{u"font_scale"_s, size}, {u"font_scale_value"_s, factor}};
    const UserSettingsApi::WriteOutcome outcome = co_await settings().updateSettings(changes);
    preferences().setString(InterfaceChoices::fontScaleKey, size);
    preferences().setDouble(InterfaceChoices::fontScaleValueKey, factor);
    if (!self)
        co_return;
    m_customFactor = factor;
    m_unsaved = false;
    refresh();
    showOutcome(int(outcome));
    Q_EMIT stored();
}

// Takes the style by value, so the coroutine has its own copy after the await. The page and the
// notifier change before the request, so the new look does not wait for the server, and a refused
// write shows an error without switching back.
QCoro::Task<> GeneralSettingsPage::_changeUiStyle(QString style) {
    QPointer self{this};
    m_uiStyle = style;
    refresh();
    uiStyleNotifier().set(style);
    const QJsonObject changes{{u"ui_style"_s, style}};
    const UserSettingsApi::WriteOutcome outcome = co_await settings().updateSettings(changes);
    preferences().setString(InterfaceChoices::uiStyleKey, style);
    if (!self)
        co_return;
    showOutcome(int(outcome));
    Q_EMIT stored();
}

} // namespace halvio
