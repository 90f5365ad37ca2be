#pragma once

#include "app/marriage/marriage_profile.h"
#include "platform/async/single_flight.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class MarriageService;

// The form of the user's one marriage profile: create mode without a profile, edit mode with
// one. Checks every field on "حفظ" and closes with true after a successful save.
class CreateMarriageProfilePage : public QWidget {
    Q_OBJECT
public:
    CreateMarriageProfilePage(const MarriageService& service,
                              std::optional<MarriageProfile> profile = std::nullopt,
                              QWidget* parent = nullptr);
    ~CreateMarriageProfilePage() override;

    bool isSaving() const { return m_saving.isRunning(); }
    // The message shown under a field ("name", "age", ...), empty when none.
    QString errorOf(const QString& field) const;
    // Checks every field and shows the messages; true when all pass.
    bool validate();
    // The profile the form would save now.
    MarriageProfile _buildProfile() const;
    QString _getMaritalStatusText(MaritalStatus status) const;
    void _saveProfile();

Q_SIGNALS:
    void saved();

private:
    void _loadProfileData();
    void relabelStatuses();
    QCoro::Task<> save();
    QCoro::Task<> saveAndRestore();
    // Each editor's object name is "marriageField_" and its field, its message's
    // "marriageError_" and the field.
    QLineEdit* line(const QString& field, const QString& label, const QString& hint,
                    QWidget* parent, class QVBoxLayout* into);
    QPlainTextEdit* textBox(const QString& field, const QString& hint, int lines, QWidget* parent);
    QCheckBox* checkBox(const QString& field, const QString& label, QWidget* parent);
    QLabel* errorLabel(QWidget* parent, const QString& field);

    std::unique_ptr<MarriageService> m_service;
    std::optional<MarriageProfile> m_profile;
    SingleFlight<> m_saving;
    FormFields m_fields;
    QPushButton* m_save = nullptr;
};

} // namespace halvio
