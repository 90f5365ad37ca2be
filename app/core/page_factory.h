#pragma once

#include <QString>
#include <QWidget>
#include <type_traits>
#include <utility>

namespace halvio {

// Builds a page of another area when its class takes these arguments, else null. Route pages
// whose screens have not been built yet show an empty page in their place.
template <typename Page, typename... Args> QWidget* constructPage(Args&&... args) {
    if constexpr (std::is_constructible_v<Page, Args...>)
        return new Page(std::forward<Args>(args)...);
    else
        return nullptr;
}

// An empty page named after what it stands for.
inline QWidget* emptyPage(const QString& name) {
    auto* page = new QWidget();
    page->setObjectName(name);
    return page;
}

} // namespace halvio
