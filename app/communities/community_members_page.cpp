/*
 * Shows a community's members as a searchable list of cards. One request fills _allMembers;
 * _shownMembers is the part of it paged in so far, and m_filtered is what the search leaves of
 * that part. The list's delegate reads m_filtered, so a change to the rows or the query takes
 * effect through rebuild(), which also chooses between the loading, empty, failure and list pages.
 * Paging and searching work on the rows in memory and send no request.
 */
#include "app/communities/community_members_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The first key that is neither missing nor null wins, even if it holds an empty string. Values
// that are not strings are turned into text: {"id": null, "user_id": 42} read with the keys of
// rowId() gives "42".
QString memberField(const QJsonObject& row, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return v.isString() ? v.toString() : v.toVariant().toString();
    }
    return {};
}

} // namespace

// Unlike memberField(), this accepts strings alone and skips values of other types. An empty
// string counts as a name, so the result can be empty; buildCard() has a letter for that case.
QString CommunityMembersPage::displayName(const QJsonObject& row) {
    for (const char* key : {"full_name", "name", "username"}) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
    }
    return u"مستخدم"_s;
}

// Serves both the search and the founder check, which compares it with the community's owner id.
QString CommunityMembersPage::rowId(const QJsonObject& row) {
    return memberField(row, {"id", "user_id", "userId"});
}

// An empty result makes buildCard() draw a letter instead of a picture.
QString CommunityMembersPage::pictureOf(const QJsonObject& row) {
    return memberField(row, {"avatar_url", "avatar", "profile_image_url"});
}

// An empty query keeps every row. Blanks around the query are not removed here; setQuery() has
// done that for the search field.
QList<QJsonObject> CommunityMembersPage::filterRows(const QList<QJsonObject>& rows,
                                                    const QString& query) {
    if (query.isEmpty())
        return rows;
    const QString q = query.toLower();
    QList<QJsonObject> out;
    for (const QJsonObject& row : rows) {
        const QString name = row.contains(u"full_name"_s) ? memberField(row, {"full_name"})
                                                          : memberField(row, {"name"});
        if (name.toLower().contains(q) || memberField(row, {"username"}).toLower().contains(q) ||
            rowId(row).toLower().contains(q))
            out.append(row);
    }
    return out;
}

// A date that is missing, not a string or unreadable makes the member not new.
bool CommunityMembersPage::isNewMember(const QJsonObject& row, const QDateTime& now) {
    const QJsonValue joined = row.value(u"joined_at"_s);
    if (!joined.isString())
        return false;
    const QDateTime at = QDateTime::fromString(joined.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return false;
    // The integer division drops the part of a day. Joined 3 days and 23 hours ago is 342000 s,
    // which gives 3 and still counts; exactly 4 days is 345600 s, which gives 4 and does not.
    return at.secsTo(now) / 86400 <= 3;
}

CommunityMembersPage::CommunityMembersPage(const Community& community, CommunitiesApi* api,
                                           QWidget* parent)
    : QWidget(parent)
    , m_community(community)
    , m_api(api) {
    setObjectName(u"communityMembersPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = CommunityUi::heading(u"أعضاء "_s + m_community.name, this);
    title->setObjectName(u"communityMembersTitle"_s);
    title->setContentsMargins(16, 12, 16, 12);
    column->addWidget(title);

    // rebuild() selects the pages by number, so the order in which they are added is fixed: 0
    // loading, 1 empty, 2 failure, 3 list. A page inserted between them would shift those numbers.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    m_body->addWidget(CommunityUi::emptyState(u"people"_s, u"لا يوجد أعضاء"_s, m_body,
                                              u"communityMembersEmpty"_s));

    auto* failure = new QWidget(m_body);
    failure->setObjectName(u"communityMembersError"_s);
    auto* failureColumn = new QVBoxLayout(failure);
    failureColumn->addStretch(1);
    auto* failureIcon = new QLabel(failure);
    failureIcon->setAlignment(Qt::AlignCenter);
    failureIcon->setPixmap(Icons::pixmap(u"error_outline"_s, QColor(0xC6, 0x28, 0x28), 48));
    failureColumn->addWidget(failureIcon);
    auto* failureTitle = new QLabel(u"خطأ في تحميل الأعضاء:"_s, failure);
    failureTitle->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(failureTitle);
    // Starts empty; rebuild() fills in the text of the last load's error.
    m_error = CommunityUi::muted(QString(), failure);
    m_error->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(m_error);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, failure);
    retry->setObjectName(u"communityMembersRetry"_s);
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadMembers(), u"community members"_s); });
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    m_body->addWidget(failure);

    auto* listed = new QWidget(m_body);
    auto* listedColumn = new QVBoxLayout(listed);
    listedColumn->setContentsMargins(12, 4, 12, 0);
    m_searchField = new QLineEdit(listed);
    m_searchField->setObjectName(u"communityMembersSearch"_s);
    m_searchField->setPlaceholderText(u"ابحث بالاسم أو اسم المستخدم أو المعرف"_s);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(Icons::icon(u"search"_s, AppTheme::getIconColor(this), 20),
                             QLineEdit::LeadingPosition);
    m_searchField->setStyleSheet(u"QLineEdit { border-radius: 12px; padding: 6px; }"_s);
    // Filters on each change of the text without a delay, since only rows already in memory are
    // searched.
    connect(m_searchField, &QLineEdit::textChanged, this, &CommunityMembersPage::setQuery);
    listedColumn->addWidget(m_searchField);
    m_list = new LazyList(LazyList::Mode::Vertical, listed);
    m_list->setObjectName(u"communityMembersList"_s);
    m_list->setEstimatedExtent(72);
    m_list->setSpacing(10);
    // One extra row holds the "load more" button while rows remain unshown. With 60 members the
    // first page shows 25 cards and the button as row 25; two presses bring the count to 50 and
    // then 60, and the button goes. Under a search that matches 4 cards the button is row 4, so
    // more rows can still be brought into the search.
    m_list->setDelegate(
        [this] { return int(m_filtered.size()) + (_shownCount < _allMembers.size() ? 1 : 0); },
        [this](int index) -> QWidget* {
            if (index < m_filtered.size())
                return buildCard(m_filtered.at(index));
            auto* more = new QPushButton(u"تحميل المزيد"_s);
            more->setObjectName(u"communityMembersMore"_s);
            // Loading more resets the list that holds this very button. The queued call lets the
            // click finish before that happens.
            connect(more, &QPushButton::clicked, this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { _loadMore(); }, Qt::QueuedConnection);
            });
            return more;
        });
    listedColumn->addWidget(m_list, 1);
    m_body->addWidget(listed);
    column->addWidget(m_body, 1);
    // Shows the loading page, as _isLoading starts out true. Both calls stand last because
    // rebuild() uses the stack, the error label and the list created above.
    rebuild();
    spawn(_loadMembers(), u"community members"_s);
}

QList<QJsonObject> CommunityMembersPage::_filteredMembers() const {
    return filterRows(_shownMembers, _query);
}

// Trimming makes a search of blanks alone the same as no search.
void CommunityMembersPage::setQuery(const QString& text) {
    _query = text.trimmed();
    rebuild();
}

// Loading comes first, then the lack of rows, then the list. Since _shownMembers is tested and not
// m_filtered, a search without matches stays on the list page and keeps its field in reach. A load
// error shows up just when there are no rows to display.
void CommunityMembersPage::rebuild() {
    if (_isLoading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (_shownMembers.isEmpty()) {
        m_error->setText(_loadError.value_or(QString()));
        m_body->setCurrentIndex(_loadError ? 2 : 1);
        return;
    }
    // Must be set before reset(), because the list's delegate counts and builds its rows from it.
    m_filtered = _filteredMembers();
    m_body->setCurrentIndex(3);
    m_list->reset();
}

QCoro::Task<> CommunityMembersPage::_loadMembers() {
    // The page may be closed during the request. `self` is tested after the wait on both the
    // normal and the failure path, before a member is touched.
    QPointer self{this};
    try {
        const QString id = m_community.id;
        const QList<QJsonObject> rows = co_await m_api->fetchCommunityMembers(id);
        if (!self)
            co_return;
        _allMembers = rows;
        // Begins again at the first page, whatever had been paged in before. With fewer than 25
        // rows mid() returns them all.
        _shownMembers = rows.mid(0, kPageSize);
        _shownCount = int(_shownMembers.size());
        _isLoading = false;
        _loadError.reset();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The rows are left alone here, so a failure after an earlier successful load leaves those
        // on screen.
        _isLoading = false;
        _loadError = ErrorUtils::errorText(e);
    }
    rebuild();
}

// Takes the next page from memory. With 60 rows and 50 shown, mid(50, 25) gives the last 10; with
// all of them shown it gives nothing and the list is not reset.
void CommunityMembersPage::_loadMore() {
    const QList<QJsonObject> next = _allMembers.mid(_shownCount, kPageSize);
    if (next.isEmpty())
        return;
    _shownMembers.append(next);
    _shownCount = int(_shownMembers.size());
    rebuild();
}

// The card is created without a parent and returned to the list's delegate. Row values are read
// once, so a changed row needs a newly built card.
QWidget* CommunityMembersPage::buildCard(const QJsonObject& row) const {
    auto* card = new QFrame;
    card->setObjectName(u"communityMemberCard"_s);
    card->setStyleSheet(u"QFrame#communityMemberCard { border: 1px solid %1; border-radius: 14px;"
                        " background: %2; }"_s.arg(AppTheme::css(AppTheme::getBorderColor(this)),
                                                   AppTheme::css(AppTheme::getSurfaceColor(this))));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 8, 12, 8);
    const QString name = displayName(row);
    const QString picture = pictureOf(row);
    if (!picture.isEmpty()) {
        line->addWidget(AvatarHelper::buildAvatar(picture, 22, std::nullopt, card));
    } else {
        // The first letter of the name stands in for the picture, and a question mark for an empty
        // name.
        auto* letter = new QLabel(name.isEmpty() ? u"؟"_s : name.left(1).toUpper(), card);
        letter->setObjectName(u"communityMemberLetter"_s);
        letter->setFixedSize(44, 44);
        letter->setAlignment(Qt::AlignCenter);
        letter->setStyleSheet(CommunityUi::chipSheet(QColor(0xBB, 0xDE, 0xFB),
                                                     QColor(0x0D, 0x47, 0xA1), 22, u"0"_s, true));
        line->addWidget(letter);
    }
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(name, card);
    nameLabel->setObjectName(u"communityMemberName"_s);
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    nameRow->addWidget(nameLabel);
    // The age is judged when the card is built, so the badge does not change on a card already
    // standing.
    if (isNewMember(row, QDateTime::currentDateTimeUtc())) {
        auto* badge = new QLabel(u"جديد"_s, card);
        badge->setObjectName(u"communityMemberNew"_s);
        badge->setStyleSheet(
            CommunityUi::chipSheet(QColor(0xE5, 0x39, 0x35), QColor(Qt::white), 8, u"1px 6px"_s));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    // The founder is recognised by id against the community's owner; a role in the row itself is
    // not read. The result decides the role line, its colour and the extra chip.
    const bool founder = rowId(row) == m_community.ownerId;
    auto* role = new QLabel(founder ? u"مؤسس المجتمع"_s : u"عضو"_s, card);
    role->setObjectName(u"communityMemberRole"_s);
    role->setStyleSheet(
        CommunityUi::textSheet(founder ? QColor(0x15, 0x65, 0xC0) : QColor(0x75, 0x75, 0x75)));
    texts->addWidget(role);
    line->addLayout(texts, 1);
    if (founder) {
        auto* chip = new QLabel(u"مؤسس"_s, card);
        chip->setObjectName(u"communityMemberFounder"_s);
        chip->setStyleSheet(
            CommunityUi::chipSheet(QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), 10));
        line->addWidget(chip);
    }
    return card;
}

} // namespace halvio
