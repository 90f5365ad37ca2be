#pragma once

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace halvio {

class UserSettingsApi;

// The user's switches of nine kinds of notification. Changes stay on the screen until "حفظ"
// writes all nine; leaving without saving drops them.
class NotificationsSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: the root's
    };
    explicit NotificationsSettingsPage(Options options, QWidget* parent = nullptr);

    struct Switch {
        QString key;
        QString title;
        QString subtitle;
    };
    static const QList<Switch>& switches();

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_save.isRunning(); }
    // The value the screen holds for `key` now.
    bool value(const QString& key) const;
    QCheckBox* switchFor(const QString& key) const;

    QCoro::Task<> load();
    QCoro::Task<> save();

Q_SIGNALS:
    void loaded();
    void saved();

private:
    QCoro::Task<> saveOnce();
    void refreshSaveButton();
    UserSettingsApi& settings() const;

    Options m_options;
    bool m_loading = true;
    SingleFlight<> m_save;
    QStackedWidget* m_body;
    QList<QCheckBox*> m_switches;
    QPushButton* m_saveButton;
};

} // namespace halvio
