#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace halvio::backend {

// One Phoenix channel message. A null ref/joinRef (QString()) travels as JSON null.
// A broadcast whose payload is raw bytes (binary frame, encoding 0) keeps them in `binary`
// and its JSON payload is then {type, event} only.
struct RealtimeMessage {
    QString joinRef;
    QString ref;
    QString topic;
    QString event;
    QJsonValue payload;
    QByteArray binary;
    bool hasBinary = false;

    static RealtimeMessage make(QString joinRef, QString ref, QString topic, QString event,
                                QJsonValue payload) {
        RealtimeMessage m;
        m.joinRef = std::move(joinRef);
        m.ref = std::move(ref);
        m.topic = std::move(topic);
        m.event = std::move(event);
        m.payload = std::move(payload);
        return m;
    }
};

} // namespace halvio::backend
