#pragma once

#include "app/spaces/space_enums.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QLabel;
class QButtonGroup;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// Three steps to a new space of the signed-in user: name, description and category; privacy;
// the kinds of content and new-post notices. Closes with true once the space exists.
class CreateSpaceWizard : public QWidget {
    Q_OBJECT
public:
    explicit CreateSpaceWizard(SpaceServices& services, QWidget* parent = nullptr);
    ~CreateSpaceWizard() override;

    int step() const { return m_step; }
    // The first step's refusal, empty when it may go on.
    static QString checkBasics(const QString& name, const QString& description);
    void next();
    void back();
    QCoro::Task<> _createSpace();

private:
    void showStep();
    QCoro::Task<> createOnce();

    std::unique_ptr<SpacesApi> m_api;
    int m_step = 0;
    bool m_creating = false;
    SingleFlight<> m_create;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_category = nullptr;
    QButtonGroup* m_privacy = nullptr;
    QCheckBox* m_text = nullptr;
    QCheckBox* m_images = nullptr;
    QCheckBox* m_video = nullptr;
    QCheckBox* m_notify = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_error = nullptr;
    QList<QLabel*> m_badges;
};

} // namespace halvio
