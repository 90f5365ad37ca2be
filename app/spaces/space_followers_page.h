#pragma once

#include "app/spaces/space.h"
#include "app/spaces/spaces_api.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace halvio {

class FollowRequestService;
struct SpaceServices;

// Who follows a space, searchable by name, user name or id, each with a follow button.
class SpaceFollowersPage : public QWidget {
    Q_OBJECT
public:
    SpaceFollowersPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceFollowersPage() override;

    static QList<SpacePerson> filtered(const QList<SpacePerson>& people, const QString& search);
    QCoro::Task<> _loadFollowers();
    bool isLoading() const { return m_loading; }

private:
    void showRows();

    Space m_space;
    std::unique_ptr<SpacesApi> m_api;
    FollowRequestService& m_follows;
    QList<SpacePerson> m_followers;
    bool m_loading = true;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace halvio
