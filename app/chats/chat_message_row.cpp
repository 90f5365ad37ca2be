/*
 * Shows one chat message as a row with a date line, a bubble and a read mark, and turns clicks,
 * long presses and sideways drags into signals. The frame is made once in the constructor; fill()
 * then rebuilds the bubble's inside from the stored message, overrides and look whenever one of
 * them changes, while recolour() tries to restyle what is already there. Media addresses are not
 * fetched while building: a start function waits for the widget's first paint, then a coroutine
 * asks the host and fills the widget if it still exists. Dragging moves an inner widget over a
 * panel the row paints itself, and the release decides whether the swipe counts.
 */
#include "app/chats/chat_message_row.h"

#include "app/chats/audio_playback_keeper.h"
#include "app/chats/audio_player_bubble.h"
#include "app/chats/chat_reactions.h"
#include "app/chats/chats_logging.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
using Content = MessageBubbleRules::Content;
constexpr int kLongPressMs = 500;
// A drag must pass this distance sideways and be wider than it is tall. A move of 13 px across and
// 5 down starts one; 13 across and 14 down does not, so vertical scrolling is not taken for a
// swipe.
constexpr int kDragStartPx = 12;

QString labelStyle(const QColor& color) {
    return u"color: "_s + AppTheme::css(color) + u"; background: transparent;"_s;
}

// The size goes into the font and the colour into the style sheet, so recolour() can swap the
// sheet alone without losing the size.
QLabel* label(const QString& text, int pixels, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixels);
    l->setFont(f);
    l->setStyleSheet(labelStyle(color));
    return l;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// A box that answers a click and otherwise passes presses on to the row (long press, swipe).
QPushButton* tapBox(QWidget* parent, const QString& name) {
    auto* box = new QPushButton(parent);
    box->setObjectName(name);
    box->setFlat(true);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(u"QPushButton { border: none; background: transparent; padding: 0; }"_s);
    return box;
}
} // namespace

ChatMessageRow::ChatMessageRow(const Message& message, bool isMine, QWidget* parent,
                               const Host* host)
    : ChatMessageRow(message, isMine, parent, host, Shown()) {}

// Builds the lasting frame, which must be complete before fill() runs at the end, since fill()
// writes into the date label, the bubble's layout and the read mark. The host is kept as a pointer
// and read again on later builds and clicks, so it has to outlive the row; null is allowed and
// checked at each use.
ChatMessageRow::ChatMessageRow(const Message& message, bool isMine, QWidget* parent,
                               const Host* host, const Shown& shown)
    : QWidget(parent)
    , m_message(message)
    , m_isMine(isMine)
    , m_host(host)
    , m_look(shown.look)
    , m_overrides(shown.overrides)
    , m_showsRead(shown.showsRead) {
    setObjectName(u"chatMessage_"_s + message.id);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 3, 12, 3);
    // Holds everything the user sees of the message, so setDrag() can shift it as one piece while
    // the row itself stays put and paints the panel behind it.
    m_slide = new QWidget(this);
    m_slide->setObjectName(u"chatMessageSlide"_s);
    outer->addWidget(m_slide);
    auto* column = new QVBoxLayout(m_slide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Leading and trailing follow the layout direction, so the user's own messages sit at the end
    // side in both left-to-right and right-to-left layouts.
    const Qt::Alignment side = isMine ? Qt::AlignTrailing : Qt::AlignLeading;
    m_date = new QLabel(m_slide);
    m_date->setObjectName(u"chatDateLine"_s);
    column->addWidget(m_date, 0, side);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_bubble = new QWidget(m_slide);
    m_bubble->setObjectName(u"chatBubble"_s);
    m_bubble->setAttribute(Qt::WA_StyledBackground, true);
    m_inner = new QVBoxLayout(m_bubble);
    m_inner->setContentsMargins(12, 12, 12, 12);
    m_inner->setSpacing(0);
    // The stretch stands on the side opposite the bubble and pushes it to its edge. Only received
    // messages get an avatar.
    if (isMine) {
        row->addStretch(1);
        row->addWidget(m_bubble);
    } else {
        auto* avatar = new QWidget(m_slide);
        avatar->setObjectName(u"chatBubbleAvatar"_s);
        avatar->setFixedSize(32, 32);
        const QString address = host ? host->otherUserAvatar : QString();
        if (!address.isEmpty()) {
            auto* image = new NetworkImage(QUrl(address), avatar);
            image->setCircle(true);
            image->setGeometry(0, 0, 32, 32);
        } else {
            auto* icon = new QLabel(avatar);
            icon->setGeometry(0, 0, 32, 32);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(Icons::pixmap(u"person"_s, QColor(Qt::gray), 22));
        }
        row->addWidget(avatar, 0, Qt::AlignBottom);
        row->addWidget(m_bubble);
        row->addStretch(1);
    }
    column->addLayout(row);
    // A width known in advance caps the bubble before the first resize, by the same formula as
    // resizeEvent(), so text need not wrap a second time. A width of 400 gives 300; a width of 240
    // would give 180 and is raised to 200.
    if (shown.width > 0)
        m_bubble->setMaximumWidth(qMax(200, shown.width * 3 / 4));
    m_readMark = new QWidget(m_slide);
    m_readMark->setObjectName(u"chatReadMark"_s);
    m_readMark->hide();
    column->addWidget(m_readMark, 0, side);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // Both conditions are read when the timer fires, not at the press: a drag begun meanwhile or a
    // message still pending keeps the signal back.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_dragging && !m_message.isPending())
            Q_EMIT longPressed(m_message.id);
    });
    AppTheme::onThemeChange(this, [this] { recolour(); });
    fill();
}

QString ChatMessageRow::clockText(const QDateTime& time) {
    return MessageBubbleRules::formatMessageTime(time);
}

// Takes new values for the same message. The object name, the side and the avatar were fixed in
// the constructor, so a row cannot be handed a message of another id or sender this way.
void ChatMessageRow::setMessage(const Message& message) {
    m_message = message;
    fill();
}

// The early return matters because fill() throws away and rebuilds the bubble's whole inside.
void ChatMessageRow::setShowsRead(bool shows) {
    if (m_showsRead == shows)
        return;
    m_showsRead = shows;
    fill();
}

bool ChatMessageRow::showsRead() const {
    return m_showsRead;
}

void ChatMessageRow::setLook(const Look& look) {
    if (look == m_look)
        return;
    m_look = look;
    recolour();
}

// Picks the cheapest way to new colours. If the ink changed and part of it is baked into a pixmap
// or a special style sheet, the content is rebuilt; if it sits in plain labels only, those are
// restyled; if it did not change, just the bubble and the read label are. Ink on the user's own
// messages is constantly white, so apart from shared posts they take the last way.
void ChatMessageRow::recolour() {
    const QColor ink = this->ink();
    // A shared post's card is the host's, built with the colours of its time.
    if (m_content == Content::SharedPost || (ink != m_builtInk && !m_inkInLabelsOnly)) {
        fill();
        return;
    }
    if (ink != m_builtInk) {
        // The labels are guarded pointers, so one destroyed since the last build is skipped.
        for (const QPointer<QLabel>& text : std::as_const(m_inkLabels))
            if (text)
                text->setStyleSheet(labelStyle(ink));
        m_builtInk = ink;
    }
    applyBubbleStyle();
    if (m_readLabel)
        m_readLabel->setStyleSheet(labelStyle(ThemeData::of(this).colors.textSecondary));
}

// The lower corner on one side is tighter: the user's own bubble has 8 px at the bottom right and
// 18 px at the bottom left, a received one the reverse. The sheet is bound to the bubble's object
// name, so the background and corners do not spread to the widgets inside it.
void ChatMessageRow::applyBubbleStyle() {
    const int br = m_isMine ? 8 : 18;
    const int bl = m_isMine ? 18 : 8;
    m_bubble->setStyleSheet(
        u"#chatBubble { background: %1; border-top-left-radius: 18px; border-top-right-radius: "
        "18px; border-bottom-right-radius: %2px; border-bottom-left-radius: %3px; }"_s
            .arg(AppTheme::css(bubbleColor()))
            .arg(br)
            .arg(bl));
}

// Makes a label that recolour() may restyle later. Its colour comes from m_builtInk and not from a
// fresh ink(), so all parts of one build match; fill() must have set that field first. Use it only
// for labels whose whole sheet is labelStyle(), because recolour() replaces the sheet entirely.
QLabel* ChatMessageRow::inkLabel(const QString& text, int pixels, QWidget* parent) {
    QLabel* l = label(text, pixels, m_builtInk, parent);
    m_inkLabels.append(l);
    return l;
}

void ChatMessageRow::setOverrides(const Overrides& overrides) {
    m_overrides = overrides;
    fill();
}

// An override replaces the message's counts as a whole and is not merged with them, so an override
// holding an empty map hides all the chips.
QMap<QString, int> ChatMessageRow::shownCounts() const {
    return m_overrides.counts.value_or(m_message.reactionCounts);
}

// An override that is set wins even when its text is empty, which shows the user's reaction as
// removed; only an unset one falls back to the message.
QString ChatMessageRow::shownReaction() const {
    if (m_overrides.myReaction)
        return *m_overrides.myReaction;
    return m_message.currentUserReaction.value_or(QString());
}

QColor ChatMessageRow::bubbleColor() const {
    if (m_isMine)
        return m_look.sent.value_or(AppTheme::getChatBubbleMyColor(this));
    return m_look.received.value_or(AppTheme::getChatBubbleOtherColor(this));
}

// For a chosen received colour the text follows its lightness: a grey of 224 has about 0.88 and
// gets dark text, a grey of 128 has about 0.50 and gets white. Without a chosen colour the theme's
// text colour is used.
QColor ChatMessageRow::ink() const {
    if (m_isMine)
        return Qt::white;
    // A light theme colour on a dark screen still needs dark text.
    if (m_look.received)
        return m_look.received->lightnessF() > 0.6 ? QColor(0x1C, 0x1E, 0x21) : QColor(Qt::white);
    return AppTheme::getTextPrimaryColor(this);
}

// Brings the whole row in line with the stored state. The order counts: the content kind and the
// ink are settled first because the builders read them, and the list of ink labels is emptied
// before the builders add to it.
void ChatMessageRow::fill() {
    const Message& m = m_message;
    // A message deleted only on this side is classed here as well, through the override; without a
    // host the chat counts as not official.
    m_content = MessageBubbleRules::contentOf(m, m_overrides.locallyDeleted,
                                              m_host && m_host->officialChat);
    QFont dateFont = m_date->font();
    dateFont.setPixelSize(11);
    m_date->setFont(dateFont);
    m_date->setStyleSheet(u"color: "_s + AppTheme::css(QColor(Qt::gray)) + u";"_s);
    m_date->setText(MessageBubbleRules::formatMessageDateTime(m.createdAt));

    applyBubbleStyle();
    // Remembers the ink this build uses, so recolour() can later tell whether the content is out
    // of date.
    m_builtInk = ink();
    m_inkLabels.clear();
    // Assumed true until a builder puts the ink somewhere a plain label restyle cannot reach, as
    // the heart and the file row do. A new content kind that does the same must clear it too.
    m_inkInLabelsOnly = true;
    m_readLabel = nullptr;

    // The bubble's inside is built anew: kinds change (a delete for everyone) and so do counts.
    while (QLayoutItem* item = m_inner->takeAt(0)) {
        // Spacings are items without a widget, hence the check.
        if (QWidget* w = item->widget()) {
            // Out of the row at once; gone once its own events are done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the item to the caller, and deleting it does not delete its widget, so
        // the two are freed separately.
        delete item;
    }
    m_body = buildContent();
    m_inner->addWidget(m_body);
    m_inner->addSpacing(6);
    // Without reactions to show there is no strip, and the gap below it is left out too.
    if (QWidget* chips = buildChips()) {
        m_inner->addWidget(chips);
        m_inner->addSpacing(4);
    }
    auto* timeRow = new QWidget(m_bubble);
    auto* times = new QHBoxLayout(timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(6);
    // A deleted message drops its edited mark even if it was edited before.
    const bool edited = m.editedAt && m_content != Content::Deleted;
    auto* clock = label(clockText(m.createdAt) + (edited ? u" · معدلة"_s : QString()), 11,
                        m_isMine ? withAlpha(Qt::white, 0.7) : QColor(Qt::gray), timeRow);
    clock->setObjectName(u"chatBubbleTime"_s);
    times->addWidget(clock);
    // The icon covers the time before reading: a clock while the message is pending, a tick once
    // it is sent, and nothing after readAt is set.
    if (m_isMine && !m.readAt) {
        auto* tick = new QLabel(timeRow);
        tick->setObjectName(u"chatBubbleTick"_s);
        tick->setPixmap(Icons::pixmap(m.isPending() ? u"schedule"_s : u"done"_s,
                                      withAlpha(Qt::white, 0.7), 14));
        times->addWidget(tick);
    }
    times->addStretch(1);
    m_inner->addWidget(timeRow);

    // The read mark: "تمت القراءة" and the reader's small avatar or initial.
    delete m_readMark->layout();
    // findChildren() returns its own list, so deleting the children while walking it is fine.
    for (QWidget* w : m_readMark->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    // The flag has no visible effect on a received message; the mark belongs to the user's own
    // ones.
    if (m_showsRead && m_isMine) {
        // A widget accepts a layout only while it has none, which is why the old one was deleted
        // above and not just emptied.
        auto* mark = new QHBoxLayout(m_readMark);
        mark->setContentsMargins(0, 4, 0, 0);
        mark->setSpacing(4);
        m_readLabel =
            label(u"تمت القراءة"_s, 11, ThemeData::of(this).colors.textSecondary, m_readMark);
        mark->addWidget(m_readLabel);
        const QString avatar = m_host ? m_host->otherUserAvatar : QString();
        if (!avatar.isEmpty()) {
            auto* image = new NetworkImage(QUrl(avatar), m_readMark);
            image->setCircle(true);
            image->setFixedSize(15, 15);
            mark->addWidget(image);
        } else {
            const QString name = m_host ? m_host->otherUserName : QString();
            auto* letter = label(name.isEmpty() ? u"?"_s : name.left(1), 8, Qt::white, m_readMark);
            letter->setFixedSize(15, 15);
            letter->setAlignment(Qt::AlignCenter);
            letter->setStyleSheet(u"color: %1; background: %2; border-radius: 7px;"_s.arg(
                AppTheme::css(QColor(Qt::white)), AppTheme::css(QColor(Qt::gray))));
            mark->addWidget(letter);
        }
        m_readMark->show();
    } else {
        m_readMark->hide();
    }
    update();
}

// Makes the widget for m_content as a child of the bubble; fill() puts it into the layout. Kinds
// that need an address return a waiting widget at once and have it completed later by
// resolveInto(). Leaving the switch by break leads to the label for unsupported messages.
QWidget* ChatMessageRow::buildContent() {
    const Message& m = m_message;
    switch (m_content) {
    case Content::Text:
        return buildText();
    case Content::Heart: {
        auto* heart = new QLabel(m_bubble);
        heart->setObjectName(u"chatBubbleHeart"_s);
        heart->setAlignment(Qt::AlignCenter);
        // The ink is drawn into the pixmap, so a change of ink needs a new build, which the flag
        // below asks for.
        heart->setPixmap(Icons::pixmap(u"favorite"_s, m_builtInk, 36));
        m_inkInLabelsOnly = false;
        return heart;
    }
    case Content::Emoji: {
        auto* emoji = inkLabel(m.content, 28, m_bubble);
        emoji->setObjectName(u"chatBubbleEmoji"_s);
        emoji->setAlignment(Qt::AlignCenter);
        return emoji;
    }
    case Content::Deleted: {
        // This grey is independent of the ink, so the label is made outside inkLabel() and
        // recolour() leaves it alone.
        auto* deleted = label(u"تم حذف هذه الرسالة"_s, 14, QColor(0xBD, 0xBD, 0xBD), m_bubble);
        deleted->setObjectName(u"chatBubbleDeleted"_s);
        QFont f = deleted->font();
        f.setItalic(true);
        deleted->setFont(f);
        return deleted;
    }
    case Content::Image:
        return buildMediaBox(false, false);
    case Content::OfficialImage:
        return buildMediaBox(true, false);
    case Content::Video:
        return buildMediaBox(false, true);
    case Content::OfficialVideo:
        return buildMediaBox(true, true);
    case Content::Audio: {
        // The player starts without an address. One the host already knows is set right away;
        // otherwise the search waits for the first paint.
        auto* audio = new AudioPlayerBubble(QUrl(), m_isMine, m_bubble);
        const QString path = m.mediaUrl.value_or(QString());
        if (m_host)
            audio->keepWith(m_host->audio, m.id);
        if (const QString known = knownUrl(path); !known.isEmpty()) {
            m_resolved = known;
            audio->setUrl(QUrl(known));
            return audio;
        }
        // The start function may run after a later fill() has discarded this player, so it holds a
        // guarded pointer and its own copy of the path.
        startWhenShown(audio, [this, target = QPointer<QWidget>(audio), path] {
            spawn(resolveInto(target, path, false, false), u"chat audio address"_s);
        });
        return audio;
    }
    case Content::File:
        return buildFileRow();
    case Content::SharedPost: {
        const QString postId = m.mediaUrl.value_or(QString()).trimmed();
        // The host's card is used without a null check, so sharedPost must return a widget
        // whenever it is set.
        if (m_host && m_host->sharedPost) {
            QWidget* card = m_host->sharedPost(postId, m_bubble);
            card->setObjectName(u"chatBubbleSharedPost"_s);
            return card;
        }
        auto* box = tapBox(m_bubble, u"chatBubbleSharedPost"_s);
        box->setText(u"منشور مشترك"_s);
        box->setMinimumSize(160, 32);
        // The ink is written into the button's sheet here, yet m_inkInLabelsOnly need not be
        // cleared, because recolour() rebuilds shared posts in any case.
        box->setStyleSheet(u"QPushButton { border: none; background: transparent; color: "_s +
                           AppTheme::css(m_builtInk) + u"; }"_s);
        connect(box, &QPushButton::clicked, this, [this, postId] { Q_EMIT postRequested(postId); });
        return box;
    }
    case Content::Unsupported:
        break;
    }
    auto* unsupported = inkLabel(u"رسالة غير مدعومة"_s, 14, m_bubble);
    unsupported->setObjectName(u"chatBubbleUnsupported"_s);
    return unsupported;
}

QWidget* ChatMessageRow::buildText() {
    const Message& m = m_message;
    auto* box = new QWidget(m_bubble);
    box->setObjectName(u"chatBubbleTextBox"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString linkColor =
        m_isMine ? AppTheme::css(QColor(0xBBDEFB)) : AppTheme::css(QColor(0x448AFF));
    // With only the id of the quoted message at hand, the quote still appears, with no sender name
    // and a text saying the message is not available.
    if (m.replyTo || m.replyToId) {
        auto* quote = new QWidget(box);
        quote->setObjectName(u"chatBubbleQuote"_s);
        quote->setAttribute(Qt::WA_StyledBackground, true);
        quote->setStyleSheet(
            u"#chatBubbleQuote { background: %1; border-radius: 8px; border-left: 3px solid %2; }"_s
                .arg(m_isMine ? AppTheme::css(QColor(255, 255, 255, 31))
                              : AppTheme::css(QColor(128, 128, 128, 20)),
                     m_isMine ? AppTheme::css(QColor(Qt::white))
                              : AppTheme::css(QColor(0x448AFF))));
        auto* q = new QVBoxLayout(quote);
        q->setContentsMargins(10, 6, 10, 6);
        q->setSpacing(4);
        // Finds whose message is quoted without knowing the user's own id, given two people in the
        // chat. If the user quotes themselves both sides are true; if the other person quotes the
        // user both are false; either way the quote is the user's. When one quotes the other
        // person or the other quotes their own words, the sides differ.
        const bool fromMe = m.replyTo && m_isMine == (m.replyTo->senderId == m.senderId);
        QString who;
        if (m.replyTo)
            who = fromMe ? u"أنت"_s : (m_host ? m_host->otherUserName : QString());
        auto* sender =
            label(who, 12, m_isMine ? QColor(Qt::white) : QColor(0x44, 0x8A, 0xFF), quote);
        sender->setObjectName(u"chatBubbleQuoteSender"_s);
        QFont f = sender->font();
        f.setWeight(QFont::DemiBold);
        sender->setFont(f);
        q->addWidget(sender);
        QString quoted = m.replyTo ? m.replyTo->content : u"رسالة غير متاحة"_s;
        // Two lines at most.
        const QStringList lines = quoted.split(u'\n');
        // Three lines "a", "b", "c" become "a", "b…"; a single line of 200 characters is cut to
        // 140 plus the ellipsis. At 140 characters and two lines nothing is cut.
        if (lines.size() > 2 || quoted.size() > 140)
            quoted = lines.mid(0, 2).join(u'\n').left(140) + u"…"_s;
        auto* text =
            label(QString(), 13, m_isMine ? withAlpha(Qt::white, 0.85) : QColor(Qt::gray), quote);
        text->setObjectName(u"chatBubbleQuoteText"_s);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        // Links are marked up after the cut, since cutting finished HTML could split a tag.
        text->setText(MessageBubbleRules::linkifiedHtml(quoted, linkColor));
        connect(text, &QLabel::linkActivated, this,
                [this](const QString& link) { Q_EMIT linkActivated(QUrl(link)); });
        q->addWidget(text);
        column->addWidget(quote);
    }
    auto* text = inkLabel(QString(), 15, box);
    text->setObjectName(u"chatBubbleText"_s);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    text->setText(MessageBubbleRules::linkifiedHtml(m.content, linkColor));
    connect(text, &QLabel::linkActivated, this,
            [this](const QString& link) { Q_EMIT linkActivated(QUrl(link)); });
    // Wrapped labels ask for little width: a short text keeps its line.
    const QFontMetrics fm(text->font());
    // The widest line of the raw text sets the minimum width. A longest line of 120 px asks for
    // 124, so it stays on one line; one of 500 px asks for 280 and may wrap.
    int longest = 0;
    for (const QString& line : m.content.split(u'\n'))
        longest = qMax(longest, fm.horizontalAdvance(line));
    text->setMinimumWidth(qMin(longest + 4, 280));
    column->addWidget(text);
    return box;
}

// The whole box and the small button at its end send the same request, carrying the full name even
// where the title is shortened. The address is empty if the message has none.
QWidget* ChatMessageRow::buildFileRow() {
    const QString name = MessageBubbleRules::fileDisplayName(m_message);
    const QString url = m_message.mediaUrl.value_or(QString());
    auto* box = tapBox(m_bubble, u"chatBubbleFile"_s);
    box->setStyleSheet(u"QPushButton { border: none; border-radius: 8px; background: %1; }"_s.arg(
        m_isMine ? AppTheme::css(QColor(255, 255, 255, 31))
                 : AppTheme::css(QColor(128, 128, 128, 26))));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto* circle = label(MessageBubbleRules::fileExtensionLabel(name), 12, m_builtInk, box);
    // The circle's sheet also holds its round background, which a plain label restyle would wipe
    // out, so a change of ink must rebuild the row.
    m_inkInLabelsOnly = false;
    circle->setObjectName(u"chatBubbleFileLabel"_s);
    circle->setFixedSize(44, 44);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(
        u"color: %1; background: %2; border-radius: 22px; font-weight: bold;"_s.arg(
            AppTheme::css(m_builtInk), m_isMine ? AppTheme::css(QColor(255, 255, 255, 51))
                                                : AppTheme::css(QColor(128, 128, 128, 51))));
    row->addWidget(circle);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = inkLabel(name, 14, box);
    title->setObjectName(u"chatBubbleFileName"_s);
    title->setWordWrap(true);
    title->setMaximumWidth(qMax(120, window()->width() / 2));
    const QFontMetrics fm(title->font());
    // Shortens the name to roughly two wrapped lines, less 20 px of slack: a window 800 px wide
    // gives a title of 400 and a limit of 780. The cut falls in the middle, so the end with the
    // extension stays readable. The limit is worked out per build and does not follow a later
    // resize.
    title->setText(fm.elidedText(name, Qt::ElideMiddle, title->maximumWidth() * 2 - 20));
    names->addWidget(title);
    auto* under = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(u"insert_drive_file"_s, QColor(Qt::gray), 12));
    under->addWidget(icon);
    auto* ext = label(MessageBubbleRules::fileExtension(name), 12, QColor(Qt::gray), box);
    ext->setObjectName(u"chatBubbleFileExtension"_s);
    under->addWidget(ext);
    under->addStretch(1);
    names->addLayout(under);
    row->addLayout(names, 1);
    auto* open = new QToolButton(box);
    open->setObjectName(u"chatBubbleFileOpen"_s);
    open->setAutoRaise(true);
    open->setToolTip(u"فتح"_s);
    open->setIcon(Icons::icon(u"open_in_new"_s, QColor(0xB7, 0x1C, 0x1C), 20));
    row->addWidget(open);
    box->setMinimumSize(220, 60);
    auto request = [this, url, name] { Q_EMIT fileRequested(url, name); };
    connect(box, &QPushButton::clicked, this, request);
    connect(open, &QToolButton::clicked, this, request);
    return box;
}

// Returns null when no reaction is left to show, which fill() checks. Reaction types ChatReactions
// does not know and counts of zero or less are skipped; the rest keep the map's key order, so
// chips do not jump about as counts change.
QWidget* ChatMessageRow::buildChips() {
    const QMap<QString, int> counts = shownCounts();
    const QString mine = shownReaction();
    QList<QPair<QString, int>> shown;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (ChatReactions::isKnown(it.key()) && it.value() > 0)
            shown.append({it.key(), it.value()});
    if (shown.isEmpty())
        return nullptr;
    auto* strip = new QWidget(m_bubble);
    strip->setObjectName(u"chatReactionChips"_s);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const auto& [type, count] : shown) {
        auto* chip = new QToolButton(strip);
        chip->setObjectName(u"chatReactionChip_"_s + type);
        chip->setText(ChatReactions::metaForType(type).emoji + u' ' + QString::number(count));
        QFont f = chip->font();
        f.setPixelSize(12);
        f.setWeight(type == mine ? QFont::Bold : QFont::DemiBold);
        chip->setFont(f);
        chip->setProperty("mine", type == mine);
        chip->setStyleSheet(
            u"QToolButton { color: %1; background: %2; border-radius: 10px; padding: 1px 6px; border: none; }"_s
                .arg(AppTheme::css(QColor(0x42, 0x42, 0x42)),
                     AppTheme::css(QColor(255, 255, 255, 217))));
        connect(chip, &QToolButton::clicked, this,
                [this] { Q_EMIT reactorsRequested(m_message.id); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    return strip;
}

// Makes a fixed-size box with the picture below and an overlay above it, found again by object
// name in resolveInto(); renaming either one breaks the filling. An official message without a
// path gives an empty widget of no size, while an ordinary one keeps its waiting box.
QWidget* ChatMessageRow::buildMediaBox(bool official, bool video) {
    const QString path = m_message.mediaUrl.value_or(QString()).trimmed();
    if (official && path.isEmpty()) {
        auto* empty = new QWidget(m_bubble);
        empty->setFixedSize(0, 0);
        return empty;
    }
    auto* box = tapBox(m_bubble, video ? u"chatBubbleVideo"_s : u"chatBubbleImage"_s);
    // Whole-number division rounds the video heights down: 200 wide gives 112 high, and the
    // official 220 gives 123. Having the size fixed before the media arrives keeps the row's
    // height steady when it does.
    const QSize size = video ? QSize(official ? 220 : 200, (official ? 220 : 200) * 9 / 16)
                             : QSize(official ? 200 : 220, official ? 120 : 165);
    box->setFixedSize(size);
    box->setStyleSheet(u"QPushButton { border: none; border-radius: 8px; background: %1; }"_s.arg(
        AppTheme::css(QColor(0, 0, 0, 31))));
    auto* image = new NetworkImage(box);
    image->setObjectName(u"chatBubbleMediaImage"_s);
    image->setGeometry(QRect(QPoint(0, 0), size));
    image->setCornerRadius(8);
    image->setFit(NetworkImage::Fit::Cover);
    // The picture covers the button, so it must let the mouse through for the click to reach the
    // box; the same goes for the overlay.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* overlay = new QLabel(box);
    overlay->setObjectName(u"chatBubbleMediaOverlay"_s);
    overlay->setGeometry(QRect(QPoint(0, 0), size));
    overlay->setAlignment(Qt::AlignCenter);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setWordWrap(true);
    if (video) {
        overlay->setStyleSheet(
            u"background: %1; border-radius: 8px;"_s.arg(AppTheme::css(QColor(0, 0, 0, 31))));
        overlay->setPixmap(Icons::pixmap(u"play_circle_filled"_s, Qt::white, 54));
    }
    if (!video)
        connect(image, &NetworkImage::stateChanged, overlay, [overlay](NetworkImage::State s) {
            // A picture that does not decode says so instead of staying blank.
            if (s == NetworkImage::State::Error) {
                overlay->setStyleSheet(u"color: %1; background: %2; border-radius: 8px;"_s.arg(
                    AppTheme::css(QColor(Qt::white)), AppTheme::css(QColor(0, 0, 0, 120))));
                overlay->setText(u"تعذّر تحميل الصورة"_s);
            }
        });
    const QString id = m_message.id;
    // An address signed for an earlier row of this message serves the tap at once.
    if (!official)
        m_resolved = knownUrl(path);
    // m_resolved is read at the click, so an address that arrived after the build is used, and a
    // tap before that does nothing. An official video is asked for by its path and needs no
    // resolved address.
    connect(box, &QPushButton::clicked, this, [this, id, official, video, path] {
        if (video && official) {
            Q_EMIT officialVideoRequested(path);
            return;
        }
        if (m_resolved.isEmpty())
            return;
        if (video)
            Q_EMIT videoRequested(m_resolved);
        else
            Q_EMIT imageRequested(id, m_resolved);
    });
    startWhenShown(box, [this, target = QPointer<QWidget>(box), path, official, video] {
        spawn(resolveInto(target, path, official, video), u"chat media address"_s);
    });
    return box;
}

namespace {
// Counts, over all rows, the media starts set off by a first paint. It says nothing of whether
// they succeeded, and an address the audio player already had at build time is not counted.
int g_mediaLoadsStarted = 0;
}

// An empty result stands for no host, no lookup function, an empty path or an address the host
// does not know; callers need only test for emptiness.
QString ChatMessageRow::knownUrl(const QString& path) const {
    return m_host && m_host->knownMediaUrl && !path.isEmpty() ? m_host->knownMediaUrl(path)
                                                              : QString();
}

int ChatMessageRow::mediaLoadsStarted() {
    return g_mediaLoadsStarted;
}

// Ties the load to the target's first paint, so a row built ahead of the view costs no request
// until it is really shown.
void ChatMessageRow::startWhenShown(QWidget* target, std::function<void()> start) {
    m_startOnPaint.insert(target, std::move(start));
    // An entry of a target gone unpainted stays behind; it never fires, as nothing else
    // installs this filter.
    target->installEventFilter(this);
}

bool ChatMessageRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // take() removes the entry as it reads it, so a start runs once however often the target
        // is painted. The timer is bound to the row and drops the start if the row is gone by
        // then.
        if (std::function<void()> start = m_startOnPaint.take(watched)) {
            watched->removeEventFilter(this);
            ++g_mediaLoadsStarted;
            // Out of the paint: the start may change what is shown.
            QTimer::singleShot(0, this, std::move(start));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The arguments are taken by value because the coroutine lives on after its caller has returned.
// During each wait the row may be destroyed, or fill() may replace the target while the row lives
// on, so both are checked again before any member is touched.
QCoro::Task<> ChatMessageRow::resolveInto(QPointer<QWidget> target, QString path, bool official,
                                          bool video) {
    QPointer self{this};
    if (!m_host || path.isEmpty())
        co_return;
    try {
        if (official && video) {
            if (!m_host->officialVideoThumb)
                co_return;
            const QByteArray frame = co_await m_host->officialVideoThumb(path);
            if (!self || !target || frame.isEmpty())
                co_return;
            QImage image;
            // Bytes that do not decode leave the waiting box with its play icon. A good frame is
            // scaled until it covers the box and is drawn from the top left: a 640 by 480 frame
            // for a 220 by 123 box becomes 220 by 165, and the lowest 42 px fall away.
            if (image.loadFromData(frame))
                if (auto* view = target->findChild<QLabel*>(u"chatBubbleMediaOverlay"_s)) {
                    const QPixmap still = QPixmap::fromImage(image.scaled(
                        target->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
                    QPixmap composed(target->size());
                    composed.fill(Qt::transparent);
                    QPainter p(&composed);
                    p.drawPixmap(0, 0, still);
                    p.fillRect(composed.rect(), QColor(0, 0, 0, 31));
                    // The new pixmap replaces the one holding the play icon, so the icon has to be
                    // drawn into it again.
                    const QPixmap play = Icons::pixmap(u"play_circle_filled"_s, Qt::white, 54);
                    p.drawPixmap((composed.width() - play.width()) / 2,
                                 (composed.height() - play.height()) / 2, play);
                    p.end();
                    view->setPixmap(composed);
                }
            co_return;
        }
        const auto& resolve = official ? m_host->resolveOfficialMedia : m_host->resolveMedia;
        if (!resolve)
            co_return;
        const QString url = co_await resolve(path);
        if (!self || !target || url.isEmpty())
            co_return;
        // Stored on the row as well as in the widget, since the click handler of the media box
        // reads it from here.
        m_resolved = url;
        if (auto* audio = qobject_cast<AudioPlayerBubble*>(target.data())) {
            audio->setUrl(QUrl(url));
            co_return;
        }
        // For an ordinary video the stored address is all that is needed: the box keeps its play
        // icon and no preview is loaded.
        if (!video)
            if (auto* image = target->findChild<NetworkImage*>(u"chatBubbleMediaImage"_s))
                image->setUrl(QUrl(url));
    } catch (const std::exception& e) {
        // The waiting box stays; the next build tries again.
        qCDebug(lcChats) << "chat media not resolved:" << ErrorUtils::errorText(e);
    }
}

void ChatMessageRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bubble hugs its content up to three quarters of the row.
    m_bubble->setMaximumWidth(qMax(200, width() * 3 / 4));
}

// Paints only while the message is dragged aside; at rest the row has nothing of its own to draw.
void ChatMessageRow::paintEvent(QPaintEvent*) {
    if (m_dx == 0)
        return;
    // The panel behind the dragged message: reply toward the end, delete the other way.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The meaning depends on the layout direction, the place on the raw direction. A drag of 40 px
    // to the right means reply in a left-to-right layout and delete in a right-to-left one, but in
    // both it uncovers the left edge, so the icon and text go there.
    const bool towardEnd = rtl ? m_dx < 0 : m_dx > 0;
    const QRectF area = QRectF(rect()).adjusted(8, 2, -8, -2);
    QPainterPath path;
    path.addRoundedRect(area, 16, 16);
    const QColor tint = towardEnd ? QColor(0x21, 0x96, 0xF3) : QColor(0xE5, 0x39, 0x35);
    p.fillPath(path, withAlpha(tint, 0.12));
    p.setPen(tint);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    const QString text = towardEnd ? u"رد على الرسالة"_s : u"حذف"_s;
    const Qt::Alignment at = (m_dx > 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    p.drawText(area.adjusted(56, 0, -56, 0), at, text);
    const QPixmap icon = Icons::pixmap(towardEnd ? u"reply"_s : u"delete"_s, Qt::white, 20);
    // The circle's centre lies 28 px inside the panel with a radius of 16, so it ends at 44 and
    // leaves 12 px before the text, which starts at 56.
    const qreal cx = m_dx > 0 ? area.left() + 28 : area.right() - 28;
    p.setBrush(tint);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(cx, area.center().y()), 16, 16);
    p.drawPixmap(QPointF(cx - 10, area.center().y() - 10), icon);
}

// The context menu request is a second way to the long press signal, with the same bar on pending
// messages.
void ChatMessageRow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!m_message.isPending())
        Q_EMIT longPressed(m_message.id);
}

void ChatMessageRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Not passing the event to the base class keeps it accepted, so the moves and the release that
    // follow come to this row.
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    m_longPress.start();
}

void ChatMessageRow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    const QPoint delta = event->position().toPoint() - m_pressAt;
    // Once set, the drag lasts until the release: later vertical movement no longer ends it, and
    // the long press is called off for good.
    if (!m_dragging && qAbs(delta.x()) > kDragStartPx && qAbs(delta.x()) > qAbs(delta.y())) {
        m_dragging = true;
        m_longPress.stop();
    }
    if (m_dragging)
        setDrag(delta.x());
}

// The timer stops for any button, so a quick click never turns into a long press. The drag is
// settled from the release position, not from the last move.
void ChatMessageRow::mouseReleaseEvent(QMouseEvent* event) {
    m_longPress.stop();
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_dragging)
        finishSwipe(event->position().toPoint().x() - m_pressAt.x());
    m_dragging = false;
}

// Moves the inner widget by hand, outside the layout: with the left margin of 12, a drag of 30
// puts it at 42 and 0 puts it back. The repaint is needed because the panel behind depends on
// m_dx.
void ChatMessageRow::setDrag(int dx) {
    m_dx = dx;
    m_slide->move(layout()->contentsMargins().left() + dx, m_slide->y());
    update();
}

// The message slides back first, whatever the outcome. The swipe counts from the set share of the
// row's width, the exact limit included, and not for a pending message.
void ChatMessageRow::finishSwipe(int dx) {
    setDrag(0);
    if (m_message.isPending() || qAbs(dx) < width() * MessageBubbleRules::kSwipeShare)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool towardEnd = rtl ? dx < 0 : dx > 0;
    // The rules may allow no action for this direction and side, and then no signal is sent.
    const auto action = MessageBubbleRules::swipeAction(towardEnd, m_isMine);
    if (action != MessageBubbleRules::Swipe::None)
        Q_EMIT swiped(m_message.id, action);
}

} // namespace halvio
