#pragma once

#include "app/spaces/space.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// A space's settings: user name, websites, privacy, roles and deletion. The changes are the
// owner's; the backend refuses them to anyone else.
class SpaceSettingsPage : public QWidget {
    Q_OBJECT
public:
    SpaceSettingsPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceSettingsPage() override;

    const Space& space() const { return m_space; }
    QCoro::Task<> _updateSpacePrivacy(QString value);
    QCoro::Task<> _deleteSpace();
    QCoro::Task<> _refreshSpaceDetails();
    QCoro::Task<> _manageWebsites();
    QCoro::Task<> _editUsername();

private:
    void refreshLines();
    QCoro::Task<> updatePrivacyOnce(QString value);

    Space m_space;
    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    bool m_loading = false;
    SingleFlight<> m_change;
    QLabel* m_username = nullptr;
    QLabel* m_websites = nullptr;
    QLabel* m_privacyLine = nullptr;
    QComboBox* m_privacy = nullptr;
};

} // namespace halvio
