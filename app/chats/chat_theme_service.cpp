/*
 * Checks chat colour themes and keeps them in two places, the backend and a JSON copy in the
 * preference store. Saving checks the theme, sends it and then writes the copy; loading asks the
 * backend first and turns to the copy when that gives nothing.
 */
#include "app/chats/chat_theme_service.h"

#include "app/chats/chats_api.h"
#include "app/offline/offline_cache_service.h"
#include "platform/store/preference_store.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

ChatThemeService::ChatThemeService(ChatsApi& api, PreferenceStore* preferences)
    : m_api(api)
    , m_preferences(preferences) {}

QJsonObject ChatThemeService::defaultTheme() {
    return {{u"bubbleSent"_s, u"#1E88E5"_s},
            {u"bubbleReceived"_s, u"#FFFFFF"_s},
            {u"background"_s, u"#F6F7FB"_s}};
}

// "#1E88E5" loses its "#", gains "FF" in front and becomes 0xFF1E88E5, fully opaque. Eight digits
// bring their own alpha as the first two.
std::optional<QColor> ChatThemeService::parseColor(const QString& code) {
    QString hex = code.trimmed();
    hex.remove(u'#');
    static const QRegularExpression digits(u"^[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"_s);
    if (!digits.match(hex).hasMatch())
        return std::nullopt;
    if (hex.size() == 6)
        hex.prepend(u"FF"_s);
    bool ok = false;
    const quint32 argb = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(argb);
}

// A missing key or a value that is not a string fails the theme; keys beyond these three are not
// looked at.
bool ChatThemeService::isValidTheme(const QJsonObject& theme) {
    for (const QString& key : {u"bubbleSent"_s, u"bubbleReceived"_s, u"background"_s}) {
        const QJsonValue v = theme.value(key);
        if (!v.isString() || !parseColor(v.toString()))
            return false;
    }
    return true;
}

QString ChatThemeService::localKey(const QString& chatId) const {
    return OfflineCacheService::storageKey(u"chat_theme_"_s + chatId,
                                           m_api.currentUserId().value_or(QString()));
}

QCoro::Task<std::optional<QJsonObject>> ChatThemeService::loadTheme(QString chatId) {
    // None stands for a failed read as well as for a chat without a theme, so either one leads to
    // the device's copy.
    std::optional<QJsonObject> stored = co_await m_api.getChatTheme(chatId);
    if (stored)
        co_return stored;
    PreferenceStore& store = m_preferences ? *m_preferences : PreferenceStore::instance();
    const auto text = store.getString(localKey(chatId));
    if (!text || text->isEmpty())
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        co_return std::nullopt;
    co_return doc.object();
}

QCoro::Task<bool> ChatThemeService::saveTheme(QString chatId, QJsonObject theme) {
    if (!isValidTheme(theme))
        co_return false;
    // A false result does not stop the copy below from being written; it only becomes the caller's
    // answer.
    const bool stored = co_await m_api.upsertChatTheme(chatId, theme);
    PreferenceStore& store = m_preferences ? *m_preferences : PreferenceStore::instance();
    store.setString(localKey(chatId),
                    QString::fromUtf8(QJsonDocument(theme).toJson(QJsonDocument::Compact)));
    co_return stored;
}

} // namespace halvio
