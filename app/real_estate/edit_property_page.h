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

namespace halvio {

// The owner's form over one listing: title, description, type, purpose, price, currency, area,
// the counts (residential listings), features and contact. Closes with true after a save.
class EditPropertyPage : public QWidget {
    Q_OBJECT
public:
    EditPropertyPage(RealEstateContext context, RealEstateProperty listing,
                     QWidget* parent = nullptr);

    static QStringList featureOptions();

    bool isSaving() const { return m_saving.isRunning(); }
    const QStringList& selectedFeatures() const { return _selectedFeatures; }
    // The changed listing the form makes; the problem when it makes none.
    RealEstateProperty changedListing(QString* problem) const;

    QCoro::Task<> _saveChanges();

Q_SIGNALS:
    void saved();

private:
    void _initializeControllers();
    QWidget* _buildSection(const QString& title, const QString& icon, QWidget* parent);
    QWidget* _buildNumberField(const QString& label, int* value, const QString& name,
                               QWidget* parent);
    QWidget* _buildMultiSelectChips(QWidget* parent);
    bool validate();
    QCoro::Task<> save(RealEstateProperty changed);

    RealEstateContext m_context;
    RealEstateProperty m_listing;
    FormFields m_fields;
    QPushButton* m_save = nullptr;
    int _bedrooms = 0;
    int _bathrooms = 0;
    int _floors = 1;
    int _parkingSpaces = 0;
    QStringList _selectedFeatures;
    // One save at a time; a second tap joins it.
    SingleFlight<> m_saving;
};

} // namespace halvio
