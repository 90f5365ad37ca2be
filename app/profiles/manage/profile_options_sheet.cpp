/*
 * Runs the account actions as coroutines around one redraw step. show() awaits a fresh
 * relationship state and then builds the sheet, whose lines spawn the flows when tapped. A toggle
 * changes its flag through updateSheetState(), which also writes to the profile screen and
 * redraws, then awaits the backend and applies the reverse change on failure. Sheet and screen can
 * each be destroyed during an await, so the flows test a QPointer to the sheet before touching
 * members again, and the screen is tested separately.
 */
#include "app/profiles/manage/profile_options_sheet.h"

#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/profiles/manage/options_section.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/manage/profile_manage_logging.h"
#include "app/profiles/manage/profile_manage_rules.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/page_result.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Shared by the block, mute and follow flows; the report flow has its own failure text.
const QString operationFailedText = u"فشل تنفيذ العملية، حاول مرة أخرى"_s;

QFrame* sheetDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The reason dialog: one line per reason; a tap closes it with that reason.
QWidget* reportReasonPicker() {
    auto* content = new QWidget;
    content->setObjectName(u"reportReasonDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 12);
    auto* title = new QLabel(u"اختر سبب الإبلاغ"_s, content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    for (const QString& reason : ProfileManageRules::reportReasons()) {
        auto* line = new QPushButton(reason, content);
        line->setObjectName(u"reportReason"_s);
        line->setAccessibleName(reason);
        line->setFlat(true);
        // The reason is captured by value and becomes the dialog's answer, which
        // _showReportAccountDialog() reads as text.
        QObject::connect(line, &QPushButton::clicked, line,
                         [line, reason] { closeDialog(line, reason); });
        column->addWidget(line);
    }
    return content;
}

} // namespace

// The state is read before the link is built because the link needs the username. The link is then
// fixed for the sheet's life: rebuild() refreshes the state but not the link.
ProfileOptionsSheet::ProfileOptionsSheet(QWidget* screen, QString userId, QString openedUserName,
                                         Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_userId(std::move(userId))
    , m_hooks(std::move(hooks)) {
    setObjectName(u"profileOptionsSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    if (m_hooks.read)
        m_state = m_hooks.read();
    const QString web =
        m_hooks.webAddress.isEmpty() ? AppConfig::instance().webSiteUrl : m_hooks.webAddress;
    m_link = ProfileManageRules::profileLink(web, m_state.username, openedUserName);
    m_sections = new QVBoxLayout(this);
    m_sections->setContentsMargins(0, 0, 0, 12);
    m_sections->setSpacing(0);
    rebuild();
}

// The screen is held in a QPointer because it may close during the refresh, in which case no sheet
// is made. A failed refresh is only logged, and the sheet opens with the flags the screen already
// has.
QCoro::Task<> ProfileOptionsSheet::show(QWidget* screen, QString userId, QString openedUserName,
                                        Hooks hooks) {
    QPointer<QWidget> shown{screen};
    if (hooks.loadRelationshipState) {
        try {
            co_await hooks.loadRelationshipState();
        } catch (const std::exception& e) {
            qCDebug(lcProfileManage) << "relationship state not refreshed:" << e.what();
        }
    }
    if (!shown)
        co_return;
    auto* sheet = new ProfileOptionsSheet(shown, userId, openedUserName, std::move(hooks));
    showBottomSheet(shown, sheet);
}

SocialGraphApi& ProfileOptionsSheet::socialGraph() const {
    return *m_hooks.socialGraph;
}

// Only toggleRelationship() uses this, so the `follows` hook must be set before that flow runs.
FollowRequestService& ProfileOptionsSheet::follows() const {
    return *m_hooks.follows;
}

ProfileManageApi& ProfileOptionsSheet::api() const {
    Q_ASSERT(m_hooks.api);
    return *m_hooks.api;
}

// The session comes from the social graph API, so it needs no hook of its own.
SupabaseService& ProfileOptionsSheet::service() const {
    return socialGraph().session();
}

// The change is a function and not a finished state, so it can be applied to a fresh read of the
// screen. If posts were muted while a block request was running, putting the block back alters
// isBlockedByMe alone and keeps the posts flag. Once the screen is gone, only the sheet's own copy
// changes.
void ProfileOptionsSheet::updateSheetState(const Change& change) {
    change(m_state);
    if (screenShown() && m_hooks.read && m_hooks.write) {
        ProfileOptionsState onScreen = m_hooks.read();
        change(onScreen);
        m_hooks.write(onScreen);
    }
    rebuild();
}

// Draws the sections anew from the current flags, since a line's text depends on them. While the
// screen is shown its flags replace m_state, so a change must reach the screen through `write`
// before this runs, or it is lost here.
void ProfileOptionsSheet::rebuild() {
    if (screenShown() && m_hooks.read)
        m_state = m_hooks.read();
    // A line may be the one whose tap led here: the old sections go once the tap is over.
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old section is hidden now to keep it from
            // showing beside its replacement.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    const ProfileOptionsState& s = m_state;
    QPointer self{this};
    // Turns a flow into a plain callback for a line. The QPointer is tested at the tap, and the
    // flows passed in capture nothing, so their coroutines depend on no lambda that a redraw
    // destroys.
    auto run = [self](auto flow) {
        return [self, flow] {
            if (self)
                spawn(flow(self.data()), u"profile option"_s);
        };
    };
    const QString block = ProfileManageRules::blockLabel(s.isBlockedByMe);
    const QString mute = ProfileManageRules::muteLabel(s.isMuted);
    const QString posts = ProfileManageRules::contentMuteLabel(u"posts"_s, s.isPostsMuted);
    const QString stories = ProfileManageRules::contentMuteLabel(u"stories"_s, s.isStoriesMuted);
    const QString videos = ProfileManageRules::contentMuteLabel(u"videos"_s, s.isVideosMuted);
    const QString relation = ProfileManageRules::relationLabel(s.followStatus);
    const QString report = u"إبلاغ عن الحساب"_s;
    const QString copy = u"نسخ رابط الحساب"_s;
    const QString share = u"مشاركة الحساب"_s;

    // The label text is the key that ties a line to its action, so labels within one section must
    // differ. QHash keeps no order; the list given to OptionsSection beside it names the lines in
    // order.
    QHash<QString, std::function<void()>> security{
        {report, run([](ProfileOptionsSheet* p) { return p->_showReportAccountDialog(); })},
        {block, run([](ProfileOptionsSheet* p) { return p->toggleBlock(); })},
        {mute, run([](ProfileOptionsSheet* p) { return p->toggleMute(); })}};
    QHash<QString, std::function<void()>> content{
        {posts, run([](ProfileOptionsSheet* p) { return p->toggleContentMute(u"posts"_s); })},
        {stories, run([](ProfileOptionsSheet* p) { return p->toggleContentMute(u"stories"_s); })},
        {videos, run([](ProfileOptionsSheet* p) { return p->toggleContentMute(u"videos"_s); })}};
    QHash<QString, std::function<void()>> relationship{
        {relation, run([](ProfileOptionsSheet* p) { return p->toggleRelationship(); })}};
    // These two actions finish without awaiting, so they are called directly and not spawned.
    QHash<QString, std::function<void()>> sharing{{copy,
                                                   [self] {
                                                       if (self)
                                                           self->copyLink();
                                                   }},
                                                  {share, [self] {
                                                       if (self)
                                                           self->shareProfile();
                                                   }}};
    m_sections->addWidget(
        new OptionsSection(u"security"_s, u"الأمان"_s, {report, block, mute}, security, this));
    m_sections->addWidget(sheetDivider(this));
    m_sections->addWidget(new OptionsSection(u"tune"_s, u"التحكم في المحتوى"_s,
                                             {posts, stories, videos}, content, this));
    m_sections->addWidget(sheetDivider(this));
    m_sections->addWidget(
        new OptionsSection(u"people"_s, u"العلاقة"_s, {relation}, relationship, this));
    m_sections->addWidget(sheetDivider(this));
    m_sections->addWidget(
        new OptionsSection(u"share"_s, u"المشاركة"_s, {copy, share}, sharing, this));
}

// Drops the text when the screen is gone, so callers need no check of their own.
void ProfileOptionsSheet::say(const QString& text) {
    if (screenShown())
        showSnackBar(m_screen, text);
}

QCoro::Task<> ProfileOptionsSheet::toggleBlock() {
    QPointer self{this};
    // Tested before the flag changes, so without a signed-in user nothing flickers on the sheet.
    if (!api().currentUserId())
        co_return;
    const bool blocking = !m_state.isBlockedByMe;
    updateSheetState([blocking](ProfileOptionsState& s) { s.isBlockedByMe = blocking; });
    // This copy lives in the coroutine, so the argument stays valid even if the sheet is destroyed
    // while the request runs.
    const QString userId = m_userId;
    SocialGraphApi& graph = socialGraph();
    bool failed = false;
    try {
        // The backend ends the follows of both directions with the block.
        if (blocking)
            co_await graph.blockUser(userId);
        else
            co_await graph.unblockUser(userId);
    } catch (const std::exception& e) {
        qCDebug(lcProfileManage) << "block change failed:" << e.what();
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Sets the value from before the tap instead of flipping the current one, which may have
        // changed during the request.
        updateSheetState([blocking](ProfileOptionsState& s) { s.isBlockedByMe = !blocking; });
        say(operationFailedText);
        co_return;
    }
    if (blocking) {
        // Mirrors the ended follow on the screen without a reload. Unblocking leaves followStatus
        // as it is, so an earlier follow does not come back.
        updateSheetState([](ProfileOptionsState& s) { s.followStatus = u"not_following"_s; });
        say(u"تم حظر هذا الحساب بنجاح"_s);
    } else {
        say(u"تم إلغاء الحظر بنجاح"_s);
    }
    if (!screenShown())
        co_return;
    SupabaseService& backend = service();
    // Nothing of the sheet is touched after this await, so no further check of `self` follows.
    co_await backend.loadBlockedUsersCache();
}

QCoro::Task<> ProfileOptionsSheet::toggleMute() {
    QPointer self{this};
    const bool muting = !m_state.isMuted;
    updateSheetState([muting](ProfileOptionsState& s) { s.isMuted = muting; });
    const QString userId = m_userId;
    // Failure is reported here as false, unlike the block calls, whose failure is caught as an
    // exception.
    const bool ok = co_await socialGraph().setUserMutedByCurrentUser(userId, muting);
    if (!self)
        co_return;
    if (!ok) {
        updateSheetState([muting](ProfileOptionsState& s) { s.isMuted = !muting; });
        say(operationFailedText);
        co_return;
    }
    if (screenShown())
        say(muting ? u"تم كتم هذا الحساب، لن تظهر منشوراته في الصفحة الرئيسية"_s
                   : u"تم إلغاء الكتم، ستظهر منشورات الحساب مجدداً"_s);
}

// Serves three flags with one flow: `flag` picks the field by kind, and a kind other than "posts"
// or "stories" means videos. It returns a reference, so the same lambda reads the sheet's state
// and changes the screen's. Success shows no message; the changed label is the only sign.
QCoro::Task<> ProfileOptionsSheet::toggleContentMute(QString kind) {
    QPointer self{this};
    auto flag = [kind](ProfileOptionsState& s) -> bool& {
        if (kind == u"posts"_s)
            return s.isPostsMuted;
        if (kind == u"stories"_s)
            return s.isStoriesMuted;
        return s.isVideosMuted;
    };
    const bool muting = !flag(m_state);
    updateSheetState([flag, muting](ProfileOptionsState& s) { flag(s) = muting; });
    const QString userId = m_userId;
    const bool ok = co_await socialGraph().setUserContentMuted(userId, kind, muting);
    if (!self)
        co_return;
    if (!ok) {
        updateSheetState([flag, muting](ProfileOptionsState& s) { flag(s) = !muting; });
        say(operationFailedText);
        co_return;
    }
}

QCoro::Task<> ProfileOptionsSheet::toggleRelationship() {
    QPointer self{this};
    if (!api().currentUserId())
        co_return;
    const QString previous = m_state.followStatus;
    // A pending request counts as active, so a tap withdraws it. From "accepted" or "pending" the
    // next status is "not_following"; from any other it is "pending".
    const bool active = previous == u"accepted"_s || previous == u"pending"_s;
    const QString next = active ? u"not_following"_s : u"pending"_s;
    updateSheetState([next](ProfileOptionsState& s) { s.followStatus = next; });
    const QString userId = m_userId;
    FollowAnswer answer;
    try {
        FollowRequestService& service = follows();
        if (active)
            answer = co_await service.cancelFollow(userId);
        else
            answer = co_await service.sendFollowRequest(userId);
    } catch (const std::exception&) {
        // Turns an exception into a failed answer, so it takes the same put-back path as a refused
        // request.
        answer = FollowAnswer::failure({});
    }
    if (!self)
        co_return;
    if (answer.success) {
        // The status shown so far is only a guess: "pending" was set before the backend answered.
        // The reloads bring the screen up to date, and rebuild() then reads its flags. Each reload
        // is an await, so `self` is tested after both.
        if (m_hooks.loadRelationshipState)
            co_await m_hooks.loadRelationshipState();
        if (!self)
            co_return;
        if (m_hooks.loadProfile)
            co_await m_hooks.loadProfile();
        if (!self || !screenShown())
            co_return;
        rebuild();
        if (!answer.message.isEmpty())
            say(answer.message);
        co_return;
    }
    // Restores the saved text, because the opposite of "not_following" could be either "accepted"
    // or "pending".
    updateSheetState([previous](ProfileOptionsState& s) { s.followStatus = previous; });
    say(answer.message.isEmpty() ? operationFailedText : answer.message);
}

void ProfileOptionsSheet::copyLink() {
    QApplication::clipboard()->setText(m_link);
    say(u"تم نسخ رابط الحساب"_s);
}

void ProfileOptionsSheet::shareProfile() {
    const QString text = u"شاهد هذا الحساب على تطبيق Halvio:\n"_s + m_link;
    // The desktop's sharing facility is the mail composer.
    QUrl mail(u"mailto:"_s);
    QUrlQuery query;
    query.addQueryItem(u"body"_s, text);
    mail.setQuery(query);
    // The `openLink` hook, when set, takes the place of the desktop's own handler.
    if (m_hooks.openLink)
        m_hooks.openLink(mail);
    else
        QDesktopServices::openUrl(mail);
}

QCoro::Task<> ProfileOptionsSheet::_showReportAccountDialog() {
    QPointer self{this};
    if (m_state.reportSent) {
        say(u"تم إرسال تقرير لهذا الحساب بالفعل في هذه الجلسة"_s);
        co_return;
    }
    // The dialog falls back to the sheet as its parent when the screen is already gone.
    QWidget* over = screenShown() ? m_screen.data() : this;
    const PageResult picked = showDialog(over, reportReasonPicker());
    const QVariant answer = co_await picked;
    if (!self)
        co_return;
    const QString reason = answer.toString();
    // An answer without text, such as an invalid QVariant, ends the flow with nothing sent.
    if (reason.isEmpty() || !api().currentUserId())
        co_return;
    const QString userId = m_userId;
    // Stays empty when the call throws, which keeps a failure apart from the outcomes the backend
    // can answer.
    std::optional<AccountReportOutcome> outcome;
    try {
        outcome = co_await api().reportAccount(userId, reason);
    } catch (const std::exception& e) {
        qCDebug(lcProfileManage) << "account report failed:" << e.what();
    }
    if (!self)
        co_return;
    if (!outcome) {
        say(u"فشل إرسال التقرير، حاول مرة أخرى"_s);
        co_return;
    }
    // Set for either outcome, so the next tap stops at the check above without opening the dialog.
    // A failed call leaves it unset, and the user can try again.
    updateSheetState([](ProfileOptionsState& s) { s.reportSent = true; });
    // One report per reporter and account: an earlier one, from another visit, still stands.
    say(*outcome == AccountReportOutcome::Stored ? u"تم إرسال التقرير بنجاح، شكراً لتعاونك"_s
                                                 : u"تم إرسال تقرير لهذا الحساب بالفعل"_s);
}

} // namespace halvio
