#pragma once

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

class ChatsApi;
class PreferenceStore;

// A chat's own colours ("bubbleSent", "bubbleReceived", "background"): the member's theme in
// the backend, with a copy on the device for when the backend cannot be read. The copy is
// kept per user and goes with the user's other local copies at sign-out.
class ChatThemeService {
public:
    ChatThemeService(ChatsApi& api, PreferenceStore* preferences = nullptr);

    // Never fail.
    QCoro::Task<std::optional<QJsonObject>> loadTheme(QString chatId);
    // True when the backend stored it; the copy is written either way. A theme whose codes are
    // not colours is refused before anything is stored (false).
    QCoro::Task<bool> saveTheme(QString chatId, QJsonObject theme);

    // A colour code ("#RRGGBB" or "#AARRGGBB", blanks and "#" ignored); none when it is not one.
    static std::optional<QColor> parseColor(const QString& code);
    // Whether every value of the theme is a colour code.
    static bool isValidTheme(const QJsonObject& theme);
    static QJsonObject defaultTheme();

private:
    QString localKey(const QString& chatId) const;

    ChatsApi& m_api;
    PreferenceStore* m_preferences;
};

} // namespace halvio
