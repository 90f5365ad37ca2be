#pragma once

#include <QCoroTask>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace halvio {

class ChatsApi;

// "إعدادات الدردشة": who may start a chat with the user and whether their active status shows;
// both stored together by "حفظ", which says "تم الحفظ" only once the backend has them.
class ChatSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ChatsApi* api = nullptr; // required
        // Opens the archived chats; unset: the entry is hidden.
        std::function<void(QWidget*)> openArchivedChats;
    };

    explicit ChatSettingsPage(Options options, QWidget* parent = nullptr);

    QString privacy() const;
    bool showsOnlineStatus() const;

    static QString privacyLabel(const QString& value);

private:
    QCoro::Task<> load();
    QCoro::Task<> save();

    Options m_options;
    QComboBox* m_privacy;
    QLabel* m_privacyLine;
    QCheckBox* m_online;
    QPushButton* m_save;
};

} // namespace halvio
