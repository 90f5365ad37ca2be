/*
 * Builds the page that lists a space's followers and narrows the list as the user types. Loading
 * stores the whole list in m_followers, and showRows redraws from that list, the m_loading flag
 * and the search text, so typing filters locally without another request. The constructor draws
 * once and then starts the first load; the refresh button starts the same load later.
 */
#include "app/spaces/space_followers_page.h"

#include "app/core/loading_spinner.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/person_row.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceFollowersPage::SpaceFollowersPage(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this))
    , m_follows(*services.follows) {
    setObjectName(u"spaceFollowersPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"متابعو المساحة"_s));
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"spaceFollowersSearch"_s);
    m_search->setPlaceholderText(u"ابحث بالاسم أو اسم المستخدم أو المعرف"_s);
    m_search->setClearButtonEnabled(true);
    // showRows writes into m_list, which is created further down; nothing sets the search text
    // before then.
    connect(m_search, &QLineEdit::textChanged, this, [this] { showRows(); });
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 4, 12, 4);
    searchRow->addWidget(m_search);
    root->addLayout(searchRow);
    auto* refresh =
        SpaceUi::button(u"تحديث"_s, u"refresh"_s, u"spaceFollowersRefresh"_s, false, this);
    connect(refresh, &QPushButton::clicked, this,
            [this] { spawn(_loadFollowers(), u"space followers"_s); });
    searchRow->addWidget(refresh, 0, Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    showRows();
    spawn(_loadFollowers(), u"space followers"_s);
}

SpaceFollowersPage::~SpaceFollowersPage() = default;

// Matches a person when the trimmed, lower-cased search occurs anywhere in the name, user name or
// id: " AB1 " becomes "ab1" and finds the id "x-ab1-9". A blank search returns everyone, and the
// order is kept.
QList<SpacePerson> SpaceFollowersPage::filtered(const QList<SpacePerson>& people,
                                                const QString& search) {
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return people;
    QList<SpacePerson> out;
    for (const SpacePerson& p : people)
        if (p.name.toLower().contains(needle) || p.username.toLower().contains(needle) ||
            p.id.toLower().contains(needle))
            out.append(p);
    return out;
}

QCoro::Task<> SpaceFollowersPage::_loadFollowers() {
    QPointer self{this};
    m_loading = true;
    showRows();
    // The coroutine keeps its own copy of the id, which stays valid across the wait even if the
    // page is destroyed.
    const QString id = m_space.id;
    const QList<SpacePerson> people = co_await m_api->getSpaceFollowers(id);
    // The page can be closed while the request runs, so self is tested before a member is touched
    // again.
    if (!self)
        co_return;
    m_followers = people;
    m_loading = false;
    showRows();
}

void SpaceFollowersPage::showRows() {
    // A layout item does not own its widget, so the two are released separately; the closing
    // stretch has no widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // While loading, the spinner wins over rows already held in m_followers, also when the user
    // types.
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
    } else {
        const QList<SpacePerson> rows = filtered(m_followers, m_search->text());
        if (rows.isEmpty()) {
            m_list->addWidget(SpaceUi::emptyState(u"people"_s, u"لا يوجد متابعون بعد"_s,
                                                  u"كن أول من يتابع هذه المساحة!"_s));
        }
        const auto me = m_api->currentUserId();
        for (const SpacePerson& p : rows) {
            auto* row =
                new PersonRow(p.id, p.name.isEmpty() ? u"مستخدم"_s : p.name, p.avatarUrl, false);
            row->setObjectName(u"spaceFollowerRow"_s);
            if (!p.username.isEmpty())
                row->addLine(TextDirection::isolate(u"@"_s + p.username));
            if (!p.bio.isEmpty())
                row->addLine(p.bio.left(120));
            if (me != p.id)
                row->addTrailing(
                    new FollowButton(p.id, p.name, FollowButton::Options{.follows = &m_follows}));
            m_list->addWidget(row);
        }
    }
    m_list->addStretch(1);
}

} // namespace halvio
