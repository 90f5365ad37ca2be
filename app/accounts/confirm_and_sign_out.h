#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// The sign-out of every screen that offers one: asks "تأكيد تسجيل الخروج" with `message`,
// signs out (`signOut`: the root's accounts'), then leaves only the login screen. A failed
// sign-out shows "خطأ في تسجيل الخروج: ..." and changes nothing. True when signed out.
QCoro::Task<bool> confirmAndSignOut(QWidget* context, const QString& message,
                                    std::function<QCoro::Task<>()> signOut);

} // namespace halvio
