/*
 * Runs what the user chooses on a community's page as coroutines: ask if needed, call the API,
 * then refresh the model or leave the page. toggleJoin() stays on the page and rereads membership
 * and header, while leaving or blocking from the menu ends in returnToHub(). Each coroutine may
 * outlive this object, since the page can close while it waits, so it holds a QPointer to itself
 * and checks it after a wait before touching a member. Failures end in a snack bar and leave the
 * page where it is.
 */
#include "app/communities/community_detail_actions.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_detail_model.h"
#include "app/communities/community_services.h"
#include "app/communities/community_ui.h"
#include "app/core/error_utils.h"
#include "platform/ui/confirm.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

// Neither is owned: the model is held by reference and the host by plain pointer, so both must
// outlive this object.
CommunityDetailActions::CommunityDetailActions(CommunityDetailModel& model, QWidget* host)
    : m_model(model)
    , m_host(host) {}

QCoro::Task<> CommunityDetailActions::toggleJoin() {
    // Runs through m_join, the same flight isJoining() reports on.
    return m_join.run([this] { return toggleJoinOnce(); });
}

QCoro::Task<> CommunityDetailActions::toggleJoinOnce() {
    QPointer self{this};
    Q_EMIT joiningChanged();
    CommunitiesApi* api = m_model.services().api;
    const QString id = m_model.community().id;
    try {
        // The direction follows the membership known to the model now; the model itself is updated
        // only after the call succeeds.
        if (m_model.isMember()) {
            co_await api->leaveCommunity(id);
        } else {
            co_await api->joinCommunity(id);
        }
        if (!self)
            co_return;
        // Membership is reread instead of assumed from the call, and the header after it. An
        // exception in either lands in the same handler as a failed join.
        co_await m_model.checkMember();
        if (!self)
            co_return;
        co_await m_model.refreshHeader();
    } catch (const std::exception& e) {
        // The check comes first because m_host is itself a member of the object that may be gone.
        if (self)
            showSnackBar(m_host, ErrorUtils::errorText(e));
    }
    // The header reads the finished flight once this event is over.
    if (self)
        Q_EMIT joiningChanged();
}

QCoro::Task<> CommunityDetailActions::showMoreOptions() {
    QPointer self{this};
    CommunityUi::ChoiceList menu;
    menu.objectName = u"communityMoreOptions"_s;
    menu.choices = {{u"communityMenuLeave"_s, u"مغادرة المجتمع"_s, u"exit_to_app"_s},
                    {u"communityMenuMembers"_s, u"عرض الأعضاء"_s, u"people"_s},
                    {u"communityMenuReport"_s, u"الإبلاغ عن المجتمع"_s, u"report"_s},
                    {u"communityMenuBlock"_s, u"حظر المجتمع"_s, u"block"_s}};
    const QVariant chosen = co_await CommunityUi::choose(m_host, menu);
    if (!self)
        co_return;
    // The keys below must match those in the menu above. An answer matching none of them, such as
    // an empty one, ends here with nothing done.
    const QString key = chosen.toString();
    if (key == u"communityMenuLeave")
        co_await leaveOrBlock(false);
    else if (key == u"communityMenuMembers")
        Q_EMIT membersRequested();
    else if (key == u"communityMenuReport")
        co_await report();
    else if (key == u"communityMenuBlock")
        co_await leaveOrBlock(true);
}

// Leaving and blocking share one path: confirm, call, return to the hub. The flag picks the
// wording, the API call and the error prefix.
QCoro::Task<> CommunityDetailActions::leaveOrBlock(bool block) {
    QPointer self{this};
    ConfirmOptions ask;
    if (block) {
        ask.title = u"حظر المجتمع"_s;
        ask.message = u"هل أنت متأكد من رغبتك في حظر هذا المجتمع؟\n\nلن تتمكن من رؤية منشوراته "
                      "أو التفاعل معه بعد الحظر."_s;
        ask.confirmText = u"حظر"_s;
        ask.objectName = u"communityBlockConfirm"_s;
        ask.confirmObjectName = u"communityBlockYes"_s;
    } else {
        ask.title = u"مغادرة المجتمع"_s;
        ask.message = u"هل أنت متأكد من رغبتك في مغادرة هذا المجتمع؟"_s;
        ask.confirmText = u"مغادرة"_s;
        ask.objectName = u"communityLeaveConfirm"_s;
        ask.confirmObjectName = u"communityLeaveYes"_s;
    }
    const bool yes = co_await confirm(m_host, ask);
    // Stops on a refusal as well as when the page closed while the question was open.
    if (!self || !yes)
        co_return;
    try {
        const QString id = m_model.community().id;
        CommunitiesApi* api = m_model.services().api;
        if (block)
            co_await api->blockCommunity(id);
        else
            co_await api->leaveCommunity(id);
        if (!self)
            co_return;
        // Reached only when the call has succeeded; a failure throws past it and the page stays
        // open.
        returnToHub();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(m_host, (block ? u"خطأ في حظر المجتمع: "_s : u"خطأ: "_s) +
                                     ErrorUtils::errorText(e));
    }
}

QCoro::Task<> CommunityDetailActions::report() {
    QPointer self{this};
    const QColor red(0xD3, 0x2F, 0x2F);
    CommunityUi::ChoiceList dialog;
    dialog.objectName = u"communityReportDialog"_s;
    dialog.title = u"الإبلاغ عن المجتمع"_s;
    dialog.line = u"اختر سبب الإبلاغ:"_s;
    dialog.dialog = true;
    dialog.cancel = u"إلغاء"_s;
    const QStringList reasons{u"محتوى غير لائق"_s, u"انتهاك حقوق الطبع والنشر"_s, u"محتوى مضلل"_s,
                              u"تحرش أو إساءة"_s, u"سبب آخر"_s};
    const QStringList icons{u"warning"_s, u"copyright"_s, u"info"_s, u"block"_s, u"more_horiz"_s};
    // The reason's text serves as key and label at once, so the chosen key is what the report
    // sends.
    for (int i = 0; i < reasons.size(); ++i)
        dialog.choices.append({reasons.at(i), reasons.at(i), icons.at(i), red});
    const QVariant chosen = co_await CommunityUi::choose(m_host, dialog);
    if (!self || chosen.toString().isEmpty())
        co_return;
    co_await submitReport(chosen.toString());
}

// The reason is taken by value, so it lives in the coroutine's frame; a reference could dangle
// once the coroutine is suspended.
QCoro::Task<> CommunityDetailActions::submitReport(QString reason) {
    QPointer self{this};
    try {
        const QString id = m_model.community().id;
        co_await m_model.services().api->reportCommunity(id, reason);
        if (!self)
            co_return;
        CommunityUi::green(
            m_host, u"تم إرسال البلاغ بنجاح. شكراً لك على المساعدة في الحفاظ على المجتمع آمناً."_s,
            4000);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(m_host, u"خطأ في إرسال البلاغ: "_s + ErrorUtils::errorText(e));
    }
}

void CommunityDetailActions::returnToHub() {
    // Popping pages can destroy the host, this object and the model. Everything needed afterwards
    // is therefore copied into locals first, and no member is used once the loop starts.
    QPointer<Navigator> navigator = &Navigator::of(m_host);
    const std::function<QWidget*()> hub = m_model.services().hub;
    // Stops at the first page, when the navigator goes away, or after 64 steps, so it cannot run
    // forever if canGoBack() keeps saying yes.
    for (int guard = 0; navigator && navigator->canGoBack() && guard < 64; ++guard)
        navigator->goBack();
    // Both the factory and the page it returns may be empty, in which case the user simply stays
    // on the first page.
    if (navigator && hub)
        if (QWidget* page = hub())
            navigator->push(page);
}

} // namespace halvio
