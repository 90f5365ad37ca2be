/*
 * Shows the blocked users and lets the reader unblock them one at a time. The state is m_entries
 * and m_loading, and show_() rebuilds the whole list layout from them, so a change to either needs
 * a show_() call to be seen. _load() goes through the loading state, fetches and redraws;
 * _unblock() sends the command and, on success, runs _load() again. Both coroutines can outlast
 * the page, so they test a QPointer after waiting.
 */
#include "app/social_graph/blocked_users_page.h"

#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/screen_title.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

BlockedUsersPage::BlockedUsersPage(SocialGraphApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(&api) {
    setObjectName(u"blockedUsersPage"_s);
    auto* root = new QVBoxLayout(this);
    root->addWidget(makeScreenTitle(u"المستخدمون المحظورون"_s, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setSpacing(8);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    // m_loading starts as true, so this first draw shows the spinner and not the empty text.
    show_();
    spawn(_load(), u"blocked users"_s);
}

SocialGraphApi& BlockedUsersPage::api() const {
    return *m_api;
}

QCoro::Task<> BlockedUsersPage::_load() {
    QPointer self{this};
    m_loading = true;
    show_();
    auto entries = co_await api().fetchBlockedUsers();
    if (!self)
        co_return;
    // The entries are replaced before the loading flag falls, so the next draw shows either rows
    // or the empty text for fresh data.
    m_entries = std::move(entries);
    m_loading = false;
    show_();
}

// The id is taken by value because the coroutine keeps using it after the click handler that
// started it has returned.
QCoro::Task<> BlockedUsersPage::_unblock(QString userId) {
    QPointer self{this};
    // The error text is carried out of the handler so that the check for a destroyed page comes
    // before the snack bar uses it. An empty text means success.
    QString failure;
    try {
        co_await api().unblockUser(userId);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showSnackBar(this, u"فشل إلغاء الحظر: "_s + failure);
        co_return;
    }
    co_await _load();
}

void BlockedUsersPage::show_() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Deletion is deferred because a rebuild can be set off by a button inside one of these
        // rows. The trailing stretch has no widget, so just its layout item is deleted.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2), 0, Qt::AlignCenter);
    } else if (m_entries.isEmpty()) {
        auto* empty = new QLabel(u"لا يوجد مستخدمون محظورون\nلم تقم بحظر أي مستخدم بعد"_s);
        empty->setObjectName(u"blockedEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty);
    } else {
        for (const FollowPerson& p : m_entries) {
            auto* row = new PersonRow(p.id, p.name, p.avatarUrl, false);
            row->setObjectName(u"blockedRow"_s);
            row->addLine(u"محظور"_s);
            auto* unblock = new QPushButton(u"إلغاء الحظر"_s);
            unblock->setObjectName(u"unblockButton"_s);
            unblock->setAccessibleName(u"unblockButton_"_s + p.id);
            row->addTrailing(unblock);
            // The id is copied into the lambda; p refers into m_entries, which the next load
            // replaces.
            connect(unblock, &QPushButton::clicked, this,
                    [this, id = p.id] { spawn(_unblock(id), u"unblock"_s); });
            m_list->addWidget(row);
        }
    }
    // The stretch takes the spare height and keeps the rows at the top.
    m_list->addStretch(1);
}

} // namespace halvio
