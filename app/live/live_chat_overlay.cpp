/*
 * Shows a room's chat over the video and sends the user's own lines. The first show joins the
 * channel; from then on a line goes out through _sendMessage, comes back from the channel to
 * onMessage, and only there is it stored in m_messages and drawn by addRow. m_messages and the
 * labels in m_rowsLayout move together, one label for each line, and the oldest pair goes when the
 * list is over its cap. m_joined follows the channel's status and decides whether sending is
 * possible.
 */
#include "app/live/live_chat_overlay.h"

#include "app/core/api_calls.h"
#include "app/live/live_logging.h"
#include "app/live/live_look.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LiveChatOverlay::LiveChatOverlay(supabase::SupabaseClient& client, QString roomName,
                                 QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_roomName(std::move(roomName)) {
    setObjectName(u"liveChatOverlay"_s);
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"liveChatList"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(u"background: transparent;"_s);
    m_rows = new QWidget(m_scroll);
    m_rows->setAttribute(Qt::WA_TranslucentBackground);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Rows gather at the bottom, the newest last.
    m_rowsLayout->addStretch(1);
    // m_rows already has its layout here: a scroll area does not show a widget whose layout is set
    // only after this call.
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll, 1);

    auto* row = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"liveChatField"_s);
    m_field->setFrame(false);
    m_field->setMaxLength(kMaxLength);
    m_field->setPlaceholderText(u"اكتب تعليقًا..."_s);
    QPalette p = m_field->palette();
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 178));
    m_field->setPalette(p);
    m_field->setStyleSheet(LiveLook::chatField());
    m_send = new QToolButton(this);
    m_send->setObjectName(u"liveChatSend"_s);
    m_send->setAutoRaise(true);
    m_send->setIcon(Icons::icon(u"send"_s, Qt::white, 24));
    m_send->setToolTip(u"إرسال"_s);
    connect(m_send, &QToolButton::clicked, this, &LiveChatOverlay::_sendMessage);
    row->addWidget(m_field, 1);
    row->addWidget(m_send);
    column->addLayout(row);
}

LiveChatOverlay::~LiveChatOverlay() {
    // Null when the panel was never shown, as the channel is made on the first show.
    if (m_channel)
        m_client.removeChannel(m_channel);
}

bool LiveChatOverlay::isChannelReady() const {
    return m_channel && m_joined;
}

// m_setUp stays set, so hiding and showing again does not join a second time.
void LiveChatOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_setUp) {
        m_setUp = true;
        _setupChannel();
    }
}

void LiveChatOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // 102 of 255 is 40 % black, so the picture below stays visible.
    p.fillRect(rect(), QColor(0, 0, 0, 102));
}

void LiveChatOverlay::_setupChannel() {
    // Private: only signed-in users join, and the server names each sender.
    supabase::RealtimeChannelConfig config;
    config.isPrivate = true;
    // Delivers the sender's own line back; without it _sendMessage would never list what it sent.
    config.broadcastSelf = true;
    config.broadcastAck = false;
    auto* channel = m_client.channel(channelName(), config);
    // The handler is in place before the join, so no line that follows it is missed.
    channel->onBroadcast(this, u"message"_s,
                         [this](const QJsonObject& message) { onMessage(message); });
    // The status callback may come after the panel has gone, hence the guarded pointer.
    QPointer self{this};
    channel->subscribe([self](supabase::RealtimeSubscribeStatus status, const QString&) {
        if (!self)
            return;
        // Any other status clears the flag, so a dropped channel stops sending until it is joined
        // again.
        self->m_joined = status == supabase::RealtimeSubscribeStatus::Subscribed;
        qCDebug(lcLive) << "live chat:" << supabase::toString(status);
        self->update();
    });
    m_channel = channel;
    update();
}

void LiveChatOverlay::_sendMessage() {
    const QString text = m_field->text().trimmed();
    // Returning before the clear keeps the typed text in the field while the channel is not ready.
    if (text.isEmpty() || !isChannelReady())
        return;
    m_field->clear();
    const auto me = api::canonicalUserId(m_client);
    const QJsonObject payload{
        {u"uid"_s, me ? QJsonValue(*me) : QJsonValue()},
        {u"text"_s, text.left(kMaxLength)},
        {u"ts"_s, QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)}};
    // Listed when the channel delivers it back.
    spawn(m_channel->sendBroadcast(u"message"_s, payload), u"live chat"_s);
}

void LiveChatOverlay::onMessage(const QJsonObject& message) {
    QJsonObject payload = message.value(u"payload"_s).toObject();
    const QJsonValue text = payload.value(u"text"_s);
    // A line above the cap is someone else's client misbehaving: not shown.
    if (text.isString() && text.toString().size() > kMaxLength) {
        qCDebug(lcLive) << "live chat line over the cap skipped";
        return;
    }
    // The sender is whom the server verified, not what the payload claims.
    payload.insert(u"uid"_s, message.value(u"sender_id"_s));
    m_messages.append(payload);
    addRow(payload);
    while (m_messages.size() > kKeptLines) {
        m_messages.removeFirst();
        QLayoutItem* oldest = m_rowsLayout->takeAt(1);
        if (oldest) {
            delete oldest->widget();
            delete oldest;
        }
    }
}

void LiveChatOverlay::addRow(const QJsonObject& payload) {
    const QJsonValue text = payload.value(u"text"_s);
    auto* label = new QLabel(text.isString() ? text.toString() : QString(), m_rows);
    label->setObjectName(u"liveChatRow"_s);
    label->setWordWrap(true);
    // Markup in someone's line is shown as typed, not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(0, 2, 0, 2);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setStyleSheet(LiveLook::whiteText());
    m_rowsLayout->addWidget(label);
    // The scroll range grows only once the new row is laid out, so the jump to the end waits for
    // the event loop.
    QTimer::singleShot(0, this, [this] {
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
    });
}

} // namespace halvio
