#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace halvio {

namespace media {
class CameraCapture;
}

class AccountsApi;
class AuthFormField;

// The registration wizard of "/signup": name, user name, e-mail and password, photo, birth date
// and gender, then the account is created (in the completion). Entries survive moving between
// steps.
class RegisterWizardPage : public QWidget {
    Q_OBJECT

public:
    enum class ImageSource { Camera, Gallery };

    // Where the wizard hands over to services of other areas. An empty step is skipped.
    struct Options {
        // Where a picked gallery image comes from: a path of an image file, none when
        // cancelled. The default opens the (Arabic, right-to-left) file dialog.
        std::function<std::optional<QString>(ImageSource)> imagePicker = defaultImagePicker;
        // The camera the "التقاط" button uses. Null: the device's own.
        media::CameraCapture* camera = nullptr;
        // Shows the people to follow over the wizard; calls `done` with the marked ids or
        // `skip`. Empty: the registration completes without marked users.
        std::function<void(QWidget* wizard, std::function<void(QStringList)> done,
                           std::function<void()> skip)>
            showFollowSuggestions;
        // One follow request; its outcome is not looked at.
        std::function<QCoro::Task<>(const QString& userId)> sendFollowRequest;
    };

    // `accounts`: the program shell's or the root's, whose client registers the account.
    explicit RegisterWizardPage(AccountsApi& accounts, QWidget* parent = nullptr);
    RegisterWizardPage(AccountsApi& accounts, Options options, QWidget* parent = nullptr);

    static std::optional<QString> defaultImagePicker(ImageSource source);
    // Replaces the camera of the options (a stand-in in tests).
    void setCamera(media::CameraCapture* camera) { m_options.camera = camera; }

    int currentStep() const { return m_currentStep; }
    std::optional<QDate> birthDate() const { return m_birthDate; }
    std::optional<QString> gender() const { return m_gender; }
    bool isLoading() const { return m_isLoading; }

    // The delay before the verification page when the address must first be confirmed.
    int verificationDelayMs = 2000;

    QString _titleForStep(int step) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> _nextStep();
    void _prevStep();
    void _handleBackNavigation();
    void _goToLogin();
    void _showPhoneLogin();
    QCoro::Task<> _pickImageFrom(ImageSource source);
    // Reads, scales and shows the picked file; false when it is no readable image.
    bool _usePickedImage(const QString& path);
    void _updatePasswordStrength(const QString& text);
    void _buildStep();
    void _showFollowSuggestionsPage();
    QCoro::Task<> _completeRegistration(QStringList followedUserIds = {});
    void _setLoading(bool loading);
    void _setUploading(bool uploading);

    // Birth date lists.
    int _shownYear() const;
    int _shownMonth() const;
    void _fillBirthLists();
    void _chooseBirthPart();
    void _openCalendar();

    QWidget* _buildNameStep();
    QWidget* _buildUsernameStep();
    QWidget* _buildCredentialsStep();
    QWidget* _buildPhotoStep();
    QWidget* _buildBirthStep();

    AccountsApi& m_accounts;
    Options m_options;
    int m_currentStep = 0;
    AuthFormField* m_firstNameController;
    AuthFormField* m_secondNameController;
    AuthFormField* m_usernameController;
    AuthFormField* m_emailController;
    AuthFormField* m_passwordController;
    AuthFormField* m_confirmPasswordController;
    bool m_isCheckingUsername = false;
    bool m_usernameTaken = false;
    QStringList m_usernameSuggestions;
    bool m_isLoading = false;
    bool m_completing = false;
    QString m_pickedImageName;
    std::optional<QByteArray> m_pickedImageBytes;
    bool m_isUploadingImage = false;
    std::optional<QDate> m_birthDate;
    std::optional<int> _selectedDay, _selectedMonth, _selectedYear;
    std::optional<QString> m_gender;
    double m_passwordStrength = 0;

    QLabel* m_stepHeader;
    QProgressBar* m_progress;
    QLabel* m_title;
    QLabel* m_stepLabel;
    QStackedWidget* m_steps;
    QPushButton* m_next;
    QLabel* m_checking;
    QWidget* m_suggestionsBox;
    QList<QPushButton*> m_suggestionButtons;
    QProgressBar* m_strengthBar;
    QLabel* m_strengthLabel;
    QLabel* m_photoPreview;
    QLabel* m_photoName;
    QWidget* m_uploadBox;
    QComboBox* m_day;
    QComboBox* m_month;
    QComboBox* m_year;
    QRadioButton* m_male;
    QRadioButton* m_female;
};

} // namespace halvio
