/*
 * Builds the privacy page from one static table and keeps its controls in step with the stored
 * settings. The constructor turns each table row into a switch or a combo box, files it under the
 * row's key and starts _load, which fills the controls from the fetched values. A change by the
 * user goes to _saveSetting with that same key, and a refused change runs _load again. The key
 * therefore ties together the table row, the control, the stored value and the saved signal.
 */
#include "app/settings/privacy_settings_page.h"

#include "app/core/user_settings_api.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/switch_tile.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Rows of one section must stay next to each other, because the constructor starts a new heading
// whenever the section differs from the row before. Keys must be unique, since they index the two
// hashes. The trailing flags are isSwitch, fallback and includeNone; a row that stops early takes
// the defaults from the struct, so the lists offer "none" except post_visibility, which sets the
// last flag to false.
const QList<PrivacySettingsPage::Setting>& PrivacySettingsPage::settingsList() {
    static const QList<Setting> all{
        {u"أمان الحساب"_s, u"profile_locked"_s, u"قفل الملف الشخصي"_s,
         u"عند التفعيل، لن يرى الغرباء منشوراتك أو صورك. سيتمكنون فقط من رؤية اسمك وصورتك الشخصية."_s,
         true, false},
        {u"المعلومات الشخصية"_s, u"show_phone_number"_s, u"إظهار رقم الهاتف"_s,
         u"السماح للآخرين برؤية رقم هاتفك في صفحة ملفك الشخصي"_s, true, false},
        {u"المعلومات الشخصية"_s, u"show_email"_s, u"إظهار البريد الإلكتروني"_s,
         u"عند التفعيل، سيظهر بريدك الإلكتروني في قسم \"حول\" في ملفك الشخصي للجميع."_s, true,
         false},
        {u"النشاط والحالة"_s, u"show_last_seen"_s, u"إظهار آخر ظهور"_s,
         u"السماح للآخرين بمعرفة وقت آخر استخدام لك للتطبيق في المحادثات. عند إيقافه، لن تتمكن من رؤية آخر ظهور للآخرين."_s,
         true, true},
        {u"النشاط والحالة"_s, u"show_online_status"_s, u"إظهار الحالة الحالية (متصل)"_s,
         u"إظهار النقطة الخضراء عندما تكون متصلاً بالتطبيق. عند إيقافه، لن تظهر متصلاً ولن ترى حالة اتصال الآخرين."_s,
         true, true},
        {u"الخصوصية المتقدمة"_s, u"privacy_stories"_s, u"من يستطيع رؤية قصصي؟"_s,
         u"تحديد من يمكنه مشاهدة القصص التي تنشرها"_s, false},
        {u"الخصوصية المتقدمة"_s, u"privacy_comments"_s, u"من يستطيع التعليق على منشوراتي؟"_s,
         u"التحكم في من يُسمح له بكتابة تعليقات على منشوراتك"_s, false},
        {u"الخصوصية المتقدمة"_s, u"post_visibility"_s, u"من يستطيع رؤية منشوراتي؟"_s,
         u"تحديد من يمكنه مشاهدة منشوراتك الشخصية الجديدة"_s, false, false, false},
        {u"الخصوصية المتقدمة"_s, u"privacy_reactions"_s, u"من يستطيع التفاعل مع منشوراتي؟"_s,
         u"التحكم في من يُسمح له بالإعجاب أو التفاعل مع منشوراتك"_s, false},
        {u"الخصوصية المتقدمة"_s, u"privacy_messages"_s, u"من يستطيع مراسلتي؟"_s,
         u"تحديد من يمكنه بدء محادثات خاصة معك"_s, false},
    };
    return all;
}

// A missing, null, non-string or empty value reads as "everyone". Other text passes through
// unchecked: "followers" stays "followers", and an unknown word is returned as it is, to be sorted
// out by the lookup in _load.
QString PrivacySettingsPage::audienceOf(const QJsonValue& stored) {
    if (!stored.isString() || stored.toString().isEmpty())
        return u"everyone"_s;
    const QString text = stored.toString();
    return text == u"public"_s ? u"everyone"_s : text;
}

PrivacySettingsPage::PrivacySettingsPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"إعدادات الخصوصية"_s, u"privacy_settings_page"_s, parent)
    , m_options(options) {
    QVBoxLayout* col = content();
    QString section;
    SettingsSection* panel = nullptr;
    for (const Setting& s : settingsList()) {
        // `section` starts empty and the table's sections are not, so the first row takes this
        // branch and `panel` is set before the first addRow.
        if (s.section != section) {
            section = s.section;
            auto* title = new QLabel(section, this);
            QFont f = title->font();
            f.setBold(true);
            title->setFont(f);
            col->addWidget(title);
            panel = new SettingsSection(QString(), QString(), {}, this);
            col->addWidget(panel);
        }
        if (s.isSwitch) {
            auto* tile = new SwitchTile(s.label, s.description, s.fallback, QString(), this);
            tile->setObjectName(s.key);
            connect(tile, &SwitchTile::toggled, this, [this, key = s.key](bool on) {
                spawn(_saveSetting(key, on), u"privacy setting"_s);
            });
            m_switches.insert(s.key, tile);
            panel->addRow(tile);
            continue;
        }
        auto* card = new QWidget(this);
        auto* cl = new QVBoxLayout(card);
        auto* label = new QLabel(s.label, card);
        QFont lf = label->font();
        lf.setWeight(QFont::DemiBold);
        label->setFont(lf);
        auto* description = new QLabel(s.description, card);
        description->setWordWrap(true);
        auto* list = new QComboBox(card);
        list->setObjectName(s.key);
        list->setAccessibleName(s.label);
        list->addItem(u"الجميع"_s, u"everyone"_s);
        list->addItem(u"المتابعون فقط"_s, u"followers"_s);
        // A list without this entry cannot show a stored "none": findData then gives -1 in _load
        // and the box stays without a selection.
        if (s.includeNone)
            list->addItem(u"لا أحد"_s, u"none"_s);
        // `activated` fires only when the user picks an entry, so filling the list in _load does
        // not save it back. The item data carries the stored word; the visible text is only the
        // label.
        connect(list, &QComboBox::activated, this, [this, list, key = s.key](int index) {
            spawn(_saveSetting(key, list->itemData(index).toString()), u"privacy setting"_s);
        });
        cl->addWidget(label);
        cl->addWidget(description);
        cl->addWidget(list);
        m_lists.insert(s.key, list);
        panel->addRow(card);
    }
    col->addStretch(1);
    // Switched on before _load is called, because a QCoro task runs at once up to its first
    // suspension; a load that finished straight away would otherwise have its setLoading(false)
    // overwritten.
    setLoading(true);
    spawn(_load(), u"privacy settings load"_s);
}

UserSettingsApi& PrivacySettingsPage::settings() const {
    return *m_options.settings;
}

QCoro::Task<> PrivacySettingsPage::_load() {
    // The page can be destroyed while the request is pending, so members are touched after the
    // await only if this pointer still holds.
    QPointer self{this};
    const JsonRow stored = co_await settings().fetchSettings();
    if (!self)
        co_return;
    const QJsonObject& map = stored.map();
    // Relies on the constructor having made a control for each table row; a key absent from the
    // hash would give a null pointer here.
    for (const Setting& s : settingsList()) {
        const QJsonValue v = map.value(s.key);
        if (s.isSwitch) {
            // Only a real JSON boolean counts. For show_email, a stored false switches it off,
            // while null, no entry or the text "false" gives the row's fallback, true.
            m_switches.value(s.key)->setValue(v.isBool() ? v.toBool() : s.fallback);
            continue;
        }
        QComboBox* list = m_lists.value(s.key);
        const QSignalBlocker quiet(list);
        // A value the list does not offer shows nothing selected.
        list->setCurrentIndex(list->findData(audienceOf(v)));
    }
    setLoading(false);
    Q_EMIT loaded();
}

// Key and value are taken by value because the coroutine frame outlives the call; references to
// the caller's temporaries would dangle after the first suspension.
QCoro::Task<> PrivacySettingsPage::_saveSetting(QString key, QJsonValue value) {
    QPointer self{this};
    const QJsonObject changes{{key, value}};
    const UserSettingsApi::WriteOutcome outcome = co_await settings().updateSettings(changes);
    if (!self)
        co_return;
    if (outcome == UserSettingsApi::WriteOutcome::Refused) {
        SettingsMessages::error(this, u"فشل الحفظ: "_s + u"رفض الخادم التغيير"_s);
        // Reloads the whole page, not just this key, so the refused choice is replaced by the
        // stored one. The reload suspends again, hence the second check of `self`.
        co_await _load();
        if (!self)
            co_return;
    } else if (outcome == UserSettingsApi::WriteOutcome::Queued) {
        SettingsMessages::note(this, u"سيتم الحفظ عند عودة الاتصال"_s);
    }
    // Reached after a refusal and a queued write too, so it marks the end of the attempt and not
    // that the backend stored the value.
    Q_EMIT saved(key);
}

} // namespace halvio
