#pragma once

#include "app/communities/communities_api.h"
#include "platform/async/single_flight.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

namespace halvio {

class ButtonSpinner;

// The three-step page that creates a community: basic information, privacy, content. It
// closes with true once the community exists and with nothing when left.
class CreateCommunityWizard : public QWidget {
    Q_OBJECT
public:
    explicit CreateCommunityWizard(CommunitiesApi* api, QWidget* parent = nullptr);

    struct Choices {
        QString name;
        QString description;
        QString category;
        QString visibility = QStringLiteral("public"); // "public", "private", "hidden"
        QString postPermission = QStringLiteral("members");
        bool allowComments = true;
        bool textPosts = true;
        bool imagePosts = true;
        bool videoPosts = true;
        bool audioPosts = false;
    };
    // The community the choices describe (texts trimmed, join type from the visibility).
    static CommunitiesApi::NewCommunity communityOf(const Choices& choices);
    // The message a failed creation shows.
    static QString failureMessage(const std::exception& error);

    int currentStep() const { return m_step; }
    bool isBusy() const { return m_creation.isRunning(); }
    Choices choices() const;

    void _next();
    void _back();
    QCoro::Task<> _createCommunity();

private:
    QWidget* buildStepIndicator();
    QWidget* buildBasicStep();
    QWidget* buildPrivacyStep();
    QWidget* buildContentStep();
    void showStep(int step);
    QCoro::Task<> runCreation();
    // A switch kept by the page's fields under its object name.
    QCheckBox* addToggle(const QString& objectName, const QString& label, bool on, QWidget* page);

    CommunitiesApi* m_api;
    int m_step = 0;
    // One key per wizard: a retry after a lost answer finds the community already made.
    QString m_creationKey;
    SingleFlight<> m_creation;
    QList<QLabel*> m_stepCircles;
    QList<QLabel*> m_stepLabels;
    QStackedWidget* m_pages = nullptr;
    // The name, category, posting permission and the switches, by object name.
    FormFields m_fields;
    QTextEdit* m_description = nullptr;
    QRadioButton* m_public = nullptr;
    QRadioButton* m_private = nullptr;
    QRadioButton* m_hidden = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    ButtonSpinner* m_spinner = nullptr;
};

} // namespace halvio
