#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"

#include "platform/async/single_flight.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace halvio {

// Publishing a listing in eight steps (basics, kind, price, details, place, features, contact,
// photos). As a screen of its own it closes with true after a publish; in the real-estate
// page's tab it closes nothing and tells its host.
class CreatePropertyWizard : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Screen, InTab };

    CreatePropertyWizard(RealEstateContext context, Placement placement, QWidget* parent = nullptr);

    static QStringList _availableFeatures();
    static QStringList _availableAmenities();
    static QStringList stepLabels();

    int currentStep() const { return _currentStep; }
    bool isWarmingUp() const { return _warmingUp; }
    bool isPublishing() const { return m_publishing.isRunning(); }
    const QStringList& chosenImages() const { return _images; }
    // The listing the entries make now; the problem of the entries when they make none.
    RealEstateProperty buildListing(QString* problem = nullptr) const;

    void _next();
    void _back();
    QCoro::Task<> _pickImages();
    QCoro::Task<> _createProperty();
    // Appends already chosen files (what a pick does).
    void addImages(const QStringList& paths);

Q_SIGNALS:
    // The listing went up (its id), after its photos.
    void published(QString propertyId);

private:
    QWidget* _buildStepIndicator();
    QWidget* _numberField(const QString& label, int* value, const QString& objectName,
                          QWidget* parent);
    QWidget* page(int step);
    void showStep();
    void showThumbnails();
    QCoro::Task<> publish();

    RealEstateContext m_context;
    Placement m_placement;
    int _currentStep = 0;
    bool _warmingUp = true;
    QStackedWidget* m_outer = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QLabel*> m_stepMarks;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_publishButton = nullptr;
    // The listing's texts, drop-downs and the messages option, by object name.
    FormFields m_fields;
    int _bedrooms = 1;
    int _bathrooms = 1;
    int _floors = 1;
    int _parkingSpaces = 0;
    QStringList _selectedFeatures;
    QStringList _selectedAmenities;
    QStringList _images;
    QWidget* m_thumbnails = nullptr;
    // After a failure past the insert, a retry sends only the photos.
    QString m_createdId;
    // One publish at a time; a second tap joins it.
    SingleFlight<> m_publishing;
};

} // namespace halvio
