/*
 * Shows the conversation's menu and carries out the chosen entry. _openMenu() builds the entries
 * from the context, and the chosen entry's key goes to _onChatMenuSelected(), which calls a target
 * from the context or spawns a coroutine. Blocking and archiving share leaveAfter(), which closes
 * the screen on success, while unblocking and reporting stay on it. Because the screen can go away
 * during a wait, the coroutines that touch this object afterwards watch it through a QPointer.
 */
#include "app/chats/chat_menu.h"

#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/chats/report_reason_dialog.h"
#include "app/chats/theme_picker.h"
#include "app/core/error_utils.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCursor>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace halvio {

ChatMenu::ChatMenu(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

void ChatMenu::showFailure(const QString& text) {
    showSnackBar(m_context.page, text);
}

// The signal goes out only after the call succeeded, so a failed unblock leaves listeners with the
// blocked state and shows the error text instead.
QCoro::Task<> ChatMenu::_unblock() {
    QPointer self{this};
    if (!m_context.unblockUser)
        co_return;
    try {
        co_await m_context.unblockUser(m_context.otherUserId);
        if (!self)
            co_return;
        Q_EMIT unblocked();
        showSnackBar(m_context.page, u"تم إلغاء الحظر"_s);
    } catch (const std::exception& e) {
        if (self)
            showFailure(u"خطأ عند إلغاء الحظر: "_s + ErrorUtils::errorText(e));
    }
}

// The block call is made here, but its outcome is awaited in leaveAfter(), which handles success
// and failure. Without a block function nothing happens and the screen stays open.
QCoro::Task<> ChatMenu::_block() {
    if (m_context.blockUser)
        co_await leaveAfter(m_context.blockUser(m_context.otherUserId), u"تم حظر المستخدم"_s,
                            u"خطأ عند حظر المستخدم: "_s);
}

QCoro::Task<> ChatMenu::_archive() {
    co_await leaveAfter(m_context.api->archiveChat(m_context.chatId, true), u"تم أرشفة المحادثة"_s,
                        u"خطأ عند الأرشفة: "_s);
}

// The action and both texts are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<> ChatMenu::leaveAfter(QCoro::Task<> action, QString done, QString failurePrefix) {
    QPointer self{this};
    try {
        co_await std::move(action);
        if (!self)
            co_return;
        // The message shows on the screen below, which stays.
        QWidget* host = m_context.page->window();
        // The window was looked up first because the page may be gone once it is popped. From here
        // on only the coroutine's own host and text are used, not this object.
        if (Navigator* navigator = Navigator::maybeOf(m_context.page))
            navigator->pop();
        showSnackBar(host, done);
    } catch (const std::exception& e) {
        if (self)
            showFailure(failurePrefix + ErrorUtils::errorText(e));
    }
}

QCoro::Task<> ChatMenu::_report() {
    QPointer self{this};
    const std::optional<QString> reason = co_await ReportReasonDialog::ask(m_context.page);
    // No reason means the dialog was left without a choice, so nothing is sent.
    if (!self || !reason)
        co_return;
    try {
        co_await m_context.api->reportChat(m_context.chatId, reason->trimmed());
        if (self)
            showSnackBar(m_context.page, u"تم إرسال البلاغ"_s);
    } catch (const std::exception& e) {
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال البلاغ"_s));
    }
}

void ChatMenu::_openMenu() {
    QMenu menu(m_context.page);
    menu.setObjectName(u"chatMenu"_s);
    // Each action carries its key as data, which is what _onChatMenuSelected() compares. A new
    // entry needs the same key in both places.
    auto entry = [&](const QString& value, const QString& icon, const QString& title,
                     const QString& subtitle) {
        QAction* action =
            menu.addAction(Icons::icon(icon, ThemeData::of(m_context.page).colors.icon),
                           title + u"\n"_s + subtitle);
        action->setData(value);
        action->setObjectName(u"chatMenu_"_s + value);
    };
    if (m_context.openChatSettings)
        entry(u"settings"_s, u"settings"_s, u"إعدادات الدردشة"_s, u"تعديل إعدادات المحادثة"_s);
    if (m_context.themes)
        entry(u"customize"_s, u"palette"_s, u"تخصيص المحادثة"_s,
              u"تغيير ألوان الفقاعات وخلفية المحادثة"_s);
    if (m_context.openArchivedChats)
        entry(u"archived"_s, u"archive"_s, u"الدردشات المؤرشفة"_s, u"عرض المحادثات المؤرشفة"_s);
    entry(u"archive_chat"_s, u"archive"_s, u"أرشفة المحادثة"_s,
          u"إخفاء هذه المحادثة من القائمة الرئيسية"_s);
    if (m_context.openBlockedUsers)
        entry(u"blocked"_s, u"block"_s, u"المستخدمون المحظورون"_s,
              u"عرض وإدارة المستخدمين المحظورين"_s);
    if (!m_context.officialChat) {
        // The blocked state is asked each time the menu opens, so exactly one of the two entries
        // appears and it matches the present state. The official chat gets neither.
        if (m_context.isBlocked())
            entry(u"unblock"_s, u"person_add"_s, u"إلغاء الحظر"_s,
                  u"إلغاء حظر هذا المستخدم للسماح له بالمراسلة"_s);
        else
            entry(u"block"_s, u"block"_s, u"حظر المستخدم"_s, u"منع هذا المستخدم من مراسلتك"_s);
    }
    entry(u"report"_s, u"report"_s, u"الإبلاغ عن محادثة"_s,
          u"أبلغ عن هذه المحادثة لفريق المراجعة"_s);
    // exec() runs until the menu closes and gives null when it was dismissed, in which case
    // nothing is done.
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen)
        _onChatMenuSelected(chosen->data().toString());
}

// The optional targets are tested again here, since this method is public and can be called with a
// key whose entry was not offered. An unknown key does nothing.
void ChatMenu::_onChatMenuSelected(const QString& value) {
    if (value == u"settings"_s && m_context.openChatSettings)
        m_context.openChatSettings(m_context.page);
    else if (value == u"customize"_s)
        _openThemeSheet();
    else if (value == u"archived"_s && m_context.openArchivedChats)
        m_context.openArchivedChats(m_context.page);
    else if (value == u"archive_chat"_s)
        spawn(_archive(), u"archive chat"_s);
    else if (value == u"blocked"_s && m_context.openBlockedUsers)
        m_context.openBlockedUsers(m_context.page);
    else if (value == u"block"_s)
        spawn(_block(), u"block"_s);
    else if (value == u"unblock"_s)
        spawn(_unblock(), u"unblock"_s);
    else if (value == u"report"_s)
        spawn(_report(), u"report chat"_s);
}

void ChatMenu::_openThemeSheet() {
    if (!m_context.themes)
        return;
    QPointer self{this};
    // The picker starts from the chat's current look. Its callback can outlive this object, hence
    // the guarded pointer.
    auto* picker = new ThemePicker(m_context.chatTheme(), [self](QJsonObject theme) {
        if (!self)
            return;
        spawn(self->saveTheme(theme), u"chat theme save"_s);
    });
    showBottomSheet(m_context.page, picker);
    m_themePicker = picker;
}

QCoro::Task<> ChatMenu::saveTheme(QJsonObject theme) {
    // The look changes at once; the stored copy follows.
    Q_EMIT themeChosen(theme);
    // The pointer clears itself when the picker is destroyed, so a sheet that is already gone is
    // not closed a second time.
    if (m_themePicker)
        closeSheet(m_themePicker);
    // Whether the backend stored it or only the device did, the chat shows it.
    co_await m_context.themes->saveTheme(m_context.chatId, theme);
}

} // namespace halvio
