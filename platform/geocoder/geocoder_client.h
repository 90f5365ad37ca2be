#pragma once

#include "platform/geocoder/geocoded_place.h"
#include "platform/geocoder/geocoder_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace halvio::geocoder {

// Asks the place-search service for the places that match a text: one GET of "/search" in the
// "jsonv2" form, Arabic names first, at most 20 hits, with the settings' User-Agent. The whole
// answer must come within the settings' time and size. Requests end with the client.
class GeocoderClient : public QObject {
    Q_OBJECT
public:
    explicit GeocoderClient(GeocoderSettings settings, QObject* parent = nullptr);
    ~GeocoderClient() override;

    const GeocoderSettings& settings() const { return m_settings; }

    // The address asked for `query` (trimmed).
    static QUrl searchUrl(const GeocoderSettings& settings, const QString& query);

    // The hits for `query`. Throws GeocoderError.
    QCoro::Task<QList<GeocodedPlace>> search(QString query);

private:
    QNetworkAccessManager* m_network;
    GeocoderSettings m_settings;
};

} // namespace halvio::geocoder
