/*
 * Declares a form page whose state is one draft plus the index of the visible step. The builder
 * methods create widgets bound to fields of the draft, so the draft and not the widgets is what
 * gets checked and saved. Two coroutines change the page over time: one loads the categories at
 * the start, the other saves, and the flags here tell the buttons which is under way.
 */
#pragma once

#include "app/charity_jobs/jobs/job_category.h"
#include "app/charity_jobs/jobs/professional_profile.h"
#include "app/charity_jobs/jobs/profile_draft.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace halvio::jobs {

class ProfessionalService;

// The editor of the signed-in user's professional profile in five steps; creates one when
// handed none. Closes with true after a save.
class CreateProfessionalProfilePage : public QWidget {
    Q_OBJECT
public:
    CreateProfessionalProfilePage(ProfessionalService& service,
                                  std::optional<ProfessionalProfile> profile,
                                  QWidget* parent = nullptr);
    // Defined in the .cpp, where ProfessionalService is a complete type; the unique_ptr below
    // could not delete it from the forward declaration alone.
    ~CreateProfessionalProfilePage() override;

    int currentStep() const { return m_step; }
    bool isSaving() const { return m_save.isRunning(); }
    bool isLoadingCategories() const { return m_loadingCategories; }
    const ProfileDraft& draft() const { return m_draft; }

    void _nextStep();
    void _prevStep();
    QCoro::Task<> _saveProfile();
    // "حفظ" of the bar: to the last step, then the save.
    void saveFromBar();

private:
    QCoro::Task<> _loadCategories();
    QCoro::Task<> save();
    void _initializeFields();
    QWidget* _buildStepIndicator();
    QWidget* _buildBasicInfoSection();
    QWidget* _buildProfessionalInfoSection();
    QWidget* _buildSalarySection();
    QWidget* _buildLinksSection();
    QWidget* _buildPreferencesSection();
    QWidget* _buildContactSettingsSection();
    // This and the next two helpers keep a reference to into, so pass only members of m_draft.
    QLineEdit* field(QWidget* parent, const QString& name, const QString& label,
                     const QString& icon, QString& into);
    QWidget* chips(QWidget* parent, const QString& name, const QStringList& choices,
                   QStringList& into);
    QWidget* toggle(QWidget* parent, const QString& name, const QString& title,
                    const QString& subtitle, bool& into);
    void showStep(int step);
    void showChecks();
    void refreshButtons();
    void fillCategories();
    void error(const QString& text);

    std::unique_ptr<ProfessionalService> m_service;
    // Empty when a new profile is being made; it also decides the page title and the success
    // message.
    std::optional<ProfessionalProfile> m_profile;
    ProfileDraft m_draft;
    QList<JobCategory> m_categories;
    // One save at a time; the buttons show it while it runs.
    SingleFlight<> m_save;
    // Starts true so that the bar's save is refused until the first load has ended.
    bool m_loadingCategories = true;
    // Set by the first showChecks and not reset; from then on a change of category refreshes the
    // messages.
    bool m_checksShown = false;
    int m_step = 0;

    QToolButton* m_barSave = nullptr;
    QStackedWidget* m_body = nullptr;
    QStackedWidget* m_steps = nullptr;
    QList<QLabel*> m_stepCircles;
    QList<QLabel*> m_stepLabels;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_education = nullptr;
    QLabel* m_yearsLabel = nullptr;
    QSlider* m_years = nullptr;
    QLabel* m_nameMessage = nullptr;
    QLabel* m_titleMessage = nullptr;
    QLabel* m_categoryMessage = nullptr;
};

} // namespace halvio::jobs
