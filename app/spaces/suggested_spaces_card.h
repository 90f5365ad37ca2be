#pragma once

#include "app/spaces/space.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// A strip of suggested public spaces with their follow buttons; it loads its own list. The
// close button shows when a close action is given.
class SuggestedSpacesCard : public QWidget {
    Q_OBJECT
public:
    SuggestedSpacesCard(SpaceServices& services, std::function<void()> onClose,
                        std::function<void(const Space&)> onOpen, QWidget* parent = nullptr);
    ~SuggestedSpacesCard() override;

    QCoro::Task<> _load();

private:
    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    std::function<void(const Space&)> m_onOpen;
    QHBoxLayout* m_strip = nullptr;
};

} // namespace halvio
