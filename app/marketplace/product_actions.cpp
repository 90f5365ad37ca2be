/*
 * Carries out what a user can do with one listing: chat with its seller, report, share, delete,
 * call or write on WhatsApp. The coroutine actions hold their widget in a QPointer and look at it
 * again after a wait, because the widget may be destroyed while they are suspended; the plain
 * functions take a raw pointer and finish within the call. Exceptions from awaited service calls
 * are caught inside the action, turned into text by `describe` and shown in a snack bar, so
 * callers learn of a failed deletion from the returned bool and not from an exception.
 */
#include "app/marketplace/product_actions.h"

#include "app/core/screen_opener.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/marketplace_service.h"
#include "app/marketplace/product_report_dialog.h"
#include "platform/device/link_opener.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace halvio {

// Decides by the dynamic type, so it needs the reference from the catch clause; a copy sliced to
// std::exception would lose the user-facing message.
QString ProductActions::describe(const std::exception& e) {
    if (const auto* user = dynamic_cast<const UserFacingError*>(&e))
        return user->message();
    return ErrorUtils::errorText(e);
}

// Accepts null and then does nothing, which lets the coroutines hand over their QPointer after a
// wait without testing it first.
void ProductActions::success(QWidget* from, const QString& text) {
    if (!from)
        return;
    SnackBarOptions options;
    options.durationMs = kSnackMs;
    options.background = ThemeData::of(from).colors.success;
    options.textColor = Qt::white;
    showSnackBar(from, text, options);
}

// Differs from `success` in the theme colour alone. `openChat` does not come through here; its
// messages keep the snack bar's default colours.
void ProductActions::failure(QWidget* from, const QString& text) {
    if (!from)
        return;
    SnackBarOptions options;
    options.durationMs = kSnackMs;
    options.background = ThemeData::of(from).colors.error;
    options.textColor = Qt::white;
    showSnackBar(from, text, options);
}

// Settles who the seller is, rules out the user's own listing, obtains the chat id, fills in name
// and avatar, then pushes the chat page. The arguments are taken by value so that the coroutine
// frame owns them while the caller's product may be replaced.
QCoro::Task<> ProductActions::openChat(QPointer<QWidget> from, MarketplaceContext context,
                                       MarketplaceProduct product, QString failurePrefix) {
    MarketplaceService* service = context.service;
    const std::optional<QString> me = service->currentUserId();
    if (!me) {
        if (from)
            showSnackBar(from, u"يجب تسجيل الدخول أولاً"_s, {.durationMs = kSnackMs});
        co_return;
    }
    // Capturing by reference works across the waits because both parameters live in the coroutine
    // frame. The widget is tested when the message is due, not when the lambda is made.
    const auto fail = [&from, &failurePrefix](const QString& why) {
        if (from)
            showSnackBar(from, failurePrefix + why, {.durationMs = kSnackMs});
    };
    try {
        // The id on the listing saves a request; a blank one, including "  " after trimming, makes
        // the service look the owner up.
        QString seller = product.userId.trimmed();
        if (seller.isEmpty())
            seller = co_await service->productOwnerId(product.id);
        if (seller.isEmpty()) {
            fail(u"تعذر تحديد صاحب المنتج"_s);
            co_return;
        }
        // Ids that differ in letter case alone count as the same user: "AB12" and "ab12" both stop
        // here, before a chat with oneself is created.
        if (seller.compare(*me, Qt::CaseInsensitive) == 0) {
            if (from)
                showSnackBar(from, u"هذا المنتج يخصك"_s, {.durationMs = kSnackMs});
            co_return;
        }
        // Both callables are tested before the first is used, so no chat is created that could not
        // be shown afterwards.
        if (!context.getOrCreateChat || !context.chatPage) {
            fail(u"المحادثات غير متاحة بعد"_s);
            co_return;
        }
        const QString chatId = co_await context.getOrCreateChat(seller);
        QString name = product.userName.value_or(QString()).trimmed();
        if (name.isEmpty())
            name = u"مستخدم"_s;
        QString avatar = product.userAvatar.value_or(QString());
        // The placeholder doubles as the mark for "no name". One missing piece is enough to fetch
        // the profile, and a non-empty profile name then replaces the listing's too: with "Shop
        // A", no avatar and a profile holding just the username "shop_a", the chat opens under
        // "shop_a".
        if (name == u"مستخدم"_s || avatar.isEmpty()) {
            const std::optional<SellerProfile> profile = co_await service->sellerProfile(seller);
            if (profile) {
                const QString candidate = !profile->fullName.trimmed().isEmpty()
                                              ? profile->fullName.trimmed()
                                              : profile->username.trimmed();
                if (!candidate.isEmpty())
                    name = candidate;
                if (!profile->avatarUrl.isEmpty())
                    avatar = profile->avatarUrl;
            }
        }
        // Last look at the widget after the waits above, before a page is built that would have no
        // navigator to go to.
        if (!from)
            co_return;
        QWidget* page = context.chatPage(chatId, seller, name, avatar);
        const PageResult closed = Navigator::of(from).push(page);
        // The task stays unfinished while the chat page is open, so a single-flight guard around
        // it holds until the user returns.
        co_await closed;
    } catch (const std::exception& e) {
        fail(describe(e));
    }
}

// Shows the dialog first and sends nothing if it closes without a value or the widget has gone
// meanwhile. Keys absent from the answer become empty strings.
QCoro::Task<> ProductActions::report(QPointer<QWidget> from, MarketplaceContext context,
                                     QString productId) {
    if (!from)
        co_return;
    const PageResult shown = showDialog(from, new ProductReportDialog);
    const QVariant answer = co_await shown;
    if (!from || !answer.isValid())
        co_return;
    const QVariantMap chosen = answer.toMap();
    co_await _submitReport(from, context, productId, chosen.value(u"reason"_s).toString(),
                           chosen.value(u"details"_s).toString());
}

// Does not test the widget after the wait: the report has been handled by then, and `success` and
// `failure` cope with null themselves.
QCoro::Task<> ProductActions::_submitReport(QPointer<QWidget> from, MarketplaceContext context,
                                            QString productId, QString reason, QString details) {
    try {
        co_await context.service->submitReport(productId, reason, details);
        success(from, u"تم إرسال البلاغ بنجاح. سيتم مراجعته قريباً."_s);
    } catch (const std::exception& e) {
        failure(from, u"خطأ في إرسال البلاغ: "_s + describe(e));
    }
}

void ProductActions::share(QWidget* from, const MarketplaceContext& context,
                           const MarketplaceProduct& product) {
    const QString text = MarketplaceRules::shareText(product, context.webSiteUrl);
    // An unset callable and one that returns false end in the same message; the order of the test
    // keeps an unset one from being called.
    if (!context.shareText || !context.shareText(text, product.title))
        showSnackBar(from, u"تعذّرت المشاركة"_s, {.durationMs = kSnackMs});
}

// Returns true only after `deleteProduct` finished without throwing. A missing widget, a refusal
// and an error all give false, so the caller can leave its page on true.
QCoro::Task<bool> ProductActions::confirmAndDelete(QPointer<QWidget> from,
                                                   MarketplaceContext context, QString productId) {
    if (!from)
        co_return false;
    ConfirmOptions options;
    options.title = u"تأكيد الحذف"_s;
    options.message = u"هل أنت متأكد من حذف هذا المنتج؟ لا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"productDeleteConfirm"_s;
    options.confirmObjectName = u"productDeleteConfirmButton"_s;
    const bool confirmed = co_await confirm(from, options);
    // A widget that vanished while the question was open cancels the deletion even if the answer
    // was yes.
    if (!confirmed || !from)
        co_return false;
    try {
        co_await context.service->deleteProduct(productId);
    } catch (const std::exception& e) {
        failure(from, u"خطأ في حذف المنتج: "_s + describe(e));
        co_return false;
    }
    // The widget may have gone during the deletion; the message is then dropped but the result
    // remains true.
    success(from, u"تم حذف المنتج بنجاح"_s);
    co_return true;
}

void ProductActions::call(QWidget* from, const MarketplaceContext& context,
                          const MarketplaceProduct& product) {
    const std::optional<QString> link = MarketplaceRules::telLink(product.phoneNumber);
    // A link opener supplied in the context takes precedence over the desktop's. The link is
    // tested before it is dereferenced, so an absent one takes the "not available" branch.
    LinkOpener& links = context.links ? *context.links : LinkOpener::desktop();
    if (link && links.canOpen(QUrl(*link)))
        links.open(QUrl(*link));
    else
        ScreenOpener::showNotAvailable(from, u"اتصال"_s);
}

// Follows the same path as `call`, except that the link is built from the context's base address
// and the listing's separate WhatsApp number.
void ProductActions::whatsApp(QWidget* from, const MarketplaceContext& context,
                              const MarketplaceProduct& product) {
    const std::optional<QString> link =
        MarketplaceRules::whatsAppLink(context.whatsAppUrl, product.whatsappNumber);
    LinkOpener& links = context.links ? *context.links : LinkOpener::desktop();
    if (link && links.canOpen(QUrl(*link)))
        links.open(QUrl(*link));
    else
        ScreenOpener::showNotAvailable(from, u"واتساب"_s);
}

} // namespace halvio
