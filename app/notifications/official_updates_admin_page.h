#pragma once

#include "app/notifications/official_updates_api.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class ButtonSpinner;

// The official account's publisher of official updates: a text, and a picture or video, sent
// to every user's system messages. Anyone else sees a warning; publishing says they may not.
class OfficialUpdatesAdminPage : public QWidget {
    Q_OBJECT
public:
    using Kind = OfficialUpdatesApi::Kind;
    struct Options {
        OfficialUpdatesApi* api = nullptr; // required
        // The file picker for one picture or video; empty when the user picks nothing.
        std::function<QString(QWidget* parent, Kind kind)> pickFile = {};
    };
    explicit OfficialUpdatesAdminPage(Options options, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& pickedFile() const { return m_pickedFile; }
    bool isPublishing() const { return m_publish.isRunning(); }
    bool isBroadcaster() const { return m_broadcaster; }
    bool isChecked() const { return m_checked; }

    void setKind(Kind kind);
    void _pickFile();
    QCoro::Task<> _publish();

Q_SIGNALS:
    // The official account was read (or could not be).
    void ready();

private:
    QCoro::Task<> start();
    QCoro::Task<> publishOnce();
    bool _isBroadcaster() const { return m_broadcaster; }
    void refresh();
    void setPublishing(bool publishing);

    Options m_options;
    Kind m_kind = Kind::Text;
    QString m_pickedFile;
    bool m_broadcaster = false;
    bool m_checked = false;
    SingleFlight<> m_publish;

    QList<QPushButton*> m_kindButtons;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_fileButton = nullptr;
    QLabel* m_fileName = nullptr;
    QPushButton* m_publishButton = nullptr;
    ButtonSpinner* m_spinner = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace halvio
