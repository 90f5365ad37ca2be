#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace halvio {

// A read handed to the offline retries, which call it after waits of their own: once the page is
// gone (and with it, maybe, the API it reads through) it asks nothing and gives T's empty value.
template <typename T, typename Read>
std::function<QCoro::Task<T>()> whileShown(QObject* page, Read read) {
    const QPointer<QObject> shown{page};
    return [shown, read]() -> QCoro::Task<T> {
        if (!shown)
            co_return T{};
        co_return co_await read();
    };
}

} // namespace halvio
