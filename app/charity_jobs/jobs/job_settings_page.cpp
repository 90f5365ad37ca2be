/*
 * Lets the user edit five job switches and hands them back as a map. The constructor copies the
 * given values into members, each switch writes its own member when toggled, and saving pops the
 * page with result(). The JobSettings object passed in is never changed, so leaving without saving
 * needs no undo.
 */
#include "app/charity_jobs/jobs/job_settings_page.h"

#include "app/charity_jobs/jobs/coming_soon_badge.h"
#include "app/charity_jobs/jobs/jobs_widgets.h"
#include "app/settings/settings_section.h"
#include "app/settings/switch_tile.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

JobSettingsPage::JobSettingsPage(const JobSettings& values, QWidget* parent)
    : SettingsPageFrame(u"إعدادات الوظائف"_s, u"jobSettingsPage"_s, parent)
    , _showEmail(values.showEmail)
    , _allowDirectMessages(values.allowDirectMessages)
    , _notifyContactRequests(values.notifyContactRequests)
    , _notifyJobOffers(values.notifyJobOffers)
    , _notifyProfileViews(values.notifyProfileViews) {
    QVBoxLayout* col = content();
    // Creates a switch bound to one setting. The value is taken by reference and the handler keeps
    // that reference after this call returns, so only a member of the page may be passed; a local
    // variable would be gone by the first toggle. With the page as context, the connection ends
    // together with the member it writes.
    const auto addSwitch = [this](SettingsSection* section, const QString& name,
                                  const QString& title, const QString& subtitle, bool& value) {
        // The member gives the tile its starting state, so the values have to be copied in before
        // the rows are built, as the initializer list does.
        auto* tile = new SwitchTile(title, subtitle, value, QString(), this);
        tile->setObjectName(name);
        connect(tile, &SwitchTile::toggled, this, [&value](bool on) { value = on; });
        section->addRow(tile);
    };

    col->addWidget(JobsWidgets::bold(u"الخصوصية"_s, this));
    auto* privacy = new SettingsSection(QString(), QString(), {}, this);
    // The phone row is built by hand from labels and a badge. It has no switch, no member behind
    // it and no entry in result().
    auto* phone = new QWidget(this);
    phone->setObjectName(u"jobsPhoneTile"_s);
    auto* ph = new QHBoxLayout(phone);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(u"إظهار رقم الهاتف"_s, phone));
    texts->addWidget(JobsWidgets::grey(u"ميزة قيد التطوير - غير متاحة حالياً"_s, phone, 0.9));
    ph->addLayout(texts, 1);
    ph->addWidget(new ComingSoonBadge(u"قريباً"_s, QColor(QRgb(0xFF9800)), 10, phone));
    privacy->addRow(phone);
    addSwitch(privacy, u"jobsShowEmail"_s, u"إظهار البريد الإلكتروني"_s,
              u"السماح برؤية بريدك الإلكتروني"_s, _showEmail);
    addSwitch(privacy, u"jobsAllowDirectMessages"_s, u"السماح بالرسائل المباشرة"_s,
              u"تمكين الرسائل المباشرة من أصحاب العمل"_s, _allowDirectMessages);
    col->addWidget(privacy);

    col->addWidget(JobsWidgets::bold(u"الإشعارات"_s, this));
    auto* notify = new SettingsSection(QString(), QString(), {}, this);
    addSwitch(notify, u"jobsNotifyContactRequests"_s, u"طلبات التواصل"_s,
              u"إشعار عند وصول طلب تواصل جديد"_s, _notifyContactRequests);
    addSwitch(notify, u"jobsNotifyJobOffers"_s, u"عروض الوظائف"_s,
              u"إشعار عند وصول عرض وظيفة جديد"_s, _notifyJobOffers);
    addSwitch(notify, u"jobsNotifyProfileViews"_s, u"مشاهدات الملف"_s,
              u"إشعار عند مشاهدة ملفك المهني"_s, _notifyProfileViews);
    col->addWidget(notify);

    auto* save = new QPushButton(u"حفظ الإعدادات"_s, this);
    save->setObjectName(u"jobsSaveSettings"_s);
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &JobSettingsPage::_saveAndClose);
    col->addWidget(save);
    col->addStretch();
}

// Builds the map from the members at the moment of the call, so it includes toggles that have not
// been saved yet. The keys are what the receiver looks the values up by; a new setting needs a
// member, a switch and an entry here.
QVariantMap JobSettingsPage::result() const {
    return {{u"showEmail"_s, _showEmail},
            {u"allowDirectMessages"_s, _allowDirectMessages},
            {u"notifyContactRequests"_s, _notifyContactRequests},
            {u"notifyJobOffers"_s, _notifyJobOffers},
            {u"notifyProfileViews"_s, _notifyProfileViews}};
}

// Closes the page through its navigator and passes the five values along as the result.
void JobSettingsPage::_saveAndClose() {
    Navigator::of(this).pop(result());
}

} // namespace halvio::jobs
