/*
 * Edits a list of websites in memory and sends it as a whole on save. addEntry and the remove
 * buttons change m_websites and then call showRows, which rebuilds the rows from it; nothing is
 * sent until saveOnce. The stored list travels back through Navigator as a list of variant maps,
 * which withSaved turns into websites again for the opener.
 */
#include "app/spaces/manage_websites_page.h"

#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ManageWebsitesPage::ManageWebsitesPage(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this))
    , m_websites(space.websites) {
    setObjectName(u"manageWebsitesPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"المواقع الإلكترونية"_s));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    QVBoxLayout* form = nullptr;
    body->addWidget(SpaceUi::card(this, &form, u"إضافة موقع"_s));
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"websiteName"_s);
    m_name->setPlaceholderText(u"اسم الموقع"_s);
    m_name->setMaxLength(200);
    form->addWidget(m_name);
    m_url = new QLineEdit(this);
    m_url->setObjectName(u"websiteUrl"_s);
    m_url->setPlaceholderText(u"https://example.com"_s);
    // An address reads left to right even on a right-to-left page.
    m_url->setLayoutDirection(Qt::LeftToRight);
    m_url->setMaxLength(2048);
    form->addWidget(m_url);
    auto* add = SpaceUi::button(u"إضافة"_s, u"add"_s, u"websiteAdd"_s, false, this);
    connect(add, &QPushButton::clicked, this, [this] { addEntry(); });
    form->addWidget(add);
    m_list = new QVBoxLayout;
    body->addLayout(m_list);
    auto* save = SpaceUi::button(u"حفظ"_s, u"check"_s, u"websitesSave"_s, true, this);
    connect(save, &QPushButton::clicked, this, [this] { spawn(_save(), u"space websites"_s); });
    body->addWidget(save);
    body->addStretch(1);
    root->addLayout(body, 1);
    showRows();
}

ManageWebsitesPage::~ManageWebsitesPage() = default;

// The reverse of the conversion in saveOnce, so the two must change together. An empty list is
// passed on as an empty list of websites.
Space ManageWebsitesPage::withSaved(const Space& space, const QVariant& saved) {
    QList<Website> sites;
    for (const QVariant& v : saved.toList())
        sites.append(Website::fromJson(QJsonObject::fromVariantMap(v.toMap())));
    Space::Changes c;
    c.websites = sites;
    return space.copyWith(c);
}

// Returns the first refusal only: with both fields wrong, the missing name is reported and the
// link is not looked at.
QString ManageWebsitesPage::checkEntry(const QString& name, const QString& url) {
    if (name.trimmed().isEmpty())
        return u"اسم الموقع مطلوب"_s;
    if (!SpacesApi::isOpenableLink(url))
        return u"رابط غير صالح: يجب أن يبدأ بـ http أو https"_s;
    return {};
}

// The fields are cleared only once the entry is accepted, so refused input stays there to be
// corrected. Text left in them without pressing add is not part of a save.
void ManageWebsitesPage::addEntry() {
    const QString refusal = checkEntry(m_name->text(), m_url->text());
    if (!refusal.isEmpty()) {
        SpaceUi::failure(this, refusal);
        return;
    }
    // The current time in milliseconds serves as the new entry's id.
    Website w{QString::number(QDateTime::currentMSecsSinceEpoch()), m_name->text().trimmed(),
              m_url->text().trimmed()};
    if (m_websites.contains(w)) {
        SpaceUi::failure(this, u"هذا الموقع مضاف بالفعل"_s);
        return;
    }
    m_websites.append(w);
    m_name->clear();
    m_url->clear();
    showRows();
}

// Must run after each change to m_websites, because the remove buttons hold positions in it. With
// three entries, removing position 0 moves the others to 0 and 1, and only new rows carry those
// numbers.
void ManageWebsitesPage::showRows() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // The remove button that was clicked sits inside one of these rows and is still emitting
        // its signal, so the row may not be deleted at once.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_websites.isEmpty())
        m_list->addWidget(SpaceUi::label(u"لا توجد مواقع إلكترونية"_s, this, false, true));
    for (int i = 0; i < m_websites.size(); ++i) {
        auto* row = new QWidget(this);
        row->setObjectName(u"websiteRow"_s);
        auto* line = new QHBoxLayout(row);
        line->addWidget(SpaceUi::label(m_websites[i].name + u" — "_s + m_websites[i].url, row), 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(u"websiteRemove"_s);
        remove->setIcon(Icons::icon(u"delete"_s, QColor(0xE5, 0x39, 0x35)));
        remove->setToolTip(u"حذف"_s);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // A removed row lives on until the event loop deletes it. Once the only entry is gone,
            // position 0 fails this test against size 0 and removeAt is not called.
            if (i < m_websites.size())
                m_websites.removeAt(i);
            showRows();
        });
        line->addWidget(remove);
        m_list->addWidget(row);
    }
}

// Here m_save is the guard that runs the task, not the button, which is a local of the
// constructor.
QCoro::Task<> ManageWebsitesPage::_save() {
    return m_save.run([this] { return saveOnce(); });
}

QCoro::Task<> ManageWebsitesPage::saveOnce() {
    QPointer self{this};
    const QString id = m_space.id;
    // A copy, so edits made while the request is under way do not change what is sent.
    const QList<Website> list = m_websites;
    try {
        const QList<Website> stored = co_await m_api->updateSpaceWebsites(id, list);
        if (!self)
            co_return;
        // Built from the list the request returned, not from the one sent, so the opener gets what
        // was stored.
        QVariantList out;
        for (const Website& w : stored)
            out.append(w.toJson().toVariantMap());
        SpaceUi::success(window(), u"تم حفظ المواقع الإلكترونية"_s);
        Navigator::of(this).pop(out);
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The page stays open and m_websites is untouched, so the same list can be saved again.
        SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
}

} // namespace halvio
