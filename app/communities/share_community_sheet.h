#pragma once

#include "app/communities/model/community.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace halvio {

struct CommunityServices;

// Passing a community on: a post in the main feed, its link, or the system's share target;
// the group and message entries say they are still being built.
class ShareCommunitySheet : public QWidget {
    Q_OBJECT
public:
    ShareCommunitySheet(const Community& community, CommunityServices& services,
                        QWidget* parent = nullptr);

    // The site and the community's route, "/community/<id>".
    static QString webLink(const QString& site, const QString& communityId);
    static QString feedPostText(const Community& community);
    static QString externalText(const Community& community, const QString& link);
    static QString subject(const Community& community);

    QCoro::Task<> _shareToMainFeed();
    QCoro::Task<> shareToMainFeedOnce();
    void _shareToGroup();
    void _shareViaMessage();
    void _copyLink();
    void _shareExternal();

private:
    QString link() const;
    void close();

    Community m_community;
    CommunityServices& m_services;
    SingleFlight<> m_sharing;
};

} // namespace halvio
