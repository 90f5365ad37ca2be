#pragma once

#include "app/spaces/space.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

struct SpaceServices;

// Passing a space on: as a post in the home feed, by its link, or through the system's share
// target. The link is the product site and the space's route.
class ShareSpaceSheet : public QWidget {
    Q_OBJECT
public:
    ShareSpaceSheet(const Space& space, SpaceServices& services, QWidget* parent = nullptr);

    static QString webLink(const QString& site, const QString& spaceId);
    static QString externalText(const Space& space, const QString& link);
    static QString feedPostText(const Space& space);

    QCoro::Task<> _shareToMainFeed();
    void _copyLink();
    void _shareExternal();

private:
    void close();

    Space m_space;
    SpaceServices& m_services;
};

} // namespace halvio
