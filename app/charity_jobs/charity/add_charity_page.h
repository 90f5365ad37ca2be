#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_services.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;

namespace halvio {

class CharityFormFields;

// The form on which the signed-in user publishes a donation, a help request or an urgent case,
// with up to five pictures. It closes itself after a publication.
class AddCharityPage : public QWidget {
    Q_OBJECT
public:
    AddCharityPage(CharityType type, CharityServices services, QWidget* parent = nullptr);

    CharityType type() const { return m_type; }
    const QStringList& pickedImages() const { return m_images; }
    bool isSaving() const { return m_save.isRunning(); }
    CharityFormFields* fields() const { return m_fields; }

    QCoro::Task<> _pickImages();
    // Adds files as a pick would (after their checks); the Arabic reasons of those refused.
    QStringList addPicked(const QStringList& files);
    void _removeImage(int index);
    // Starts a publication unless one runs.
    void _saveCharity();
    // The item the form describes now, with these picture addresses.
    CharityItem itemFromForm(const QStringList& images) const;

    // The texts of the type table.
    static QString appBarTitle(CharityType type);
    static QString saveLabel(CharityType type);
    static QString successMessage(CharityType type);

Q_SIGNALS:
    void published(const QString& itemId);
    void publishFailed(const QString& message);

private:
    QWidget* typeCard();
    QWidget* imagesCard();
    void showImages();
    void refreshSave();
    QCoro::Task<> publish();

    CharityType m_type;
    CharityServices m_services;
    CharityFormFields* m_fields = nullptr;
    QStringList m_images;
    QStackedWidget* m_imageArea = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QPushButton* m_saveButton = nullptr;
    SingleFlight<> m_save;
};

} // namespace halvio
