#pragma once

#include "app/chats/media_type.h"
#include "app/chats/message.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QWidget;

namespace halvio {

class ChatsApi;
class VoiceNoteRecorder;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// What a conversation's user sends besides text: the menu of the add button (picture, GIF
// sticker, file) and the voice notes of the microphone button with their recording bar, each
// checked against the other member's privacy before it goes.
class ChatAttachments : public QObject {
    Q_OBJECT
public:
    struct Context {
        // Where the menu and the messages show.
        QWidget* page = nullptr;
        ChatsApi* api = nullptr;
        QString chatId;
        QString otherUserId;
        media::MediaPicker* picker = nullptr;
        media::AudioRecorder* recorder = nullptr;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString filter)> pickFile;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickSticker;
        QString stickerServiceUrl;
        // Whether the signed-in user may write to the user; throws when the check could not run.
        std::function<QCoro::Task<bool>(QString)> canMessageUser;
        std::function<void()> playSentSound;
        // Whether the user may write in this chat at all.
        std::function<bool()> canSend;
        // A pending copy shown until the sent one arrives: made with an id of its own, added to
        // the list, taken away when the send failed.
        std::function<Message(QString content, MediaType type)> newPending;
        std::function<void(const Message&)> addPending;
        std::function<void(const QString& id)> removePending;
    };

    explicit ChatAttachments(Context context, QObject* parent = nullptr);

    // The composer's add and microphone buttons.
    void connectButtons(QToolButton* add, QToolButton* mic);
    QWidget* buildRecordingBar(QWidget* parent);
    // Closes the add button's menu, and places it above the button after a move.
    void closeMenu();
    void placeMenu();

    void _toggleComposerActions();
    bool composerActionsOpen() const { return m_menuOpen.value(); }
    QCoro::Task<> _sendImage();
    QCoro::Task<> _openStickerPickerAndSend();
    QCoro::Task<> _pickAndSendFile();
    // The checks and the send of a chosen file or picture (the dialogs' second half).
    QCoro::Task<> sendFileAt(QString path);
    QCoro::Task<> sendImageAt(QString path);
    QCoro::Task<> sendSticker(QString address);
    void _startRecording();
    QCoro::Task<> _stopRecording();
    void _cancelRecording();
    VoiceNoteRecorder* voiceNotes() const { return m_voice; }
    bool isRecording() const;

Q_SIGNALS:
    // Recording started or ended: the bottom of the screen changes.
    void recordingChanged();
    // Something went: the list goes to the newest message.
    void sent();

private:
    void openMenu();
    QWidget* smallCircularAction(const QString& icon, const QString& name,
                                 std::function<void()> onPressed, QWidget* parent);
    // Whether the other member takes attachments from the user now; says so when not.
    QCoro::Task<bool> mayAttach(bool followRefusal);
    void afterMediaSend();
    void showFailure(const QString& text);

    Context m_context;
    Notifier<bool> m_menuOpen{false};
    QPointer<QWidget> m_menu;
    QToolButton* m_add = nullptr;
    VoiceNoteRecorder* m_voice = nullptr;
    QLabel* m_recordingClock = nullptr;
};

} // namespace halvio
