#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;

namespace halvio {

// The title row of a page that lists one's own posts: the bold title and a refresh button that
// F5 presses too (the desktop's pull-to-refresh).
class PostListBar {
public:
    static QHBoxLayout* make(QWidget* page, const QString& title, const QString& refreshName,
                             int bottomMargin, const std::function<void()>& refresh);
};

} // namespace halvio
