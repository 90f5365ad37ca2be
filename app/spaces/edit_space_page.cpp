/*
 * Edits an existing space in one scrolled form that is filled from the page's own copy, m_space.
 * Save reads the widgets, checks them with checkForm(), sends one SpaceEdit and closes the page
 * with true. The username and the websites take another path: each has its own page, whose result
 * is merged into m_space and shown by refreshLines(). Those two are therefore not part of what
 * Save sends.
 */
#include "app/spaces/edit_space_page.h"

#include "app/spaces/edit_space_username_page.h"
#include "app/spaces/manage_websites_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Gives an optional field its two states: "  " becomes no value, " abc " becomes "abc". An emptied
// field is thus sent as absent, not as an empty string.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

EditSpacePage::EditSpacePage(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_services(services)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"editSpacePage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* bar = SpaceUi::titleBar(this, u"تعديل المساحة"_s);
    m_save = SpaceUi::button(u"حفظ"_s, u"check"_s, u"editSpaceSave"_s, true, bar);
    connect(m_save, &QPushButton::clicked, this,
            [this] { spawn(_saveChanges(), u"edit space"_s); });
    // Relies on titleBar() giving the bar a QHBoxLayout; with another layout the cast would yield
    // null.
    qobject_cast<QHBoxLayout*>(bar->layout())->addWidget(m_save);
    root->addWidget(bar);
    QWidget* body = nullptr;
    QVBoxLayout* column = SpaceUi::scrolledColumn(this, root, &body);

    // Captures body by value, so it must stay below the scrolledColumn() call that sets the
    // pointer; defined earlier it would hold null.
    const auto field = [body](QVBoxLayout* into, const QString& label, const QString& value,
                              const QString& name, int max) {
        into->addWidget(SpaceUi::label(label, body, false, true));
        auto* edit = new QLineEdit(value, body);
        edit->setObjectName(name);
        // This also shortens text that is already in the field, so a stored value longer than max
        // is cut when the page opens.
        edit->setMaxLength(max);
        into->addWidget(edit);
        return edit;
    };
    // Each SpaceUi::card() call points this at the new card's column, so the fields that follow
    // land in the card made last. Moving a field past such a call moves it to another card.
    QVBoxLayout* card = nullptr;
    column->addWidget(SpaceUi::card(body, &card, u"المعلومات الأساسية"_s));
    m_name =
        field(card, u"اسم المساحة"_s, space.name, u"editSpaceName"_s, SpacesApi::kMaxNameLength);
    card->addWidget(SpaceUi::label(u"الوصف"_s, body, false, true));
    // No length limit can be set on this widget, so checkForm() tests the length on saving.
    m_description = new QPlainTextEdit(space.description, body);
    m_description->setObjectName(u"editSpaceDescription"_s);
    m_description->setMaximumHeight(120);
    card->addWidget(m_description);
    m_goal = field(card, u"الهدف"_s, space.goal.value_or(QString()), u"editSpaceGoal"_s, 1000);
    card->addWidget(SpaceUi::label(u"الفئة"_s, body, false, true));
    m_category = new QComboBox(body);
    m_category->setObjectName(u"editSpaceCategory"_s);
    for (SpaceCategory c : SpaceEnums::categories())
        m_category->addItem(SpaceEnums::label(c), int(c));
    // Uses the enum value as a row number, which needs categories() to list the values in order
    // from 0. Saving reads the item data instead.
    m_category->setCurrentIndex(int(space.category));
    card->addWidget(m_category);
    m_profession = field(card, u"المهنة"_s, space.profession.value_or(QString()),
                         u"editSpaceProfession"_s, 200);

    column->addWidget(SpaceUi::card(body, &card, u"إعدادات الخصوصية"_s));
    m_privacy = new QButtonGroup(this);
    // Row numbers are the button ids and are cast to and from SpacePrivacy, so the rows must keep
    // the order of the enum's values 0 to 2.
    const QList<std::pair<QString, QString>> rows{
        {u"عامة"_s, u"يمكن لأي شخص رؤية المساحة والمنشورات"_s},
        {u"خاصة"_s, u"المساحة مخفية ولا يمكن العثور عليها"_s},
        {u"للمتابعين فقط"_s, u"يمكن رؤية المساحة لكن المنشورات للمتابعين فقط"_s}};
    for (int i = 0; i < rows.size(); ++i) {
        auto* radio = new QRadioButton(rows[i].first + u" — "_s + rows[i].second, body);
        radio->setObjectName(u"editSpacePrivacy%1"_s.arg(i));
        m_privacy->addButton(radio, i);
        card->addWidget(radio);
    }
    // Needs a privacy value that has a row above; button() returns null for an unknown id.
    m_privacy->button(int(space.privacy))->setChecked(true);

    column->addWidget(SpaceUi::card(body, &card, u"اسم المستخدم"_s));
    // Starts empty, like the websites line further down; refreshLines() fills both at the end of
    // the constructor.
    m_usernameLine = SpaceUi::label(QString(), body);
    m_usernameLine->setObjectName(u"editSpaceUsernameLine"_s);
    card->addWidget(m_usernameLine);
    auto* username = SpaceUi::button(u"تعديل"_s, u"edit"_s, u"editSpaceUsername"_s, false, body);
    connect(username, &QPushButton::clicked, this,
            [this] { spawn(_editUsername(), u"space username"_s); });
    card->addWidget(username, 0, Qt::AlignLeft);

    column->addWidget(SpaceUi::card(body, &card, u"معلومات التواصل"_s));
    m_phone = field(card, u"رقم الهاتف"_s, space.phoneNumber.value_or(QString()),
                    u"editSpacePhone"_s, 50);
    m_email = field(card, u"البريد الإلكتروني"_s, space.email.value_or(QString()),
                    u"editSpaceEmail"_s, 320);
    m_website = field(card, u"الموقع الإلكتروني"_s, space.website.value_or(QString()),
                      u"editSpaceWebsite"_s, 2048);

    column->addWidget(SpaceUi::card(body, &card, u"وسائل التواصل الاجتماعي"_s));
    // A network without a stored link gets an empty field. The fields are kept in m_links under
    // the network's name, which saveOnce() uses again as the key of the link.
    for (const QString& network : socialNetworks())
        m_links.insert(network, field(card, network, space.socialLinks.value(network),
                                      u"editSpaceSocial_"_s + network, 2048));

    column->addWidget(SpaceUi::card(body, &card, u"المواقع الإلكترونية"_s));
    m_websitesLine = SpaceUi::label(QString(), body);
    m_websitesLine->setObjectName(u"editSpaceWebsitesLine"_s);
    card->addWidget(m_websitesLine);
    card->addWidget(
        SpaceUi::label(u"إدارة المواقع الإلكترونية الخاصة بالمساحة"_s, body, false, true));
    auto* manage = SpaceUi::button(u"إدارة"_s, u"settings"_s, u"editSpaceWebsites"_s, false, body);
    connect(manage, &QPushButton::clicked, this,
            [this] { spawn(_manageWebsites(), u"space websites"_s); });
    card->addWidget(manage, 0, Qt::AlignLeft);
    column->addStretch(1);
    refreshLines();
}

EditSpacePage::~EditSpacePage() = default;

// Each string is at once the label, the key in the stored links and the end of the object name, so
// renaming one would leave links saved under the old key without a field.
const QStringList& EditSpacePage::socialNetworks() {
    static const QStringList networks{u"facebook"_s, u"instagram"_s, u"x"_s,        u"youtube"_s,
                                      u"linkedin"_s, u"tiktok"_s,    u"telegram"_s, u"whatsapp"_s};
    return networks;
}

// Returns the first problem found, or an empty string. Unlike in the creation wizard, an empty
// description is accepted here. The map must hold no empty links, since each value has to be
// openable; saveOnce() leaves them out beforehand.
QString EditSpacePage::checkForm(const QString& name, const QString& description,
                                 const QString& website, const QMap<QString, QString>& links) {
    if (name.trimmed().isEmpty())
        return u"يرجى إدخال اسم المساحة"_s;
    if (description.size() > SpacesApi::kMaxDescriptionLength)
        return u"الوصف طويل جدًا: الحد 5000 حرف"_s;
    if (!website.trimmed().isEmpty() && !SpacesApi::isOpenableLink(website))
        return u"رابط الموقع يجب أن يبدأ بـ http أو https"_s;
    // QMap runs in key order, so with bad links for both x and facebook the message names
    // facebook.
    for (auto it = links.begin(); it != links.end(); ++it)
        if (!SpacesApi::isOpenableLink(it.value()))
            return u"رابط "_s + it.key() + u" يجب أن يبدأ بـ http أو https"_s;
    return {};
}

// Reads m_space and not the form, so call it after m_space changes. A missing username and an
// empty one give the same text.
void EditSpacePage::refreshLines() {
    m_usernameLine->setText(m_space.username && !m_space.username->isEmpty()
                                ? TextDirection::isolate(u"@"_s + *m_space.username)
                                : u"لم يتم تعيين اسم مستخدم"_s);
    m_websitesLine->setText(m_space.websites.isEmpty()
                                ? u"لا توجد مواقع إلكترونية"_s
                                : QString::number(m_space.websites.size()) + u" موقع إلكتروني"_s);
}

QCoro::Task<> EditSpacePage::_editUsername() {
    QPointer self{this};
    const PageResult shown =
        Navigator::of(this).push(new EditSpaceUsernamePage(m_space, m_services));
    const QVariant saved = co_await shown;
    // An invalid result means there is nothing to take over, and m_space stays as it was.
    if (!self || !saved.isValid())
        co_return;
    // The saved piece goes into this page's own copy.
    m_space = EditSpaceUsernamePage::withSaved(m_space, saved);
    // Only the two summary lines are redrawn, so unsaved text in the other fields survives a visit
    // to the username page.
    refreshLines();
}

QCoro::Task<> EditSpacePage::_manageWebsites() {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new ManageWebsitesPage(m_space, m_services));
    const QVariant saved = co_await shown;
    if (!self || !saved.isValid())
        co_return;
    // Builds on the current m_space, so a username saved earlier in this visit is passed along to
    // the merge.
    m_space = ManageWebsitesPage::withSaved(m_space, saved);
    refreshLines();
}

QCoro::Task<> EditSpacePage::_saveChanges() {
    return m_saveFlight.run([this] { return saveOnce(); });
}

// Works in a fixed order: gather and check, build the edit, disable the button, then await. A
// refusal returns before the button is disabled, so there is nothing to undo.
QCoro::Task<> EditSpacePage::saveOnce() {
    QPointer self{this};
    QMap<QString, QString> links;
    // Blank fields are skipped, so clearing a link removes its key from the map that is sent.
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (const QString v = it.value()->text().trimmed(); !v.isEmpty())
            links.insert(it.key(), v);
    const QString refusal =
        checkForm(m_name->text(), m_description->toPlainText(), m_website->text(), links);
    if (!refusal.isEmpty()) {
        SpaceUi::failure(this, refusal);
        co_return;
    }
    SpacesApi::SpaceEdit edit;
    edit.name = m_name->text().trimmed();
    edit.description = m_description->toPlainText().trimmed();
    edit.goal = trimmedOrNone(m_goal->text());
    // Taken from the item data, not from the row number.
    edit.category = SpaceCategory(m_category->currentData().toInt());
    edit.profession = trimmedOrNone(m_profession->text());
    edit.privacy = SpacePrivacy(m_privacy->checkedId());
    edit.phoneNumber = trimmedOrNone(m_phone->text());
    edit.email = trimmedOrNone(m_email->text());
    edit.website = trimmedOrNone(m_website->text());
    edit.socialLinks = links;
    m_save->setEnabled(false);
    // A local copy lives in the coroutine's frame and stays valid during the await even if the
    // page, and m_space with it, is destroyed.
    const QString id = m_space.id;
    try {
        const Space saved = co_await m_api->updateSpace(id, edit);
        // The page may have been closed during the request; the save itself has gone through, but
        // there is no one left to tell.
        if (!self)
            co_return;
        m_space = saved;
        // Shown on the window because the pop on the next line closes this page; a failure is
        // shown on the page itself, which stays open.
        SpaceUi::success(window(), u"تم حفظ التغييرات بنجاح"_s);
        Navigator::of(this).pop(true);
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Only a failed save gets here. After a successful one the button stays disabled, so it cannot
    // start a second save while the page closes.
    m_save->setEnabled(true);
}

} // namespace halvio
