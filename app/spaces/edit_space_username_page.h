#pragma once

#include "app/spaces/space.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <memory>

class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// The space's user name: checked as typed (after a pause, by the same rule as the save; an
// answer for an older text is dropped), free alternatives offered for a taken one, saved by
// the owner. Closes with the saved name (an empty text when it was cleared).
class EditSpaceUsernamePage : public QWidget {
    Q_OBJECT
public:
    EditSpaceUsernamePage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~EditSpaceUsernamePage() override;

    static constexpr int kCheckDelayMs = 500;
    // The input's problem before any request, empty when it may be checked.
    static QString localProblem(const QString& typed);
    // The opener's copy of the space with the name this page closed with (an empty text: none).
    static Space withSaved(const Space& space, const QVariant& saved);
    QCoro::Task<> _checkAvailability();
    QCoro::Task<> _save();
    bool isAvailable() const { return m_available; }
    bool isChecking() const { return m_checking; }
    const QStringList& suggestions() const { return m_suggestions; }

private:
    void onEdited();
    void showOutcome(const QString& error);
    void setSuggestions(const QStringList& names);
    QCoro::Task<> saveOnce();

    Space m_space;
    std::unique_ptr<SpacesApi> m_api;
    QLineEdit* m_field = nullptr;
    QLabel* m_mark = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_suggestionsCard = nullptr;
    QVBoxLayout* m_chips = nullptr;
    QPushButton* m_save = nullptr;
    QTimer* m_delay = nullptr;
    Generation m_checks;
    QStringList m_suggestions;
    bool m_available = true;
    bool m_checking = false;
    bool m_saving = false;
    SingleFlight<> m_saveFlight;
};

} // namespace halvio
