#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class GroupService;
namespace media {
class MediaPicker;
}

// The form of a new group: a name, an optional description and picture. Closes with the new
// ChatGroup as its result.
class GroupCreatePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
        media::MediaPicker* picker = nullptr;
    };
    explicit GroupCreatePage(Options options, QWidget* parent = nullptr);

    QCoro::Task<> _pickImage();
    QCoro::Task<> _onCreate();
    void setPicture(QByteArray jpeg);

private:
    Options m_options;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_picture = nullptr;
    QPushButton* m_create = nullptr;
    std::optional<QByteArray> m_bytes;
    bool m_busy = false;
};

} // namespace halvio
