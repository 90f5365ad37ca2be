/*
 * Shows suggested people, keeps the ids the user picks and hands them to a callback once enough
 * are chosen. The constructor builds the widgets, draws the loading state and starts _loadUsers,
 * which fills m_users and redraws. A tap on a row's button goes through toggleFollow, which
 * changes m_chosen, then has showUsers rebuild the rows and updatePanels refresh the progress and
 * the create area. Skip and create both set m_working before calling out, and nothing in the page
 * clears it again: the owner does that with setWorking(false).
 */
#include "app/social_graph/follow_suggestions_page.h"

#include "app/core/loading_spinner.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

FollowSuggestionsPage::FollowSuggestionsPage(std::shared_ptr<SocialGraphApi> social,
                                             std::function<void(QStringList)> onComplete,
                                             std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent)
    , m_social(std::move(social))
    , m_onComplete(std::move(onComplete))
    , m_onSkip(std::move(onSkip)) {
    setObjectName(u"followSuggestionsPage"_s);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(makeScreenTitle(u"اختر من تريد متابعته"_s, this), 1);
    m_skip = new QPushButton(u"تخطي"_s, this);
    m_skip->setObjectName(u"skipFollowSuggestions"_s);
    bar->addWidget(m_skip);
    root->addLayout(bar);

    auto* progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"followProgress"_s);
    m_progress->setRange(0, kScale);
    m_progress->setTextVisible(false);
    progressRow->addWidget(m_progress, 1);
    m_chip = new QLabel(this);
    m_chip->setObjectName(u"followProgressChip"_s);
    progressRow->addWidget(m_chip);
    root->addLayout(progressRow);
    m_hint = new QLabel(this);
    m_hint->setObjectName(u"followHint"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    root->addWidget(m_hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setSpacing(6);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    m_bottom = new QWidget(this);
    auto* bl = new QVBoxLayout(m_bottom);
    m_note = new QLabel(m_bottom);
    m_note->setObjectName(u"followNote"_s);
    bl->addWidget(m_note);
    m_create = new QPushButton(m_bottom);
    m_create->setObjectName(u"createAccountWithFollows"_s);
    bl->addWidget(m_create);
    root->addWidget(m_bottom);

    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_working)
            return;
        // Set before the callback runs, so a second click is ignored, and a callback that calls
        // setWorking(false) itself is not overruled afterwards.
        setWorking(true);
        if (m_onSkip)
            m_onSkip();
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        // The area holding this button is hidden below kTarget; the check keeps the minimum even
        // if a click arrives another way.
        if (m_working || m_chosen.size() < kTarget)
            return;
        setWorking(true);
        if (m_onComplete)
            m_onComplete(m_chosen);
    });
    // Drawn before the load starts, so the page opens with the spinner, "0/15" and no create area.
    showUsers();
    updatePanels();
    spawn(_loadUsers(), u"suggestions for a new user"_s);
}

void FollowSuggestionsPage::setWorking(bool working) {
    m_working = working;
    m_skip->setEnabled(!working);
    m_create->setEnabled(!working);
}

QCoro::Task<> FollowSuggestionsPage::_loadUsers() {
    // The page may be destroyed while the request is pending. The pointer is then null, and no
    // member may be touched after the co_await until it has been checked.
    QPointer self{this};
    // Held here too: the read ends before the API does, whenever the page goes.
    const std::shared_ptr<SocialGraphApi> social = m_social;
    auto users = co_await social->getSuggestedUsersForNewUser();
    if (!self)
        co_return;
    m_users = users;
    // Must be cleared before showUsers, which draws the spinner as long as it is true.
    m_loading = false;
    showUsers();
    if (m_users.isEmpty()) {
        SnackBarOptions orange;
        orange.background = QColor(0xF5, 0x7C, 0x00);
        orange.textColor = Qt::white;
        showSnackBar(this, u"لا توجد اقتراحات متاحة حالياً"_s, orange);
    }
}

void FollowSuggestionsPage::toggleFollow(const QString& userId) {
    // removeOne returns false when the id is absent, so one call both tests and removes. Ids
    // therefore stay unique and in the order chosen: tapping a, b, then a again leaves just b.
    if (!m_chosen.removeOne(userId))
        m_chosen.append(userId);
    showUsers();
    updatePanels();
}

void FollowSuggestionsPage::updatePanels() {
    const int n = int(m_chosen.size());
    // Capped because QProgressBar ignores a value outside its range. With 4 chosen the bar stands
    // at 4 and the create area is hidden; the fifth choice reveals it.
    m_progress->setValue(std::min(n, int(kScale)));
    m_chip->setText(u"%1/%2"_s.arg(n).arg(kScale));
    m_hint->setText(n < kTarget ? u"تابع على الأقل 5 مستخدمين لبناء خلاصتك الشخصية"_s
                                : u"ممتاز! تابعت %1 مستخدم. يمكنك الآن إنشاء حسابك!"_s.arg(n));
    m_note->setText(u"رائع! تابعت %1 مستخدم. ستحصل على محتوى رائع!"_s.arg(n));
    m_create->setText(u"إنشاء الحساب والبدء (%1 متابع)"_s.arg(n));
    m_bottom->setVisible(n >= kTarget);
}

void FollowSuggestionsPage::showUsers() {
    // Rows go at once (a tap may rebuild them inside its own handler, so never deleted there).
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Detaching takes the old row out of the page immediately, while deleteLater waits for
            // the event loop, when the click handler of the row's own button has returned.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller, and the item does not own its
        // widget. The closing stretch has no widget, so this is all there is to free for it.
        delete item;
    }
    if (m_loading) {
        // Made without a parent, like the label and rows below: addWidget hands them to the scroll
        // body, which then owns them.
        m_list->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2), 0, Qt::AlignCenter);
    } else if (m_users.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد اقتراحات متاحة حالياً"_s);
        empty->setObjectName(u"suggestionsEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty);
    } else {
        for (const DirectoryUser& u : std::as_const(m_users)) {
            auto* row = new PersonRow(u.id, u.name, u.avatarUrl, {u.isVerified, u.isGoldVerified});
            row->setObjectName(u"suggestionRow"_s);
            row->addLine(TextDirection::isolate(u"@"_s + u.username));
            // Real counters only: a count the backend did not give is not shown.
            if (u.followersCount && u.postsCount)
                row->addLine(u"%1 متابع • %2 منشور"_s.arg(*u.followersCount).arg(*u.postsCount));
            // Rows keep no choice of their own; the button's text is derived from m_chosen on each
            // rebuild, which is why toggleFollow has to redraw.
            const bool chosen = m_chosen.contains(u.id);
            auto* button = new QPushButton(chosen ? u"تم الطلب"_s : u"متابعة"_s);
            button->setObjectName(u"chooseSuggestion"_s);
            button->setAccessibleName(u"chooseSuggestion_"_s + u.id);
            button->setMinimumSize(110, 38);
            // The id is captured by copy, since the loop's reference is gone by the time the
            // button is clicked.
            connect(button, &QPushButton::clicked, this, [this, id = u.id] { toggleFollow(id); });
            row->addTrailing(button);
            m_list->addWidget(row);
        }
    }
    // Takes the spare height so that a short list stays at the top. The loop above removes it
    // again on the next rebuild.
    m_list->addStretch(1);
}

} // namespace halvio
