#include "app/chats/chat_message_list.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// What a message row is taken to be high before it was built once.
constexpr int kEstimatedRowPx = 96;
} // namespace

ChatMessageList::ChatMessageList(Context context, QWidget* parent)
    : LazyList(LazyList::Mode::Vertical, parent)
    , m_context(std::move(context)) {
    setObjectName(u"chatMessageList"_s);
    setEstimatedExtent(kEstimatedRowPx);
    // The chat's background is painted under the rows (eventFilter).
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    setDelegate([this] { return int(m_ids.size()); },
                [this](int index) { return buildRow(index); });
}

bool ChatMessageList::eventFilter(QObject* watched, QEvent* event) {
    // Painted here: a palette on the list would give way to the application's style sheet at a
    // theme switch.
    if (watched == viewport() && event->type() == QEvent::Paint) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), m_background);
    }
    return LazyList::eventFilter(watched, event);
}

void ChatMessageList::setLook(const ChatMessageRow::Look& look, const QColor& background) {
    m_background = background;
    viewport()->update();
    m_look = look;
    for (ChatMessageRow* row : liveRows())
        row->setLook(look);
}

void ChatMessageList::refreshOverrides(const QString& messageId) {
    if (ChatMessageRow* row = rowOf(messageId))
        row->setOverrides(m_context.overridesFor(messageId));
}

void ChatMessageList::sync() {
    const QString me = m_context.myId();
    const QList<Message>& messages = *m_context.messages;
    // The newest own read message by creation; on equal times the earlier in the list.
    const Message* newestOwnRead = nullptr;
    QStringList next;
    next.reserve(messages.size());
    m_index.clear();
    for (int i = 0; i < messages.size(); ++i) {
        const Message& m = messages.at(i);
        next.append(m.id);
        m_index.insert(m.id, i);
        if (m.senderId == me && m.readAt &&
            (!newestOwnRead || m.createdAt > newestOwnRead->createdAt))
            newestOwnRead = &m;
    }
    m_newestOwnReadId = newestOwnRead ? newestOwnRead->id : QString();

    // Gone messages leave, runs at a time, from the end.
    const QSet<QString> wanted(next.cbegin(), next.cend());
    for (int i = int(m_ids.size()) - 1; i >= 0; --i) {
        if (wanted.contains(m_ids.at(i)))
            continue;
        int from = i;
        while (from > 0 && !wanted.contains(m_ids.at(from - 1)))
            --from;
        m_ids.remove(from, i - from + 1);
        removeRows(from, i - from + 1);
        i = from;
    }
    const QSet<QString> kept(m_ids.cbegin(), m_ids.cend());
    QStringList keptInNewOrder;
    for (const QString& id : std::as_const(next))
        if (kept.contains(id))
            keptInNewOrder.append(id);
    if (keptInNewOrder != m_ids) {
        // The messages changed places: the list starts again from the new order, at the message
        // that was at the top of the view.
        const QString top = m_ids.value(firstVisibleRow());
        m_ids = next;
        reset();
        if (const qsizetype at = m_ids.indexOf(top); at > 0)
            scrollToRow(int(at));
    } else {
        // New messages come in runs where they stand; rows above the view keep it in place.
        for (int i = 0; i < next.size();) {
            if (i < m_ids.size() && m_ids.at(i) == next.at(i)) {
                ++i;
                continue;
            }
            int end = i;
            while (end < next.size() && !kept.contains(next.at(end)))
                ++end;
            for (int k = i; k < end; ++k)
                m_ids.insert(k, next.at(k));
            insertRows(i, end - i);
            i = end;
        }
    }

    // Built rows take the messages' new values in place (a swipe or a playing note goes on).
    for (ChatMessageRow* row : liveRows()) {
        const auto at = m_index.constFind(row->message().id);
        if (at == m_index.constEnd())
            continue;
        const Message& m = messages.at(*at);
        if (row->message().showsDifferentlyFrom(m) || row->message().replyTo != m.replyTo ||
            row->message().reactionCounts != m.reactionCounts ||
            row->message().currentUserReaction != m.currentUserReaction)
            row->setMessage(m);
        row->setShowsRead(m.id == m_newestOwnReadId);
    }
}

QWidget* ChatMessageList::buildRow(int index) {
    const QList<Message>& messages = *m_context.messages;
    const QString id = m_ids.value(index);
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd() || *at >= messages.size() || messages.at(*at).id != id)
        return nullptr;
    const Message& m = messages.at(*at);
    auto* row =
        new ChatMessageRow(m, m.senderId == m_context.myId(), nullptr, m_context.host, shownFor(m));
    m_context.connectRow(row);
    return row;
}

ChatMessageRow::Shown ChatMessageList::shownFor(const Message& message) const {
    ChatMessageRow::Shown shown;
    shown.look = m_look;
    shown.overrides = m_context.overridesFor(message.id);
    shown.showsRead = message.id == m_newestOwnReadId;
    shown.width = viewport()->width();
    return shown;
}

QList<ChatMessageRow*> ChatMessageList::liveRows() const {
    QList<ChatMessageRow*> rows;
    for (int index : builtRows())
        if (auto* row = qobject_cast<ChatMessageRow*>(rowWidget(index)))
            rows.append(row);
    return rows;
}

ChatMessageRow* ChatMessageList::rowOf(const QString& messageId) const {
    const auto at = m_index.constFind(messageId);
    if (at == m_index.constEnd())
        return nullptr;
    auto* row = qobject_cast<ChatMessageRow*>(rowWidget(*at));
    return row && row->message().id == messageId ? row : nullptr;
}

void ChatMessageList::scrollToBottom() {
    if (m_ids.isEmpty())
        return;
    // The newest row is measured once built; then to the very end of it.
    scrollToRow(int(m_ids.size()) - 1);
    setScrollOffset(contentExtent());
}

} // namespace halvio
