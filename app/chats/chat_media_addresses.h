#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

class ChatsApi;

// Readable addresses of a conversation's media: web addresses as they are, chat objects signed
// and kept until shortly before they run out, the official chat's stored paths signed by its
// own signer, and the preview frames of official videos.
class ChatMediaAddresses : public QObject {
    Q_OBJECT
public:
    // A signed address of an official update's stored path; none when refused.
    using OfficialSigner = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    ChatMediaAddresses(ChatsApi* api, OfficialSigner signOfficial, QObject* parent = nullptr);

    // A readable address of a message's media (renewed before it runs out); throws.
    QCoro::Task<QString> resolveMediaUrl(QString mediaUrl);
    // The readable address of a media path when one is at hand without asking (empty: none).
    QString knownMediaUrl(const QString& mediaUrl) const;
    // The official chat's stored paths; throws when the signer refuses or is missing.
    QCoro::Task<QString> _resolveOfficialMediaUrl(QString path);
    // The preview frame of an official video (empty when none).
    QCoro::Task<QByteArray> _getOfficialVideoThumb(QString path);

private:
    ChatsApi* m_api = nullptr;
    OfficialSigner m_signOfficial;
    // Signed addresses of chat objects and when they run out.
    QHash<QString, QPair<QString, QDateTime>> m_signed;
    QHash<QString, std::optional<QByteArray>> m_officialThumbs;
};

} // namespace halvio
