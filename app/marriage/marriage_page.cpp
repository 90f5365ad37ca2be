/*
 * Runs the marriage section: a tab of browsable profiles, one of contact requests and one of
 * chats. The first showing starts _loadData, which reads the profile list and then the user's own
 * profile, and falls back to the cached list when the first read fails. What it learns lands in
 * m_profiles, m_own and m_myProfile; showState derives the visible list and buttons from them, and
 * the requests and chats tabs are rebuilt to match. The editor and the own-profile page lead back
 * into _loadData when they close, while the filter only narrows what is already loaded.
 */
#include "app/marriage/marriage_page.h"

#include "app/marriage/create_marriage_profile_page.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_chats_list_page.h"
#include "app/marriage/marriage_failure.h"
#include "app/marriage/marriage_profile_card.h"
#include "app/marriage/marriage_profile_details_page.h"
#include "app/marriage/marriage_profile_skeleton.h"
#include "app/marriage/marriage_requests_page.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_widgets.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "app/sound/sound_service.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

const QString MarriagePage::kProfilesCacheKey = u"marriage_profiles_cache"_s;
const QString MarriagePage::kMyProfileCacheKey = u"marriage_my_profile_cache"_s;

namespace {

using OwnRead = std::optional<std::optional<MarriageProfile>>;

// The cached list, or empty when it is missing, stale or holds an unreadable element.
QList<MarriageProfile> cachedProfiles() {
    const std::optional<QJsonValue> stored =
        OfflineCacheService::loadJson(MarriagePage::kProfilesCacheKey);
    QList<MarriageProfile> out;
    if (!stored || !stored->isArray())
        return out;
    try {
        // An element that is not an object is passed on as an empty one, so
        // MarriageProfile::fromJson decides whether it is readable.
        for (const QJsonValue& v : stored->toArray())
            out.append(MarriageProfile::fromJson(v.toObject()));
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "profiles cache unreadable:" << e.what();
        // Profiles read before the bad element are dropped too: if the third of five throws, the
        // caller gets none rather than two.
        out.clear();
    }
    return out;
}

} // namespace

// The page works on service copies of its own, tied to its lifetime. All widgets are created
// before the closing calls to showState and the tab builders, because those use the buttons,
// stacks and holders without null checks.
MarriagePage::MarriagePage(const MarriageService& service, const MarriageChatService& chats,
                           QWidget* parent)
    : QWidget(parent)
    , m_service(service.ownedBy(this))
    , m_chats(chats.ownedBy(this)) {
    setObjectName(u"marriagePage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 4);
    QLabel* title = MarriageWidgets::text(u"viz edirez"_s, bar, 20, true);
    title->setObjectName(u"marriageTitle"_s);
    barRow->addWidget(title, 1);
    auto* filter = new QToolButton(bar);
    filter->setObjectName(u"marriageFilter"_s);
    filter->setAutoRaise(true);
    filter->setToolTip(u"فلترة الملفات"_s);
    connect(filter, &QToolButton::clicked, this,
            [this] { spawn(_showFilterDialog(), u"marriage filter"_s); });
    barRow->addWidget(filter);
    m_mine = new QToolButton(bar);
    m_mine->setObjectName(u"marriageMyProfile"_s);
    m_mine->setAutoRaise(true);
    m_mine->setToolTip(u"ملفي"_s);
    connect(m_mine, &QToolButton::clicked, this,
            [this] { spawn(_viewMyProfile(), u"marriage own profile"_s); });
    barRow->addWidget(m_mine);
    // An icon is drawn in the colour it is made with, so a theme change needs new ones. The
    // listener does that later, and the two calls below it set the first icons.
    ThemeData::current().listen(this, [filter, this](const ThemeData& theme) {
        filter->setIcon(Icons::icon(u"filter_list"_s, theme.colors.icon));
        m_mine->setIcon(Icons::icon(u"person"_s, theme.colors.icon));
    });
    filter->setIcon(Icons::icon(u"filter_list"_s, ThemeData::of(this).colors.icon));
    m_mine->setIcon(Icons::icon(u"person"_s, ThemeData::of(this).colors.icon));
    column->addWidget(bar);

    // The tab order must match the order in which pages are added to m_tabPages, since the tab's
    // index is passed straight to that stack. The chats tab is also recognised by its index, 2,
    // here and in _buildChatsTab.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"marriageTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->addTab(u"تصفح الملفات"_s);
    m_tabs->addTab(u"طلبات التواصل"_s);
    m_tabs->addTab(u"المحادثات"_s);
    column->addWidget(m_tabs);

    auto* pages = new QWidget(this);
    m_tabPages = new QStackedLayout(pages);
    // Profiles: skeletons, the empty state, the cards.
    auto* profiles = new QWidget(pages);
    // _buildProfilesTab selects these views by number: 0 for the placeholders, 1 for the empty
    // state and 2 for the list, in the order they are added.
    m_profilesStack = new QStackedLayout(profiles);
    auto* skeletons = new QWidget(profiles);
    skeletons->setObjectName(u"marriageProfilesLoading"_s);
    auto* skeletonColumn = new QVBoxLayout(skeletons);
    for (int i = 0; i < 8; ++i)
        skeletonColumn->addWidget(new MarriageProfileSkeleton(skeletons));
    skeletonColumn->addStretch(1);
    // The placeholders fill what the window gives and are cut at its bottom: eight of them
    // never make the page taller than a short window.
    skeletonColumn->setSizeConstraint(QLayout::SetNoConstraint);
    skeletons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_profilesStack->addWidget(skeletons);
    auto* empty = new QWidget(profiles);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addWidget(MarriageWidgets::emptyState(
        u"favorite_border"_s, u"لا توجد ملفات متاحة حالياً"_s,
        u"كن أول من ينشئ ملف في viz edirez!"_s, u"marriageProfilesEmpty"_s, empty));
    m_emptyCreate = MarriageWidgets::filledButton(u"إنشاء ملف جديد"_s, u"add"_s,
                                                  MarriageWidgets::pink(), empty);
    m_emptyCreate->setObjectName(u"marriageEmptyCreate"_s);
    connect(static_cast<QPushButton*>(m_emptyCreate), &QPushButton::clicked, this,
            [this] { spawn(openEditor(), u"marriage editor"_s); });
    emptyColumn->addWidget(m_emptyCreate, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_profilesStack->addWidget(empty);
    m_list = new LazyList(LazyList::Mode::Vertical, profiles);
    m_list->setObjectName(u"marriageProfilesList"_s);
    m_list->setSpacing(10);
    m_list->setEstimatedExtent(260);
    // The delegate reads m_shown, the filtered list, and not m_profiles. Its indexes hold only
    // until m_shown is next assigned, so the list is reset after each such change.
    m_list->setDelegate([this] { return int(m_shown.size()); },
                        [this](int i) -> QWidget* {
                            // Copied because the open callback outlives this call, and m_shown may
                            // be replaced while the card exists.
                            const MarriageProfile p = m_shown.at(i);
                            // Contact is offered only once the user's own profile is known, and
                            // not on that profile's own card. The m_myProfile test also guards the
                            // dereference after it.
                            const bool contact = m_own == Own::Known && m_myProfile &&
                                                 p.user_id != m_myProfile->user_id;
                            auto open = [this, p] {
                                spawn(_openProfileDetails(p), u"marriage details"_s);
                            };
                            return new MarriageProfileCard(p, open, contact, *m_service);
                        });
    m_profilesStack->addWidget(m_list);
    m_tabPages->addWidget(profiles);
    // The two holders stay in the stack for good and only their content is exchanged, so the
    // stack's indexes hold however often a tab is rebuilt.
    m_requestsHolder = new QWidget(pages);
    new QVBoxLayout(m_requestsHolder);
    m_requestsHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_tabPages->addWidget(m_requestsHolder);
    m_chatsHolder = new QWidget(pages);
    new QVBoxLayout(m_chatsHolder);
    m_chatsHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_tabPages->addWidget(m_chatsHolder);
    column->addWidget(pages, 1);
    // The tab bar already reports the new index when this runs, which _buildChatsTab relies on: it
    // checks currentIndex to decide between the real list and a blank widget.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_tabPages->setCurrentIndex(index);
        // Arriving at the chats builds a new list, which reads the chats afresh.
        if (index == 2) {
            ++m_chatsGeneration;
            _buildChatsTab();
        }
    });

    // The button belongs to no layout, so it can float above the tabs. Its size and position come
    // from placeFab alone, which has to run whenever the page's size or the button's changes.
    m_fab = MarriageWidgets::filledButton(u"إنشاء ملف"_s, u"add"_s, MarriageWidgets::pink(), this);
    m_fab->setObjectName(u"marriageCreateFab"_s);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { spawn(openEditor(), u"marriage editor"_s); });
    showState();
    _buildRequestsTab();
    _buildChatsTab();
}

void MarriagePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The home shell builds its pages at start: this one reads (and sounds) when first shown.
    if (!m_started) {
        // Set before the load starts, so hiding and showing the page again does not start a second
        // one.
        m_started = true;
        spawn(_loadData(), u"marriage profiles"_s);
    }
}

MarriagePage::~MarriagePage() = default;

// Only the profiles already in memory are filtered again; nothing is read from the backend.
void MarriagePage::setFilter(const MarriageRules::Filter& filter) {
    m_filter = filter;
    showState();
}

QList<MarriageProfile> MarriagePage::_filteredProfiles() const {
    return MarriageRules::filtered(m_profiles, m_filter);
}

void MarriagePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void MarriagePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new text size makes the floating button's label wider: it is measured again once the
    // button has taken the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QTimer::singleShot(0, this, [this] { placeFab(); });
}

// The button is sized to its label first, because its top edge is computed from its height: in a
// page 600 high, a button of 40 is placed at y = 544, which leaves 16 below it. Raising it keeps
// it above the tab pages.
void MarriagePage::placeFab() {
    m_fab->adjustSize();
    // The end side of the bottom edge: the left in the right-to-left layout.
    m_fab->move(16, height() - m_fab->height() - 16);
    m_fab->raise();
}

// Call this after any change to m_profiles, m_filter, m_own or m_loading. m_shown is computed
// first, since the list built at the end reads it. While the own profile is still unknown, neither
// the profile button nor the create buttons appear, so someone who has a profile is not invited to
// make another.
void MarriagePage::showState() {
    m_shown = _filteredProfiles();
    m_mine->setVisible(m_own == Own::Known);
    m_fab->setVisible(m_own == Own::None);
    m_emptyCreate->setVisible(m_own == Own::None);
    placeFab();
    _buildProfilesTab();
}

void MarriagePage::_buildProfilesTab() {
    if (m_loading) {
        m_profilesStack->setCurrentIndex(0);
        return;
    }
    // This also covers a filter that matches nothing: the test is on m_shown, so profiles may well
    // be loaded.
    if (m_shown.isEmpty()) {
        m_profilesStack->setCurrentIndex(1);
        return;
    }
    m_list->reset();
    m_profilesStack->setCurrentIndex(2);
}

// The prompt is returned without a parent and is owned only once replaceContent puts it into a
// holder's layout. The button's object name is derived from the prompt's: "marriageChatsPrompt"
// gives "marriageChatsPromptCreate".
QWidget* MarriagePage::createPrompt(const QString& icon, const QString& line,
                                    const QString& objectName) {
    auto* prompt = new QWidget;
    auto* column = new QVBoxLayout(prompt);
    column->addWidget(
        MarriageWidgets::emptyState(icon, u"تحتاج إلى إنشاء ملف أولاً"_s, line, objectName, prompt));
    QPushButton* create =
        MarriageWidgets::filledButton(u"إنشاء ملف"_s, u"add"_s, MarriageWidgets::pink(), prompt);
    create->setObjectName(objectName + u"Create"_s);
    connect(create, &QPushButton::clicked, this,
            [this] { spawn(openEditor(), u"marriage editor"_s); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return prompt;
}

// A holder's content is replaced whole: the old page goes with its requests.
static void replaceContent(QWidget* holder, QWidget* content) {
    // Clearing comes first, so the holder has a single child filling it rather than old and new
    // content stacked in one column.
    MarriageWidgets::clearLayout(holder->layout());
    holder->layout()->addWidget(content);
}

// What is shown follows m_own: the requests when a profile exists, an invitation to create one
// when there is none, and a waiting note while that is undecided. It must therefore run again
// after each change of m_own.
void MarriagePage::_buildRequestsTab() {
    QWidget* content = nullptr;
    if (m_own == Own::Known)
        content = new MarriageRequestsPage(*m_service, *m_chats);
    else if (m_own == Own::None)
        content = createPrompt(u"person_add_disabled"_s,
                               u"أنشئ ملفك الشخصي لتتمكن من إرسال واستقبال طلبات التواصل"_s,
                               u"marriageRequestsPrompt"_s);
    else
        content = MarriageWidgets::emptyState(u"hourglass_empty"_s, u"جاري التحميل..."_s, {},
                                              u"marriageRequestsWaiting"_s, nullptr);
    replaceContent(m_requestsHolder, content);
}

void MarriagePage::_buildChatsTab() {
    QWidget* content = nullptr;
    if (m_own == Own::Known && m_tabs->currentIndex() != 2) {
        // Built on arrival at the tab, so it reads only when looked at.
        content = new QWidget;
    } else if (m_own == Own::Known) {
        content = new MarriageChatsListPage(*m_chats);
        // The property names the visit this list was built for. The counter rises on arrival at
        // the tab only, so a rebuild by _loadData while the tab is open keeps the same value.
        content->setProperty("marriageKey",
                             QString(u"chats_"_s + QString::number(m_chatsGeneration)));
    } else if (m_own == Own::None) {
        content =
            createPrompt(u"chat_bubble_outline"_s, u"أنشئ ملفك الشخصي لتتمكن من بدء المحادثات"_s,
                         u"marriageChatsPrompt"_s);
    } else {
        content = MarriageWidgets::emptyState(u"hourglass_empty"_s, u"جاري التحميل..."_s, {},
                                              u"marriageChatsWaiting"_s, nullptr);
    }
    replaceContent(m_chatsHolder, content);
}

// The two reads run one after the other and are judged separately, so a failed list does not
// discard a good own profile, nor the reverse. Members other than m_loading change only after both
// are done, and the page may be gone after either wait, hence a check behind each.
QCoro::Task<> MarriagePage::_loadData() {
    QPointer self{this};
    m_loading = true;
    showState();
    SoundService::instance().playRefreshSound();
    MarriageService* service = m_service.get();
    // The retries call these after waits of their own, maybe after the page and its service.
    std::function<QCoro::Task<std::optional<QList<MarriageProfile>>>()> readList =
        whileShown<std::optional<QList<MarriageProfile>>>(
            this, [service] { return service->readAllProfiles(); });
    // The fallback is an empty optional and not an empty list, which keeps "the read failed" apart
    // from "there are no profiles". Only the first leads to the cached copy.
    const std::optional<QList<MarriageProfile>> noList;
    const std::optional<QList<MarriageProfile>> live =
        co_await OfflineService::instance().safeApiCall(readList, noList, 2);
    if (!self)
        co_return;
    std::function<QCoro::Task<OwnRead>()> readOwn =
        whileShown<OwnRead>(this, [service]() -> QCoro::Task<OwnRead> {
            co_return OwnRead(co_await service->getMyProfile());
        });
    // Two layers carry three outcomes: an empty outer value means the read failed, an outer value
    // holding nothing means the user has no profile, and a full one holds the profile. Flattening
    // them would make a failed read look like a missing profile.
    const OwnRead unknown;
    const OwnRead own = co_await OfflineService::instance().safeApiCall(readOwn, unknown, 1);
    if (!self)
        co_return;
    // Sent when both reads have finished but before their results are applied: a listener still
    // finds the old state here and has to wait for loaded to see the new one.
    Q_EMIT answered();
    QList<MarriageProfile> profiles;
    if (live) {
        // An answer is the truth, also an empty one: hidden or deleted profiles stay away.
        profiles = *live;
        // Kept for offline use, written out on a worker thread: 2,000 rows took 70-90 ms, held
        // back the first card before it and stalled the list after it.
        if (!profiles.isEmpty()) {
            // The list is captured by value because the rows are written on another thread, while
            // this coroutine goes on and the page may even be destroyed.
            const auto rows = [profiles] {
                QJsonArray out;
                for (const MarriageProfile& p : profiles)
                    out.append(p.toJson());
                return QJsonValue(out);
            };
            spawn(OfflineCacheService::saveJsonAside(kProfilesCacheKey, rows),
                  u"marriage profiles copy"_s);
        }
    } else {
        profiles = cachedProfiles();
    }
    if (own) {
        m_myProfile = *own;
        m_own = *own ? Own::Known : Own::None;
        if (*own)
            OfflineCacheService::saveJson(kMyProfileCacheKey, QJsonValue((*own)->toJson()));
    }
    // An own profile that could not be read stays as it was: unknown is not "no profile".
    m_profiles = profiles;
    m_loading = false;
    // The order matters: m_own, m_profiles and m_loading are all set before this, because
    // showState and both tab builders choose their content from them.
    showState();
    _buildRequestsTab();
    _buildChatsTab();
    Q_EMIT loaded();
}

// The list is read again only if the editor closes with a true result; leaving it any other way
// keeps the page as it is. The service is passed by reference and the editor is handed to the
// navigator.
QCoro::Task<> MarriagePage::openEditor() {
    QPointer self{this};
    auto* editor = new CreateMarriageProfilePage(*m_service);
    const PageResult closed = Navigator::of(this).push(editor);
    const QVariant result = co_await closed;
    if (self && result.toBool())
        co_await _loadData();
}

// No check for the page is needed after the wait, since nothing here touches it again.
QCoro::Task<> MarriagePage::_openProfileDetails(MarriageProfile profile) {
    auto* details = new MarriageProfileDetailsPage(std::move(profile), false, *m_service);
    const PageResult closed = Navigator::of(this).push(details);
    co_await closed;
}

QCoro::Task<> MarriagePage::_viewMyProfile() {
    QPointer self{this};
    if (!m_myProfile)
        co_return;
    // Opened with a copy of the profile and true as the second argument, where other people's
    // profiles get false. The page reloads however this one closes, since the profile may have
    // been changed from there.
    auto* details = new MarriageProfileDetailsPage(*m_myProfile, true, *m_service);
    const PageResult closed = Navigator::of(this).push(details);
    co_await closed;
    if (self)
        co_await _loadData();
}

// Edits m_filter directly while the dialog is open. A gender choice filters the list behind it at
// once; the text fields only store their values, and the list follows when the dialog closes.
QCoro::Task<> MarriagePage::_showFilterDialog() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"marriageFilterDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 14);
    column->addWidget(MarriageWidgets::text(u"فلترة الملفات"_s, content, 18, true));
    column->addWidget(MarriageWidgets::text(u"الجنس"_s, content));
    auto* gender = new QComboBox(content);
    gender->setObjectName(u"marriageFilterGender"_s);
    // The -1 stands for no gender filter and is turned back into an empty optional by the handler
    // below. This works only while no Gender value is negative.
    gender->addItem(u"الكل"_s, -1);
    gender->addItem(u"ذكر"_s, int(Gender::male));
    gender->addItem(u"أنثى"_s, int(Gender::female));
    // The row is looked up by its stored value and not by position, so the entries can be
    // reordered as long as "all" stays at index 0.
    gender->setCurrentIndex(m_filter.gender ? gender->findData(int(*m_filter.gender)) : 0);
    column->addWidget(gender);
    auto* ages = new QHBoxLayout;
    auto* minAge = new QLineEdit(content);
    minAge->setObjectName(u"marriageFilterMinAge"_s);
    minAge->setPlaceholderText(u"العمر من"_s);
    auto* maxAge = new QLineEdit(content);
    maxAge->setObjectName(u"marriageFilterMaxAge"_s);
    maxAge->setPlaceholderText(u"إلى"_s);
    ages->addWidget(minAge);
    ages->addWidget(maxAge);
    column->addLayout(ages);
    auto* city = new QLineEdit(content);
    city->setObjectName(u"marriageFilterCity"_s);
    city->setPlaceholderText(u"المدينة"_s);
    column->addWidget(city);
    // The fields open on the filter in force: an active filter is never hidden behind an
    // empty field.
    if (m_filter.minAge)
        minAge->setText(QString::number(*m_filter.minAge));
    if (m_filter.maxAge)
        maxAge->setText(QString::number(*m_filter.maxAge));
    city->setText(m_filter.city.value_or(QString()));
    // Each field stores its value as it changes; a field left alone keeps the stored one.
    connect(gender, &QComboBox::currentIndexChanged, this, [this, gender] {
        const int g = gender->currentData().toInt();
        m_filter.gender = g < 0 ? std::nullopt : std::optional(Gender(g));
        showState();
    });
    connect(minAge, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_filter.minAge = MarriageRules::parseWholeNumber(t); });
    connect(maxAge, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_filter.maxAge = MarriageRules::parseWholeNumber(t); });
    connect(city, &QLineEdit::textChanged, this, [this](const QString& t) { m_filter.city = t; });
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(u"مسح الفلاتر"_s, content);
    clear->setObjectName(u"marriageFilterClear"_s);
    connect(clear, &QPushButton::clicked, this, [this, content] {
        m_filter = {};
        closeDialog(content, false);
    });
    buttons->addWidget(clear);
    buttons->addStretch(1);
    QPushButton* apply =
        MarriageWidgets::filledButton(u"تطبيق"_s, u"check"_s, MarriageWidgets::pink(), content);
    apply->setObjectName(u"marriageFilterApply"_s);
    connect(apply, &QPushButton::clicked, content, [content] { closeDialog(content, true); });
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // The dialog's result is not read: the values are already in m_filter, and clearing has
    // emptied it before closing. One showState after the wait therefore serves every way out.
    const PageResult closed = showDialog(this, content);
    co_await closed;
    if (self)
        showState();
}

} // namespace halvio
