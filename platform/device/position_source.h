#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace halvio {

// The device's current position. This desktop has no positioning service, so the position is
// the one the settings name ("device_position": {"latitude", "longitude"}); without one the
// permission reads as denied and the caller tells the user.
class PositionSource {
public:
    struct Position {
        double latitude = 0;
        double longitude = 0;
    };
    enum class Permission { Granted, Denied, DeniedForever };

    explicit PositionSource(std::optional<Position> configured = std::nullopt);
    virtual ~PositionSource() = default;

    virtual QCoro::Task<Permission> checkPermission();
    virtual QCoro::Task<Permission> requestPermission();
    // Throws std::runtime_error when no position can be had.
    virtual QCoro::Task<Position> currentPosition();

private:
    std::optional<Position> m_configured;
};

} // namespace halvio
