#pragma once

#include <QString>

class QWidget;

namespace halvio {

// A round picture of `diameter` pixels, or a person icon on grey when there is no address or
// the picture does not load.
QWidget* makeSuggestionAvatar(const QString& url, int diameter, QWidget* parent = nullptr);

} // namespace halvio
