#pragma once

#include "app/groups/chat_group.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace halvio {

class GroupService;
namespace media {
class MediaPicker;
}

// The settings of one group: the owner edits its details, privacy, permissions, visibility,
// links and join questions and saves them in one step, makes invite links, switches the group
// off and on and archives it; everyone else sees the same read-only. Closes with
// {"action": "updated", "group"} or {"action": "archived", "groupId"}.
class GroupSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
        media::MediaPicker* picker = nullptr;
        // The product's web address, the base of external invite links.
        QString webBase = QStringLiteral("https://halvio.app");
        std::function<void(QWidget*, const QString&)> openJoinRequests;
        std::function<void(const QString&)> copyText;
    };
    GroupSettingsPage(ChatGroup group, Options options, QWidget* parent = nullptr);

    QCoro::Task<> _save();
    QCoro::Task<> _toggleActivation();
    QCoro::Task<> _archiveGroup();
    QCoro::Task<QString> _createInviteLink(bool external);
    QCoro::Task<> _pickImage();
    QStringList _collectQuestions() const;
    void addQuestion(const QString& text = {});
    int questionRows() const { return int(_questionControllers.size()); }

private:
    void refresh();
    void close(const QVariantMap& result);

    ChatGroup m_group;
    Options m_options;
    bool _isOwner = false;
    bool _saving = false;
    bool _busy = false;
    bool _creatingLink = false;
    bool _isDisabled = false;
    bool _isArchived = false;
    std::optional<QByteArray> _newAvatarBytes;
    QLineEdit* _nameController = nullptr;
    QPlainTextEdit* _descriptionController = nullptr;
    QButtonGroup* m_privacy = nullptr;
    QButtonGroup* m_send = nullptr;
    QButtonGroup* m_invite = nullptr;
    QCheckBox* m_showInSearch = nullptr;
    QCheckBox* m_external = nullptr;
    QList<QLineEdit*> _questionControllers;
    QVBoxLayout* m_questions = nullptr;
    QPushButton* m_addQuestion = nullptr;
    QPushButton* m_internalLink = nullptr;
    QPushButton* m_externalLink = nullptr;
    QPushButton* m_requests = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_activation = nullptr;
    QPushButton* m_archive = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_changePicture = nullptr;
    QLabel* m_picture = nullptr;
};

} // namespace halvio
