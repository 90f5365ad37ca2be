/*
 * Searches one community's posts and members as the user types. Each change of the trimmed text is
 * recorded in `_lastSearch` and either clears the results or starts `_performSearch`, which runs
 * both queries and stores their lists. Whatever changes the state then calls `rebuild`, which
 * alone decides between prompt, spinner and results from `_lastSearch`, `_searching` and the two
 * lists. The body and tab indexes it uses depend on the order in which the constructor adds the
 * pages.
 */
#include "app/communities/community_search_page.h"

#include "app/communities/community_reads_api.h"
#include "app/communities/community_services.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_options.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Builds an empty scrolling list and hands its layout back through `column`, so that rows can be
// added later. The area owns the content widget, and with it the layout, so the pointer is valid
// only as long as the area.
QScrollArea* searchList(QWidget* parent, QVBoxLayout** column) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(16);
    area->setWidget(content);
    *column = c;
    return area;
}

// Deletes at once rather than later, so old rows are gone before new ones with the same object
// names are added. The closing stretch is an item without a widget: deleting its null widget does
// nothing, and the stretch has to be added again after each clearing.
void clearSearchList(QVBoxLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

CommunitySearchPage::CommunitySearchPage(const Community& community, CommunityServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_community(community)
    , m_services(services) {
    setObjectName(u"communitySearchPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"communitySearchField"_s);
    m_field->setPlaceholderText(u"البحث في المجتمع..."_s);
    m_field->setFrame(false);
    // QLineEdit cuts longer input, pasted text included, which bounds what is sent as a query.
    m_field->setMaxLength(200);
    m_field->setMinimumHeight(44);
    m_field->setTextMargins(12, 0, 12, 0);
    QFont f = m_field->font();
    // Scales the style's own size instead of fixing one: 10 pt becomes 11.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    m_field->setFont(f);
    connect(m_field, &QLineEdit::textChanged, this, [this] { _onSearchChanged(); });
    column->addWidget(m_field);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"communitySearchTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(Icons::icon(u"article"_s, QColor(0x1E, 0x88, 0xE5), 18), QString());
    m_tabs->addTab(Icons::icon(u"people"_s, QColor(0x1E, 0x88, 0xE5), 18), QString());
    column->addWidget(m_tabs);

    // The order of adding sets the indexes `rebuild` selects: 0 prompt, 1 spinner, 2 results.
    m_body = new QStackedWidget(this);
    auto* prompt = new QWidget(m_body);
    prompt->setObjectName(u"communitySearchPrompt"_s);
    auto* promptColumn = new QVBoxLayout(prompt);
    promptColumn->addStretch(1);
    promptColumn->addWidget(
        CommunityUi::emptyState(u"search"_s, u"ابحث عن المنشورات والأعضاء"_s, prompt));
    auto* hint = CommunityUi::muted(u"اكتب في مربع البحث أعلاه للبدء"_s, prompt);
    hint->setAlignment(Qt::AlignCenter);
    promptColumn->addWidget(hint);
    promptColumn->addStretch(1);
    m_body->addWidget(prompt);
    auto* spinnerBox = new QWidget(m_body);
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerBox);
    m_results = new QStackedWidget(m_body);
    // Posts first, then members, matching the tabs, because the tab index is used directly as the
    // page index.
    m_results->addWidget(searchList(m_results, &m_postColumn));
    m_results->addWidget(searchList(m_results, &m_memberColumn));
    connect(m_tabs, &QTabBar::currentChanged, m_results, &QStackedWidget::setCurrentIndex);
    m_body->addWidget(m_results);
    column->addWidget(m_body, 1);
    // Must follow the creation of the tabs, body and both columns, all of which it may touch. It
    // gives the tabs their first text, with counts of 0.
    rebuild();
    // Focus is asked for once the event loop runs again, after construction. With the field as
    // context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

// Compares trimmed text, so typing a space after "cat" starts no second search.
void CommunitySearchPage::_onSearchChanged() {
    const QString text = m_field->text().trimmed();
    if (text == _lastSearch)
        return;
    _lastSearch = text;
    if (text.isEmpty()) {
        // Emptying the lists takes the counts in the tabs back to 0 along with the prompt.
        _posts.clear();
        _members.clear();
        rebuild();
        return;
    }
    spawn(_performSearch(text), u"community search"_s);
}

// Takes the text by value, since the coroutine outlives the call that started it. The lists are
// stored only after both queries have succeeded: if either fails, the earlier results stay and are
// shown again below the error message.
QCoro::Task<> CommunitySearchPage::_performSearch(QString text) {
    // The page may be destroyed during either wait, so `self` is tested after each one, and in the
    // handler too, before a member is used.
    QPointer self{this};
    _searching = true;
    rebuild();
    CommunityReadsApi* api = m_services.reads;
    const QString id = m_community.id;
    try {
        // QCoro tasks start when called, so both queries are under way before the first is
        // awaited, and the wait is about that of the slower one rather than the sum.
        QCoro::Task<QList<Post>> posts = api->searchCommunityPosts(id, text);
        QCoro::Task<QList<QJsonObject>> members = api->searchCommunityMembers(id, text);
        QList<Post> foundPosts = co_await std::move(posts);
        if (!self)
            co_return;
        QList<QJsonObject> foundMembers = co_await std::move(members);
        if (!self)
            co_return;
        // Each search that ends replaces both lists; an emptied field keeps its prompt.
        if (!_lastSearch.isEmpty()) {
            _posts = foundPosts;
            _members = foundMembers;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, u"خطأ في البحث: "_s + ErrorUtils::errorText(e));
    }
    // Reached after success and failure alike; otherwise a failed search would leave the spinner
    // up.
    _searching = false;
    rebuild();
}

// Derives the whole view from the current state, so it can be called after any change. The counts
// are set in every state, which means that during a search the tabs still show those of the
// previous results.
void CommunitySearchPage::rebuild() {
    m_tabs->setTabText(0, u"المنشورات ("_s + QString::number(_posts.size()) + u')');
    m_tabs->setTabText(1, u"الأعضاء ("_s + QString::number(_members.size()) + u')');
    // Tested before `_searching`, so clearing the field brings the prompt back even while a query
    // is still running.
    if (_lastSearch.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (_searching) {
        m_body->setCurrentIndex(1);
        return;
    }
    // The rows are rebuilt only in this state; cards from an earlier search stay in the hidden
    // lists until results are next shown.
    m_body->setCurrentIndex(2);
    clearSearchList(m_postColumn);
    if (_posts.isEmpty()) {
        // Created without a parent, like the rows below; adding it to the layout gives it to the
        // list's content widget.
        m_postColumn->addWidget(CommunityUi::emptyState(u"article"_s, u"لا توجد منشورات مطابقة"_s,
                                                        nullptr, u"communitySearchNoPosts"_s));
    } else {
        for (const Post& post : std::as_const(_posts)) {
            // Without the card services a post cannot be drawn as a full card, so its bare text is
            // shown under the same object name.
            if (m_services.cards) {
                auto* card = new PostCard(post, PostCardOptions{}, *m_services.cards);
                card->setObjectName(u"communitySearchPost"_s);
                m_postColumn->addWidget(card);
            } else {
                auto* text = new QLabel(post.content);
                text->setObjectName(u"communitySearchPost"_s);
                text->setWordWrap(true);
                m_postColumn->addWidget(text);
            }
        }
    }
    // Takes up the spare height, keeping a short list at the top.
    m_postColumn->addStretch(1);
    clearSearchList(m_memberColumn);
    if (_members.isEmpty()) {
        m_memberColumn->addWidget(CommunityUi::emptyState(u"people"_s, u"لا يوجد أعضاء مطابقون"_s,
                                                          nullptr, u"communitySearchNoMembers"_s));
    } else {
        for (const QJsonObject& row : std::as_const(_members))
            m_memberColumn->addWidget(memberCard(row, nullptr));
    }
    m_memberColumn->addStretch(1);
}

// Builds one row from the member's avatar, name and standing. Being founder is worked out here by
// comparing the row's user id with the community's owner, so any other member, staff included,
// reads "عضو".
QWidget* CommunitySearchPage::memberCard(const QJsonObject& row, QWidget* parent) const {
    auto* card = new QFrame(parent);
    card->setObjectName(u"communitySearchMember"_s);
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border around the labels inside the card too.
    card->setStyleSheet(u"QFrame#communitySearchMember { border: 1px solid %1; border-radius: 12px;"
                        " background: %2; }"_s.arg(AppTheme::css(AppTheme::getBorderColor(this)),
                                                   AppTheme::css(AppTheme::getSurfaceColor(this))));
    auto* line = new QHBoxLayout(card);
    const QString avatar = row.value(u"avatar_url"_s).toString();
    // Kept apart from `name` so that a name that is not text can be told from an empty one. With
    // no text name the circle shows "؟" and the label "مستخدم".
    const QJsonValue nameValue = row.value(u"name"_s);
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    if (!avatar.isEmpty()) {
        line->addWidget(AvatarHelper::buildAvatar(avatar, 22, std::nullopt, card));
    } else {
        auto* letter = new QLabel(name.isEmpty() ? u"؟"_s : name.left(1).toUpper(), card);
        letter->setFixedSize(44, 44);
        letter->setAlignment(Qt::AlignCenter);
        letter->setStyleSheet(CommunityUi::chipSheet(QColor(0xBB, 0xDE, 0xFB),
                                                     QColor(0x0D, 0x47, 0xA1), 22, u"0"_s, true));
        line->addWidget(letter);
    }
    auto* texts = new QVBoxLayout;
    auto* nameLabel = new QLabel(nameValue.isString() ? name : u"مستخدم"_s, card);
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    texts->addWidget(nameLabel);
    const bool founder = row.value(u"user_id"_s).toString() == m_community.ownerId;
    auto* role = new QLabel(founder ? u"مؤسس المجتمع"_s : u"عضو"_s, card);
    role->setStyleSheet(CommunityUi::textSheet(
        founder ? QColor(0x15, 0x65, 0xC0) : QColor(0x75, 0x75, 0x75), founder));
    texts->addWidget(role);
    line->addLayout(texts, 1);
    if (founder) {
        auto* badge = new QLabel(u"مؤسس"_s, card);
        badge->setStyleSheet(CommunityUi::chipSheet(
            QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), 12, u"2px 8px"_s, true));
        line->addWidget(badge);
    }
    return card;
}

} // namespace halvio
