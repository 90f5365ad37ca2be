#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <utility>

namespace halvio {

// The stored names of an enum's values, declared once as a table of pairs. The first entry is
// what an unknown name reads as and what a value left out of the table is written as.
template <typename E> using NameEntry = std::pair<E, const char16_t*>;

template <typename E, std::size_t N>
E fromNames(const std::array<NameEntry<E>, N>& names, const QString& name) {
    for (const auto& [value, text] : names)
        if (name == QStringView(text))
            return value;
    return names.front().first;
}

template <typename E, std::size_t N>
QString toName(const std::array<NameEntry<E>, N>& names, E value) {
    for (const auto& [v, text] : names)
        if (v == value)
            return QString::fromUtf16(text);
    return QString::fromUtf16(names.front().second);
}

} // namespace halvio
