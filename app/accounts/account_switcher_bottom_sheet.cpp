/*
 * Builds a right-to-left sheet body that lists the saved accounts and lets the user switch to one
 * or start signing in with another. The rows are drawn from the accounts notifier, once at
 * construction and again when it reports a new list, while a background read refreshes that list.
 * A tap on a row closes the sheet if the account is current; otherwise it runs the switch behind a
 * blocking overlay and then goes to the home route. The add row closes the sheet first and asks
 * for confirmation on the host window. Both flows can outlast the sheet, so they hold guarded
 * pointers across the wait.
 */
#include "app/accounts/account_switcher_bottom_sheet.h"

#include "app/core/app_theme.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_error_text.h"
#include "app/core/loading_spinner.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor checkBlue(0x1877F2);

// A row that reacts to a click anywhere on it.
class TapRow : public QFrame {
public:
    explicit TapRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the row be reached with Tab as well as by a click; without it
        // keyPressEvent would get no keys.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only inside the row, so pressing and then dragging off the
        // row cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space)
            m_onTap();
        else
            QFrame::keyPressEvent(event);
    }

private:
    // Called without an empty check, so a row must be given a real callback.
    std::function<void()> m_onTap;
};

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    AppTheme::bind(line, AppTheme::Piece::SwitcherDivider);
    return line;
}

// The record's picture in a 48 px circle, or a person icon when it has none.
QWidget* avatar(const LinkedAccount& account, bool current) {
    auto* box = new QWidget;
    box->setFixedSize(48, 48);
    const QString url = account.avatarUrl;
    // The prefix test accepts both http and https addresses. An empty value or a bare path such as
    // "avatars/1.png" gets the icon instead.
    if (url.startsWith(u"http"_s)) {
        auto* image = new NetworkImage(QUrl(url), box);
        image->setCircle(true);
        image->setGeometry(0, 0, 48, 48);
    } else {
        auto* icon = new QLabel(box);
        icon->setGeometry(0, 0, 48, 48);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"person"_s, QColor(0x9E9E9E), 30));
        AppTheme::bind(icon, AppTheme::Piece::SwitcherCircle);
    }
    if (current) {
        // Created after the picture, so it is stacked above it. At 30 + 18 = 48 it ends flush with
        // the box's bottom right corner; fixed geometry is not mirrored by the sheet's
        // right-to-left direction.
        auto* badge = new QLabel(box);
        badge->setObjectName(u"account_current_badge"_s);
        badge->setGeometry(30, 30, 18, 18);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(Icons::pixmap(u"check_circle"_s, checkBlue, 16));
        AppTheme::bind(badge, AppTheme::Piece::SwitcherBadge);
    }
    return box;
}

} // namespace

AccountSwitcherBottomSheet::AccountSwitcherBottomSheet(AccountsApi& accounts, QWidget* parent)
    : QWidget(parent)
    , m_accounts(accounts) {
    setObjectName(u"account_switcher_sheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    // The body takes the theme's surface (white in the light theme) with its text colour; the
    // sheet paints the surface, so the body itself stays transparent.
    AppTheme::bind(this, AppTheme::Piece::SwitcherBody);
    // Read once, when the sheet is built. Without a session the id stays empty and no row is
    // marked as current.
    if (const auto session = m_accounts.client().auth().currentSession())
        m_currentUserId = session->user.id;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 0);
    column->setSpacing(8);

    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    AppTheme::bind(handle, AppTheme::Piece::SwitcherHandle);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto* title = new QLabel(u"حسابات أخرى"_s);
    title->setObjectName(u"account_switcher_title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    // Scaled from the inherited size, so a 10 pt font gives an 11.5 pt title.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(divider());

    // The account rows get a layout of their own between the dividers, so rebuildRows can empty it
    // without touching the title or the add row.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addWidget(divider());

    auto* add = new TapRow([this] { askAddAccount(); });
    add->setObjectName(u"account_switcher_add"_s);
    auto* addLayout = new QHBoxLayout(add);
    addLayout->setContentsMargins(0, 8, 0, 8);
    addLayout->setSpacing(12);
    addLayout->addWidget(divCircleIcon(u"add"_s));
    addLayout->addWidget(new QLabel(u"إضافة حساب جديد"_s), 1);
    column->addWidget(add);
    column->addSpacing(24);

    // Draw what the notifier already holds, so known accounts show at once, before the read below
    // has finished.
    rebuildRows(m_accounts.linkedAccounts().value());
    m_accounts.linkedAccounts().listen(
        this, [this](const QList<LinkedAccount>& records) { rebuildRows(records); });
    // Refresh from the store without waiting; the notifier brings the result.
    spawn(m_accounts.getLinkedAccounts(), u"saved accounts for the switcher"_s);
}

QWidget* AccountSwitcherBottomSheet::divCircleIcon(const QString& iconName, QWidget* parent) {
    auto* circle = new QLabel(parent);
    circle->setFixedSize(48, 48);
    circle->setAlignment(Qt::AlignCenter);
    // A pixmap has its colour baked in, so the icon has to be rendered again when the theme
    // changes; a style rule alone would not recolour it.
    AppTheme::onThemeChange(circle, [circle, iconName] {
        circle->setPixmap(
            Icons::pixmap(iconName, AppTheme::getIconColor(circle, QColor(0x424242)), 26));
    });
    AppTheme::bind(circle, AppTheme::Piece::SwitcherCircle);
    return circle;
}

void AccountSwitcherBottomSheet::rebuildRows(const QList<LinkedAccount>& records) {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // takeAt hands over the layout item but leaves its widget with the parent, so both are
        // disposed of here. The widget goes through deleteLater because a rebuild may be set off
        // while one of its own event handlers is still running.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const LinkedAccount& record : records) {
        // The empty check keeps a record without an id from being marked as current when nobody is
        // signed in.
        const bool current = !m_currentUserId.isEmpty() && record.id == m_currentUserId;
        m_rows->addWidget(accountRow(record, current));
    }
}

QWidget* AccountSwitcherBottomSheet::accountRow(const LinkedAccount& record, bool current) {
    const QString id = record.id;
    // The id and the flag are captured by value: the record belongs to a list that may be replaced
    // while the row is still on screen.
    auto* row = new TapRow([this, id, current] {
        if (current)
            closeSheet(this);
        else
            spawn(switchTo(id), u"account switch"_s);
    });
    row->setObjectName(u"account_row_"_s + id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(avatar(record, current));
    auto* name = new QLabel(record.name.isEmpty() ? u"مستخدم"_s : record.name);
    name->setObjectName(u"account_row_name"_s);
    if (current) {
        QFont f = name->font();
        f.setBold(true);
        name->setFont(f);
    }
    if (record.sessionExpired) {
        // The backend refused this account's saved session: it needs its password again.
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(name);
        auto* note = new QLabel(u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s);
        note->setObjectName(u"account_row_expired"_s);
        ThemeData::setRole(note, ThemeData::Role::errorText);
        texts->addWidget(note);
        layout->addLayout(texts, 1);
    } else {
        layout->addWidget(name, 1);
    }
    if (current) {
        auto* mark = new QLabel;
        mark->setObjectName(u"account_current_mark"_s);
        mark->setPixmap(Icons::pixmap(u"check"_s, checkBlue, 24));
        layout->addWidget(mark);
    }
    return row;
}

QCoro::Task<> AccountSwitcherBottomSheet::switchTo(QString accountId) {
    // The sheet may be destroyed while the switch is awaited, so what is needed afterwards is kept
    // in locals of the coroutine, and `self` tells whether members may still be used. The account
    // id is taken by value for the same reason.
    QPointer self{this};
    AccountsApi& accounts = m_accounts;
    QPointer<QWidget> host = m_host ? m_host.data() : window();
    // A progress overlay that cannot be dismissed keeps a second switch from starting.
    auto* progress = new QWidget;
    progress->setObjectName(u"account_switch_progress"_s);
    auto* l = new QVBoxLayout(progress);
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(new LoadingSpinner(36), 0, Qt::AlignCenter);
    DialogOptions options;
    options.dismissible = false;
    options.maxWidth = 120;
    QPointer<QWidget> overlay = progress;
    showDialog(this, progress, options);

    // The exception is kept instead of handled in place, so that the overlay is closed on success
    // and failure alike before anything else happens.
    std::exception_ptr failure;
    try {
        co_await accounts.switchToAccount(accountId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The overlay lives on the window, not in the sheet: close it even when the sheet is gone.
    if (overlay)
        closeDialog(overlay);
    // From here on members are used, so a sheet that has gone ends the coroutine, with neither a
    // message nor navigation.
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, u"فشل التبديل: "_s + AuthErrorText::forUser(failure));
        co_return;
    }
    // Only the local `host` is used after the sheet is told to close, so the navigation does not
    // depend on the sheet still existing.
    closeSheet(this);
    if (host)
        goToRoute(host, Route::Home);
}

void AccountSwitcherBottomSheet::askAddAccount() {
    AccountsApi* accounts = &m_accounts;
    // The host is looked up before closeSheet, while the sheet still sits in its window. The rest
    // of the method uses locals only, and the handlers below capture no `this`.
    QPointer<QWidget> host = m_host ? m_host.data() : window();
    closeSheet(this);
    if (!host)
        return;
    auto* content = new QWidget;
    content->setObjectName(u"add_account_dialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(20, 20, 20, 16);
    auto* title = new QLabel(u"إضافة حساب جديد"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    l->addWidget(title);
    auto* text = new QLabel(u"سيتم تسجيل خروجك مؤقتاً لتتمكن من تسجيل الدخول بحساب جديد. سيتم "
                            u"حفظ حسابك الحالي للعودة إليه لاحقاً."_s);
    text->setWordWrap(true);
    l->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"add_account_cancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::textButton);
    auto* proceed = new QPushButton(u"متابعة"_s);
    proceed->setObjectName(u"add_account_continue"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    l->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content, false); });
    connect(proceed, &QPushButton::clicked, content, [content] { closeDialog(content, true); });
    // Only the continue button closes the dialog with true. Cancel gives false, and an empty
    // QVariant also converts to false, so neither signs anybody out.
    showDialog(host, content).then(host, [host, accounts](const QVariant& result) {
        if (result.toBool() != true)
            return;
        // The coroutine lambda captures nothing and takes its values as parameters. Parameters are
        // copied into the coroutine's frame, while captures would live in the closure, a temporary
        // that is gone once this statement ends.
        spawn(
            [](AccountsApi* accounts, QPointer<QWidget> host) -> QCoro::Task<> {
                co_await accounts->logoutAndAddNewAccount();
                // Signing out does not navigate by itself.
                if (host)
                    goToRoute(host, Route::Login);
            }(accounts, host),
            u"add a new account"_s);
    });
}

} // namespace halvio
