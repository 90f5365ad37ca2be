#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

class ChatThemeService;
class ChatsApi;

// The conversation's menu and what it does: settings, the chat's look, archived chats, archive,
// blocked users, block or unblock the other member, and a report.
class ChatMenu : public QObject {
    Q_OBJECT
public:
    struct Context {
        // Where the menu, its sheets and messages show; the screen closed by a block or archive.
        QWidget* page = nullptr;
        ChatsApi* api = nullptr;
        ChatThemeService* themes = nullptr; // null: no chat theme
        QString chatId;
        QString otherUserId;
        bool officialChat = false;
        std::function<bool()> isBlocked;
        std::function<std::optional<QJsonObject>()> chatTheme;
        std::function<QCoro::Task<>(QString)> blockUser;
        std::function<QCoro::Task<>(QString)> unblockUser;
        // Menu targets; an unset one is not offered.
        std::function<void(QWidget*)> openChatSettings;
        std::function<void(QWidget*)> openArchivedChats;
        std::function<void(QWidget*)> openBlockedUsers;
    };

    explicit ChatMenu(Context context, QObject* parent = nullptr);

    void _openMenu();
    void _onChatMenuSelected(const QString& value);
    QCoro::Task<> _unblock();

Q_SIGNALS:
    void unblocked();
    // The user chose a look for the chat: it shows at once, the stored copy follows.
    void themeChosen(const QJsonObject& theme);

private:
    QCoro::Task<> _block();
    QCoro::Task<> _archive();
    // Runs the action, then closes the screen with `done`; a failure stays with its text.
    QCoro::Task<> leaveAfter(QCoro::Task<> action, QString done, QString failurePrefix);
    QCoro::Task<> _report();
    void _openThemeSheet();
    QCoro::Task<> saveTheme(QJsonObject theme);
    void showFailure(const QString& text);

    Context m_context;
    QPointer<QWidget> m_themePicker;
};

} // namespace halvio
