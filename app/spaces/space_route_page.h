#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// What "/space/:id" shows: the space page once the space is read, "المساحة غير موجودة" for
// an id that is malformed or names no space the reader may see.
class SpaceRoutePage : public QWidget {
    Q_OBJECT
public:
    SpaceRoutePage(QString spaceId, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceRoutePage() override;

    static bool isWellFormed(const QString& id);

private:
    QCoro::Task<> load(QString spaceId);

    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    QVBoxLayout* m_column;
};

} // namespace halvio
