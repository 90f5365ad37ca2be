#pragma once

#include "platform/stickers/gif_service_settings.h"
#include "platform/stickers/gif_sticker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace halvio::stickers {

// Reads the GIF service: sticker search and trending pages, and the pictures they name. Every
// download is limited to the settings' size and time; a larger one is cut off and fails with
// TooLarge. Requests end with the client. Addresses are logged without their query (the key
// travels there).
class GifServiceClient : public QObject {
    Q_OBJECT
public:
    explicit GifServiceClient(GifServiceSettings settings, QObject* parent = nullptr);
    ~GifServiceClient() override;

    const GifServiceSettings& settings() const { return m_settings; }

    // One page from `offset`; an empty query reads the trending stickers. Throws
    // GifServiceError.
    QCoro::Task<GifStickerPage> search(QString query, int offset);
    // The bytes at `url` (http or https only). Throws GifServiceError.
    QCoro::Task<QByteArray> download(QUrl url);

private:
    QNetworkAccessManager* m_network;
    GifServiceSettings m_settings;
};

} // namespace halvio::stickers
