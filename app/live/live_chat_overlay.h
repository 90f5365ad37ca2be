#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace halvio {

namespace supabase {
class RealtimeChannel;
class SupabaseClient;
} // namespace supabase

// The chat panel over the bottom of a live room: short lines on the room's realtime channel
// "live_chat:<room>", seen by every subscriber (the sender too, when the channel delivers its
// line back). Nothing is stored; a panel sees the lines sent after it joined. The backend names
// each sender; the list keeps the newest lines.
class LiveChatOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 250;
    static constexpr int kMaxLength = 500;
    static constexpr int kKeptLines = 200;

    LiveChatOverlay(supabase::SupabaseClient& client, QString roomName, QWidget* parent = nullptr);
    ~LiveChatOverlay() override;

    QString channelName() const { return u"live_chat:" + m_roomName; }
    bool isChannelReady() const;
    const QList<QJsonObject>& messages() const { return m_messages; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _setupChannel();
    void _sendMessage();
    void onMessage(const QJsonObject& message);
    void addRow(const QJsonObject& payload);

    supabase::SupabaseClient& m_client;
    QString m_roomName;
    QList<QJsonObject> m_messages;
    supabase::RealtimeChannel* m_channel = nullptr;
    bool m_joined = false;
    bool m_setUp = false;
    QLineEdit* m_field = nullptr;
    QToolButton* m_send = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace halvio
