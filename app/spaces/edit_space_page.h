#pragma once

#include "app/spaces/space.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// The owner's form for a space's information: name, description, goal, category, profession,
// privacy, contact details and social links, with the user name and the websites on screens
// of their own. It edits its own copy of the space. Closes with true after a save.
class EditSpacePage : public QWidget {
    Q_OBJECT
public:
    EditSpacePage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~EditSpacePage() override;

    const Space& space() const { return m_space; }
    static const QStringList& socialNetworks();
    // The form's refusal before anything is sent, empty when it may be saved.
    static QString checkForm(const QString& name, const QString& description,
                             const QString& website, const QMap<QString, QString>& links);
    QCoro::Task<> _saveChanges();
    QCoro::Task<> _editUsername();
    QCoro::Task<> _manageWebsites();

private:
    void refreshLines();
    QCoro::Task<> saveOnce();

    Space m_space;
    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_goal = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_profession = nullptr;
    QButtonGroup* m_privacy = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_website = nullptr;
    QMap<QString, QLineEdit*> m_links;
    QLabel* m_usernameLine = nullptr;
    QLabel* m_websitesLine = nullptr;
    QPushButton* m_save = nullptr;
    SingleFlight<> m_saveFlight;
};

} // namespace halvio
