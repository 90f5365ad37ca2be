/*
 * Shows the sound switch, the volume slider and the sample buttons, and keeps them in step with
 * the sound service. A user's change is written to the service first, then copied into the page's
 * fields, and refresh redraws all the controls from those fields. The same refresh fills the page
 * at the end of the constructor, after reading the service. Sounds that confirm a change are
 * played last, once the new setting is in place.
 */
#include "app/settings/sound_settings_page.h"

#include "app/core/app_theme.h"
#include "app/settings/settings_section.h"
#include "app/settings/switch_tile.h"
#include "app/sound/sound_service.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One row of the samples card. The name becomes the button's object name, and the member pointer
// selects which sound of the service the button plays.
struct Sample {
    QString name;
    QString title;
    QString description;
    QString icon;
    void (SoundService::*play)();
};

// Built on first use and kept for the program's life, so the references handed out stay valid.
const QList<Sample>& samples() {
    static const QList<Sample> all{
        {u"sample_reactions"_s, u"أصوات التفاعل"_s, u"الإعجاب، عدم الإعجاب، المشاركة، التعليق"_s,
         u"thumb_up"_s, &SoundService::playLikeSound},
        {u"sample_chat"_s, u"أصوات الدردشة"_s, u"إرسال واستلام الرسائل"_s, u"chat"_s,
         &SoundService::playMessageSentSound},
        {u"sample_notifications"_s, u"أصوات الإشعارات"_s, u"الإشعارات الجديدة"_s,
         u"notifications"_s, &SoundService::playNotificationSound},
        {u"sample_polls"_s, u"أصوات التصويت"_s, u"التصويت في الاستطلاعات"_s, u"poll"_s,
         &SoundService::playPollVoteSound},
        {u"sample_system"_s, u"أصوات النظام"_s, u"الرفع، النجاح، الخطأ، التحديث"_s, u"settings"_s,
         &SoundService::playUploadSound},
    };
    return all;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// Rounding comes before the cast because the product can fall just short: 0.29 * 100 is
// 28.999999999999996, which a bare cast would turn into 28%.
QString SoundSettingsPage::percent(double volume) {
    return QString::number(qint64(std::round(volume * 100))) + u"%"_s;
}

// A null service means the shared instance. The page keeps a reference, so a service passed in
// must outlive it.
SoundSettingsPage::SoundSettingsPage(SoundService* sounds, QWidget* parent)
    : SettingsPageFrame(u"إعدادات الأصوات"_s, u"sound_settings_page"_s, parent)
    , m_sounds(sounds ? *sounds : SoundService::instance()) {
    QVBoxLayout* col = content();

    m_enabled = new SwitchTile(u"تفعيل الأصوات"_s, u"تشغيل الأصوات عند التفاعل مع التطبيق"_s, true,
                               u"volume_up"_s, this);
    m_enabled->setObjectName(u"sound_enabled_switch"_s);
    connect(m_enabled, &SwitchTile::toggled, this, &SoundSettingsPage::_updateSoundEnabled);
    col->addWidget(new SettingsSection(QString(), QString(), {m_enabled}, this));

    auto* volumeCard = new QWidget(this);
    auto* vc = new QVBoxLayout(volumeCard);
    vc->addWidget(heading(u"مستوى الصوت"_s, volumeCard));
    auto* sliderRow = new QHBoxLayout;
    auto* low = new QLabel(volumeCard);
    auto* high = new QLabel(volumeCard);
    // One callback colours both icons. It is tied to the first label but also uses the second,
    // which works because both belong to the same card.
    AppTheme::onThemeChange(low, [low, high] {
        const QColor c = AppTheme::getIconColor(low);
        low->setPixmap(Icons::icon(u"volume_mute"_s, c, 20).pixmap(20, 20));
        high->setPixmap(Icons::icon(u"volume_up"_s, c, 20).pixmap(20, 20));
    });
    m_slider = new QSlider(Qt::Horizontal, volumeCard);
    m_slider->setObjectName(u"sound_volume_slider"_s);
    // The slider counts in whole tenths because QSlider holds integers: position 7 is sent on as 7
    // / 10.0 = 0.7. The page step of 1 keeps a click on the groove to a single tenth.
    m_slider->setRange(0, 10);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int step) { _updateVolume(step / 10.0); });
    sliderRow->addWidget(low);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(high);
    vc->addLayout(sliderRow);
    m_volumeLine = new QLabel(volumeCard);
    m_volumeLine->setObjectName(u"sound_volume_line"_s);
    vc->addWidget(m_volumeLine);
    col->addWidget(new SettingsSection(QString(), QString(), {volumeCard}, this));

    auto* kinds = new QWidget(this);
    auto* kc = new QVBoxLayout(kinds);
    kc->addWidget(heading(u"أنواع الأصوات"_s, kinds));
    kc->addWidget(new QLabel(u"يتضمن التطبيق الأصوات التالية:"_s, kinds));
    for (const Sample& sample : samples()) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(sample.title, kinds);
        QFont tf = title->font();
        tf.setWeight(QFont::DemiBold);
        title->setFont(tf);
        auto* description = new QLabel(sample.description, kinds);
        description->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(description);
        auto* play = new QPushButton(u"تجربة"_s, kinds);
        play->setObjectName(sample.name);
        play->setFlat(true);
        // The member pointer is copied into the lambda, and the call goes to this page's service,
        // not to the shared instance.
        connect(play, &QPushButton::clicked, this,
                [this, method = sample.play] { (m_sounds.*method)(); });
        // Collected so that refresh can enable and disable the buttons together with the switch.
        m_samples.append(play);
        row->addLayout(texts, 1);
        row->addWidget(play);
        kc->addLayout(row);
    }
    col->addWidget(new SettingsSection(QString(), QString(), {kinds}, this));

    auto* info = new QWidget(this);
    auto* ic = new QVBoxLayout(info);
    ic->addWidget(heading(u"معلومات"_s, info));
    for (const QString& line :
         {u"• يتم حفظ إعداداتك تلقائياً"_s, u"• الأصوات مصممة لتحسين تجربة الاستخدام"_s,
          u"• يمكنك تعطيل الأصوات في أي وقت"_s, u"• الأصوات تعمل مع الاهتزاز التفاعلي"_s})
        ic->addWidget(new QLabel(line, info));
    col->addWidget(new SettingsSection(QString(), QString(), {info}, this));
    col->addStretch(1);

    // Has to come last: refresh uses the switch, the slider, the volume line and the sample
    // buttons, so all must exist by now.
    _loadSettings();
}

// Reads the service into the page's copies, which replace the defaults of the fields.
void SoundSettingsPage::_loadSettings() {
    m_on = m_sounds.isEnabled();
    m_volume = m_sounds.volume();
    refresh();
}

// Redraws from m_on and m_volume alone, so callers update those first. With sounds off, the slider
// and the samples are disabled but the volume stays visible.
void SoundSettingsPage::refresh() {
    m_enabled->setValue(m_on);
    m_enabled->setIcon(m_on ? u"volume_up"_s : u"volume_off"_s);
    {
        // Moving the slider from code would otherwise emit valueChanged and run _updateVolume,
        // which writes to the service and plays a sound. A stored volume of 0.75 puts the slider
        // at round(7.5) = 8; unblocked, that would overwrite it with 0.8. Blocked, the line still
        // reads 75%.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::round(m_volume * 10)));
    }
    m_slider->setEnabled(m_on);
    m_slider->setToolTip(percent(m_volume));
    m_volumeLine->setText(u"مستوى الصوت الحالي: "_s + percent(m_volume));
    for (QPushButton* b : std::as_const(m_samples))
        b->setEnabled(m_on);
}

// The success sound confirms switching on, and it follows setSoundEnabled because sounds must be
// on to be heard. Switching off stays silent.
void SoundSettingsPage::_updateSoundEnabled(bool on) {
    m_sounds.setSoundEnabled(on);
    m_on = on;
    refresh();
    if (on)
        m_sounds.playSuccessSound();
}

void SoundSettingsPage::_updateVolume(double volume) {
    m_sounds.setVolume(volume);
    // Read back rather than copied from the argument, so the page shows the volume the service
    // actually holds.
    m_volume = m_sounds.volume();
    refresh();
    // Lets the user hear the new level at once.
    m_sounds.playLikeSound();
}

} // namespace halvio
