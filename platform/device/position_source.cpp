/*
 * Answers permission and position requests from one optional position given at construction; no
 * device is asked.
 */
#include "platform/device/position_source.h"

#include <stdexcept>

namespace halvio {

PositionSource::PositionSource(std::optional<Position> configured)
    : m_configured(configured) {}

QCoro::Task<PositionSource::Permission> PositionSource::checkPermission() {
    co_return m_configured ? Permission::Granted : Permission::Denied;
}

QCoro::Task<PositionSource::Permission> PositionSource::requestPermission() {
    // Without a configured position the refusal is final, unlike in checkPermission(), since
    // asking again cannot change the answer.
    co_return m_configured ? Permission::Granted : Permission::DeniedForever;
}

QCoro::Task<PositionSource::Position> PositionSource::currentPosition() {
    if (!m_configured)
        throw std::runtime_error("no position service on this device");
    co_return *m_configured;
}

} // namespace halvio
