#pragma once

#include "app/spaces/space.h"

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// One space in a list: picture, name, category, followers and description, with the follow
// button (or, for the user's own spaces, the followers button). Vertical in lists, horizontal
// in the hub's strip.
class SpaceCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool isMySpace = false;
        bool isHorizontal = false;
        std::function<void(const Space&)> onTap;
        std::function<void()> onFollowChanged;
        std::function<void(const Space&)> onManageFollowers;
    };
    SpaceCard(const Space& space, SpaceServices& services, Options options,
              QWidget* parent = nullptr);
    ~SpaceCard() override;

    const Space& space() const { return m_space; }
    bool isToggling() const { return m_toggling; }
    QCoro::Task<> _toggleFollow();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshButton();
    QCoro::Task<> toggleFollowOnce();

    Space m_space;
    std::unique_ptr<SpacesApi> m_api;
    Options m_options;
    bool m_toggling = false;
    SingleFlight<> m_followFlight;
    QPushButton* m_follow = nullptr;
};

} // namespace halvio
