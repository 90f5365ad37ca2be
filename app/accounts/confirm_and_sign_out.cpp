/*
 * Runs a sign-out as a coroutine: confirmation, the caller's sign-out, then the login route.
 * Either wait may outlast the widget that started it, so a QPointer is checked after each one. The
 * sign-out function is taken by value, so it lives in the coroutine's frame until the work ends.
 */
#include "app/accounts/confirm_and_sign_out.h"

#include "app/accounts/accounts_api.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "platform/ui/confirm.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<bool> confirmAndSignOut(QWidget* context, const QString& message,
                                    std::function<QCoro::Task<>()> signOut) {
    QPointer<QWidget> self{context};
    ConfirmOptions options;
    options.title = u"تأكيد تسجيل الخروج"_s;
    // Read before the first co_await: `message` is a reference and may no longer be valid once the
    // coroutine has been suspended.
    options.message = message;
    options.confirmText = u"تسجيل الخروج"_s;
    options.objectName = u"logout_confirm"_s;
    options.cancelObjectName = u"logout_cancel"_s;
    options.confirmObjectName = u"logout_confirm_button"_s;
    const bool confirmed = co_await confirm(context, std::move(options));
    if (!self || !confirmed)
        co_return false;
    try {
        co_await signOut();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(
                self, u"خطأ في تسجيل الخروج: "_s + ErrorUtils::errorText(e),
                {.background = ThemeData::of(self).colors.error, .textColor = QColor(Qt::white)});
        co_return false;
    }
    // The sign-out itself succeeded, so the result is true even though no widget is left to
    // navigate from.
    if (!self)
        co_return true;
    // Nothing stays under the login screen: back cannot return to the signed-in screens.
    if (Navigator* nav = Navigator::maybeOf(self))
        nav->popUntil([](QWidget*) { return false; });
    goToRoute(self, Route::Login);
    co_return true;
}

} // namespace halvio
