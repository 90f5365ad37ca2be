/*
 * Runs the two membership changes as coroutines that share one pattern: refuse a repeat, raise a
 * busy flag, await the context's call, then pass the outcome to the shared loader. Each change has
 * its own flag, so a follow and a join can run side by side. Exceptions from either end in
 * failed(), which drops the matching flag and shows a message on the card. The object is a child
 * of the card and may be gone after any await, so its members are touched only after the guard
 * pointer is checked.
 */
#include "app/post_card/post_inline_membership.h"

#include "app/core/error_utils.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_labels.h"
#include "app/post_card/post_card_loader.h"
#include "platform/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

PostInlineMembership::PostInlineMembership(PostCardContext& context, QWidget* card)
    : QObject(card)
    , m_context(context)
    , m_card(card) {}

// Only the flags drop: a request under way is not cancelled, and its result still goes to the
// loader under the id it started with. No busyChanged is emitted, so the caller refreshes its
// buttons itself.
void PostInlineMembership::reset() {
    m_toggling = false;
    m_joining = false;
}

void PostInlineMembership::failed(bool join, const std::exception& error) {
    // Just the flag of the change that failed drops; the other change may still be running.
    if (join)
        m_joining = false;
    else
        m_toggling = false;
    Q_EMIT busyChanged();
    const QString fallback = join ? u"فشل الانضمام إلى المجتمع"_s : u"فشل تحديث متابعة المساحة"_s;
    showSnackBar(m_card, ErrorUtils::userFriendlyMessage(error, fallback),
                 PostCardLabels::snack(QColor(0xD32F2F)));
}

// The id is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
QCoro::Task<> PostInlineMembership::toggleSpaceFollow(QString spaceId) {
    if (m_toggling || spaceId.isEmpty() || !m_context.loader)
        co_return;
    // A missing callback takes the same path as a failed request, so the reader gets a message
    // instead of a dead button.
    if (!m_context.toggleSpaceFollow) {
        failed(false, std::runtime_error("space follows are not available"));
        co_return;
    }
    QPointer self{this};
    m_toggling = true;
    Q_EMIT busyChanged();
    PostCardLoader* loader = m_context.loader;
    try {
        auto toggling = m_context.toggleSpaceFollow(spaceId);
        const bool following = co_await std::move(toggling);
        if (!self)
            co_return;
        // The flag drops before the loader is told, so whoever reacts to the new state already
        // finds the change finished.
        m_toggling = false;
        loader->setSpaceFollowing(spaceId, following);
    } catch (const std::exception& e) {
        if (self)
            failed(false, e);
    }
}

QCoro::Task<> PostInlineMembership::joinCommunity(QString communityId) {
    if (m_joining || communityId.isEmpty() || !m_context.loader)
        co_return;
    if (!m_context.joinCommunity) {
        failed(true, std::runtime_error("communities are not available"));
        co_return;
    }
    QPointer self{this};
    m_joining = true;
    Q_EMIT busyChanged();
    PostCardLoader* loader = m_context.loader;
    try {
        auto joining = m_context.joinCommunity(communityId);
        co_await std::move(joining);
        if (!self)
            co_return;
        // The join itself is done here, so the button stops being busy before the status is read
        // back.
        m_joining = false;
        Q_EMIT busyChanged();
        // A join may need approval, and the awaited call returns nothing to tell that by; the
        // status read back decides which message is shown.
        auto reading = loader->reloadCommunityStatus(communityId);
        const auto status = co_await std::move(reading);
        if (!self)
            co_return;
        if (status == u"pending"_s)
            showSnackBar(m_card, u"طلب انضمامك قيد المراجعة"_s,
                         PostCardLabels::snack(QColor(0xF57C00)));
        else
            showSnackBar(m_card, u"تم الانضمام إلى المجتمع"_s,
                         PostCardLabels::snack(QColor(0x388E3C)));
    } catch (const std::exception& e) {
        if (self)
            failed(true, e);
    }
}

} // namespace halvio
