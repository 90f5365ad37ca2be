#pragma once

#include "app/spaces/space.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// The space's named links: added, removed and saved by the owner; only http and https
// addresses are accepted. Closes with the saved list (a QVariantList of Website maps).
class ManageWebsitesPage : public QWidget {
    Q_OBJECT
public:
    ManageWebsitesPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~ManageWebsitesPage() override;

    const QList<Website>& websites() const { return m_websites; }
    // The refusal of an entry, empty when it may be added.
    static QString checkEntry(const QString& name, const QString& url);
    // The opener's copy of the space with the list this page closed with.
    static Space withSaved(const Space& space, const QVariant& saved);
    void addEntry();
    QCoro::Task<> _save();

private:
    void showRows();
    QCoro::Task<> saveOnce();

    Space m_space;
    std::unique_ptr<SpacesApi> m_api;
    QList<Website> m_websites;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_url = nullptr;
    QVBoxLayout* m_list = nullptr;
    SingleFlight<> m_save;
};

} // namespace halvio
