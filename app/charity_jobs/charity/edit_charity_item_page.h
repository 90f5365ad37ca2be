#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_services.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace halvio {

class CharityFormFields;

// The owner's editor of one item's texts and choices (not its type, pictures or state).
// It closes itself after a save; a cleared phone clears the stored number.
class EditCharityItemPage : public QWidget {
    Q_OBJECT
public:
    EditCharityItemPage(CharityItem item, CharityServices services, QWidget* parent = nullptr);

    CharityFormFields* fields() const { return m_fields; }
    bool isSaving() const { return m_save.isRunning(); }
    void _saveChanges();

Q_SIGNALS:
    void saved();
    void saveFailed(const QString& message);

private:
    QCoro::Task<> save();
    void refreshSave();
    void close_();

    CharityItem m_item;
    CharityServices m_services;
    CharityFormFields* m_fields = nullptr;
    QPushButton* m_saveButton = nullptr;
    SingleFlight<> m_save;
};

} // namespace halvio
