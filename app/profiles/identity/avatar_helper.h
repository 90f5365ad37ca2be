#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace halvio {

class PlainAvatar;

// The plain avatar of lists (users, chats, search, reactions, visitors).
class AvatarHelper {
public:
    // A circle of `radius` with the picture at `address`, or the default picture without one.
    // The background defaults to grey 300 with an address and grey 100 without.
    static PlainAvatar* buildAvatar(const QString& address, int radius,
                                    std::optional<QColor> backgroundColor = std::nullopt,
                                    QWidget* parent = nullptr);
};

} // namespace halvio
