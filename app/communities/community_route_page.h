#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

struct CommunityServices;

// What "/community/:id" shows: the community page at once for a placeholder of the id, the
// page's own refresh bringing the record; "المجتمع غير موجود" for a blank or malformed id and
// for one that names no community.
class CommunityRoutePage : public QWidget {
    Q_OBJECT
public:
    CommunityRoutePage(QString communityId, CommunityServices& services, QWidget* parent = nullptr);

    static bool isWellFormed(const QString& id);

private:
    QCoro::Task<> check(QString communityId);
    void showMissing();

    CommunityServices& m_services;
    QVBoxLayout* m_column;
};

} // namespace halvio
