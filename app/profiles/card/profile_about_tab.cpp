/*
 * Builds the sections of the about tab from a profile state. setState() stores a copy and calls
 * build(), which makes a whole new content widget and puts it in the scroll area in place of the
 * old one. Nothing is updated row by row, so pointers obtained from sections() are dead after the
 * next setState(). The constructor calls build() as well, so the tab has sections before the first
 * state arrives.
 */
#include "app/profiles/card/profile_about_tab.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_info_row.h"
#include "app/profiles/card/profile_section.h"
#include "app/profiles/card/social_links.h"
#include "app/profiles/card/wrap_layout.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileAboutTab::ProfileAboutTab(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this)) {
    setObjectName(u"profileAboutTab"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
    build();
}

void ProfileAboutTab::setState(const ProfileViewState& state) {
    m_state = state;
    build();
}

// Searches the current content at all depths; the list is empty when the scroll area holds no
// widget.
QList<ProfileSection*> ProfileAboutTab::sections() const {
    return m_scroll->widget() ? m_scroll->widget()->findChildren<ProfileSection*>()
                              : QList<ProfileSection*>{};
}

QWidget* ProfileAboutTab::chipsOf(const QStringList& items) {
    auto* box = new QWidget;
    box->setObjectName(u"interestChips"_s);
    auto* wrap = new WrapLayout(8, 8, box);
    wrap->setContentsMargins(16, 8, 16, 8);
    for (const QString& item : items) {
        auto* chip = ProfileCardStyle::label(item, 12, QFont::Normal, {}, box);
        chip->setObjectName(u"interestChip"_s);
        chip->setStyleSheet(
            u"QLabel { border: 1px solid %1; border-radius: 12px; padding: 4px 10px; }"_s.arg(
                ProfileCardStyle::border(this).name()));
        wrap->addWidget(chip);
    }
    return box;
}

// An entry is either an object or a plain value. {"name": "French", "level": "B2"} fills both
// labels. The plain string "French" is itself the name; toObject() turns it into an empty map, so
// the level lookup finds nothing.
QWidget* ProfileAboutTab::languageLine(const QJsonValue& entry) {
    const QJsonObject map = entry.toObject();
    const QString name = entry.isObject() ? ProfileCardText::textOf(map.value(u"name"_s))
                                          : ProfileCardText::textOf(entry);
    const QString level = ProfileCardText::textOf(map.value(u"level"_s));
    auto* line = new QWidget;
    line->setObjectName(u"languageLine"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 6, 16, 6);
    auto* dot = ProfileCardStyle::label(u"•"_s, 10, QFont::Normal, QColor(Qt::gray), line);
    row->addWidget(dot);
    row->addWidget(ProfileCardStyle::label(name, 14, QFont::Bold, {}, line));
    row->addStretch(1);
    row->addWidget(ProfileCardStyle::label(level, 12, QFont::Normal, QColor(Qt::gray), line));
    return line;
}

void ProfileAboutTab::build() {
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(16);
    const auto& s = m_state;
    const auto text = [&s](const QString& key) { return ProfileCardText::textOf(s.field(key)); };
    const auto row = [](const QString& label, const QString& value, const QString& icon,
                        bool link = false, bool copyable = false) -> QWidget* {
        return new ProfileInfoRow(label, value, icon, link, copyable);
    };

    QList<QWidget*> account;
    // The id row is left out until a profile with an id is there, while the join date below is
    // added in either case.
    if (s.profile && s.profile->contains(u"id"_s))
        account.append(row(u"معرف المستخدم"_s, text(u"id"_s), u"fingerprint"_s, false, true));
    account.append(row(u"تاريخ الانضمام"_s, ProfileCardText::firstTen(s.field(u"created_at"_s)),
                       u"calendar_today"_s));
    list->addWidget(new ProfileSection(u"معلومات الحساب"_s, u"badge"_s, account, true));

    QList<QWidget*> contact;
    // The test comes before the row is made, so a hidden number does not end up in any widget. A
    // new private field needs the same kind of test here.
    if (s.isOwnProfile || s.showPhoneNumber)
        contact.append(row(u"رقم الهاتف"_s, text(u"phone"_s), u"phone"_s));
    if (s.isOwnProfile || s.showEmail)
        contact.append(row(u"البريد الإلكتروني"_s, text(u"email"_s), u"email"_s));
    contact.append(row(u"الموقع"_s, text(u"website"_s), u"language"_s, true));
    list->addWidget(new ProfileSection(u"معلومات الاتصال"_s, u"contact_phone"_s, contact, true));

    QList<QWidget*> personal;
    personal.append(row(u"الجنس"_s, ProfileCardText::genderWord(s.field(u"gender"_s)), u"wc"_s));
    // Same rule as for phone and e-mail, with its own switch.
    if (s.isOwnProfile || s.showBirthDate)
        personal.append(row(u"تاريخ الميلاد"_s, ProfileCardText::firstTen(s.field(u"birth_date"_s)),
                            u"cake"_s));
    personal.append(row(u"الحالة الاجتماعية"_s,
                        ProfileCardText::maritalWord(s.field(u"marital_status"_s)), u"favorite"_s));
    personal.append(row(u"البلد"_s, text(u"country"_s), u"flag"_s));
    personal.append(row(u"المدينة"_s, text(u"city"_s), u"location_city"_s));
    list->addWidget(new ProfileSection(u"المعلومات الشخصية"_s, u"person"_s, personal, true));

    QList<QWidget*> work;
    // The category row is added only when it has text; work and education are added even when
    // empty.
    if (!text(u"profile_category"_s).isEmpty())
        work.append(row(u"التصنيف المهني"_s, text(u"profile_category"_s), u"badge"_s));
    work.append(row(u"العمل"_s, text(u"work"_s), u"work"_s));
    work.append(row(u"الدراسة"_s, text(u"education"_s), u"school"_s));
    list->addWidget(new ProfileSection(u"المعلومات المهنية"_s, u"work"_s, work, false));

    // interestsOf() may hold no value, and then the section is left out altogether.
    if (const auto interests = ProfileCardText::interestsOf(s.field(u"interests"_s)))
        list->addWidget(
            new ProfileSection(u"الاهتمامات"_s, u"local_offer"_s, {chipsOf(*interests)}, false));

    // toArray() gives an empty array for a missing field or a value of another type, so either
    // just drops the section.
    const QJsonArray languages = s.field(u"languages"_s).toArray();
    if (!languages.isEmpty()) {
        QList<QWidget*> lines;
        for (const auto& entry : languages)
            lines.append(languageLine(entry));
        list->addWidget(new ProfileSection(u"اللغات"_s, u"language"_s, lines, false));
    }

    // Always present, even with no chip: a section with only an empty box draws nothing.
    list->addWidget(new ProfileSection(u"التواصل الاجتماعي"_s, u"share"_s,
                                       {new SocialLinks(s.profile.value_or(QJsonObject{}))},
                                       false));
    if (s.isOwnProfile)
        list->addSpacing(30);
    list->addStretch(1);
    // takeWidget() hands ownership back, so the old content has to be deleted here; on the first
    // build it is null and the delete does nothing. setWidget() comes last because the content
    // needs its layout before it goes into the scroll area.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
}

} // namespace halvio
