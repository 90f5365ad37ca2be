#pragma once

#include "app/profiles/manage/profile_edit_values.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class ProfileManageApi;

// The owner's edit sheet for the descriptive details of the profile: bio, category, website,
// birth date and its visibility, gender, marital status, places, studies and work, interests,
// languages and six social links. Saving writes them all and the birth-date setting; a failed
// save keeps the sheet open with everything as entered.
class ProfileEditSheet : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The screen took the saved values: it shows the birth date or not and reloads.
        std::function<void(bool showBirthDate)> saved;
        ProfileManageApi* api = nullptr; // required
        // Picks a date; none when cancelled. Unset: the calendar dialog.
        std::function<QCoro::Task<std::optional<QDate>>(QWidget* over, QDate first)> pickDate;
    };

    ProfileEditSheet(QWidget* screen, ProfileEditValues values, Hooks hooks,
                     QWidget* parent = nullptr);

    // Opens the sheet over `screen` with the values of `row`; completes when it closes.
    static QCoro::Task<> open(QWidget* screen, QJsonObject row, bool showBirthDate, Hooks hooks);

    // The working values as the fields hold them now.
    ProfileEditValues values() const;
    QCoro::Task<> save();

private:
    void addInterest();
    void addLanguage();
    void showInterests();
    void showLanguages();
    QCoro::Task<> pickBirthDate();
    ProfileManageApi& api() const;
    // A line of the sheet's text fields, holding its stored value.
    QLineEdit* textLine(const QString& objectName, const QString& placeholder, QWidget* parent);

    QPointer<QWidget> m_screen;
    Hooks m_hooks;
    ProfileEditValues m_values; // the lists, the date and the choices live here
    bool m_saving = false;

    FormFields m_fields;
    QPushButton* m_birthDate = nullptr;
    QWidget* m_interestChips = nullptr;
    QVBoxLayout* m_languageCards = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace halvio
