/*
 * Holds the factory list, constructed on first use so registrars can run during static
 * initialisation.
 */
#include "backend/server/service.h"

namespace halvio::backend {

std::vector<Service::Factory>& Service::registry() {
    static std::vector<Factory> factories;
    return factories;
}

} // namespace halvio::backend
