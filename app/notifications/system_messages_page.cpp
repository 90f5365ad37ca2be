/*
 * Shows the staff messages of the signed-in user as a list of bubbles built anew from the page's
 * state. Loading, searching and signing change that state and then call rebuild, which picks the
 * loading, empty or list view and recreates the bubbles. Marking messages read goes through the
 * service and then loads again, so the read marks come from stored data. Media without a web
 * address needs a signed one: a bubble asks for it while being built, and its arrival triggers
 * another rebuild. The coroutines hold a QPointer to the page, since it can be closed while they
 * wait.
 */
#include "app/notifications/system_messages_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/screen_opener.h"
#include "app/core/time_utils.h"
#include "app/notifications/outcome_message.h"
#include "app/notifications/system_messages_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kMediaHeight = 220;

// Web and e-mail addresses in a message as links; the rest as plain text.
QString linkified(const QString& text) {
    // Group 1 is a web address, which ends at white space, an angle bracket or a double quote;
    // group 2 is an e-mail address. The expression is built once and shared by later calls.
    static const QRegularExpression links(
        uR"((https?://[^\s<>"]+)|([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}))"_s);
    QString out;
    qsizetype at = 0;
    auto it = links.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The result goes into a rich text label, so the pieces between links are escaped: "A & B"
        // becomes "A &amp; B", and typed tags show as text.
        out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        const QString found = m.captured(0);
        // An e-mail match leaves group 1 empty and needs the mailto: scheme in front; the visible
        // text stays as written.
        const QString href = m.capturedLength(1) > 0 ? found : u"mailto:"_s + found;
        out +=
            u"<a href=\""_s + href.toHtmlEscaped() + u"\">"_s + found.toHtmlEscaped() + u"</a>"_s;
        at = m.capturedEnd();
    }
    out += text.mid(at).toHtmlEscaped();
    // Escaping leaves newlines alone, and rich text would fold them into spaces. Replacing them
    // last keeps the inserted breaks from being escaped, and no link is cut because neither kind
    // of match can contain a newline.
    out.replace(u'\n', u"<br>"_s);
    return out;
}

// A bubble that reports a click on itself (not on a link or a media slot).
class Bubble : public QWidget {
public:
    Bubble(bool unread, QWidget* parent)
        : QWidget(parent)
        , m_unread(unread) {}
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::isDark(this);
        // One pixel is kept free on each side so that the outline, drawn centred on the edge of
        // the box, stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_unread) {
            p.setPen(QPen(QColor(0x42, 0x8B, 0xCA), 1));
            p.setBrush(dark ? QColor(0x12, 0x24, 0x3A) : QColor(0xE8, 0xF1, 0xFB));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? QColor(0x24, 0x24, 0x24) : QColor(0xF1, 0xF1, 0xF1));
        }
        p.drawRoundedRect(box, 14, 14);
    }
    // A child that ignores a mouse release passes it to its parent, so clicks on such children
    // count as clicks on the bubble.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick)
            onClick();
    }

private:
    bool m_unread;
};

// The sender circle: the type's mark on its colour.
class SenderMark : public QWidget {
public:
    SenderMark(QString mark, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_mark(std::move(mark))
        , m_colour(colour) {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, m_colour.lighter(140));
        g.setColorAt(1, m_colour.darker(120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
        // The mark as an icon: the machine may have no colour emoji font.
        const QPixmap icon = Icons::pixmap(m_mark, Qt::white, 22, devicePixelRatioF());
        // The pixmap's size is in device pixels, so it is divided by the ratio before centring: 44
        // pixels at ratio 2 are 22 units, which puts the icon at (44 - 22) / 2 = 11 from the left
        // and top.
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }

private:
    QString m_mark;
    QColor m_colour;
};

void tint(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

// Matching is exact and case-sensitive; "general" and unknown types both end at the last look.
SystemMessagesPage::TypeLook SystemMessagesPage::typeLook(const QString& type) {
    if (type == u"welcome")
        return {u"ترحيب"_s, u"👋"_s, u"waving_hand"_s, QColor(0x43, 0xA0, 0x47)};
    if (type == u"announcement")
        return {u"إعلان"_s, u"📢"_s, u"campaign"_s, QColor(0x1E, 0x88, 0xE5)};
    if (type == u"update")
        return {u"تحديث"_s, u"🔄"_s, u"autorenew"_s, QColor(0xFB, 0x8C, 0x00)};
    return {u"عام"_s, u"💬"_s, u"chat"_s, QColor(0x75, 0x75, 0x75)};
}

// Reads the media from a message's metadata, or gives nullopt when there is none to show. With
// media_type "image", media_path "a/b.png" and no other keys, the result has bucket
// "official_updates" and signedNeeded true.
std::optional<SystemMessagesPage::Media> SystemMessagesPage::mediaOf(const SystemMessage& message) {
    if (!message.metadata || message.metadata->isEmpty())
        return std::nullopt;
    const QJsonObject& meta = *message.metadata;
    auto text = [&meta](const QString& key) {
        return meta.value(key).isString() ? meta.value(key).toString().trimmed() : QString();
    };
    Media media;
    media.type = text(u"media_type"_s);
    // The presence of the key decides, not its value: media_path is read only when media_url is
    // absent.
    media.address = meta.contains(u"media_url"_s) ? text(u"media_url"_s) : text(u"media_path"_s);
    media.bucket =
        meta.contains(u"media_bucket"_s) ? text(u"media_bucket"_s) : u"official_updates"_s;
    if (media.type.isEmpty() || media.address.isEmpty())
        return std::nullopt;
    if (media.type != u"image" && media.type != u"video")
        return std::nullopt;
    const QString lower = media.address.toLower();
    media.signedNeeded = !(lower.startsWith(u"http://") || lower.startsWith(u"https://"));
    return media;
}

SystemMessagesPage::SystemMessagesPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    // The page keeps this raw pointer without owning it, so the service has to outlive the page.
    // The check exists only where assertions are compiled in.
    Q_ASSERT(m_options.service);
    setObjectName(u"system_messages_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"system_messages_back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(u"رسائل النظام"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    title->setFont(bold);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(u"system_messages_subtitle"_s);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    auto* searchButton = new QToolButton(this);
    searchButton->setObjectName(u"system_messages_search_toggle"_s);
    searchButton->setAutoRaise(true);
    searchButton->setToolTip(u"بحث"_s);
    connect(searchButton, &QToolButton::clicked, this, [this] { toggleSearch(); });
    m_markAll = new QToolButton(this);
    m_markAll->setObjectName(u"system_messages_mark_all"_s);
    m_markAll->setAutoRaise(true);
    m_markAll->setToolTip(u"تمييز الكل كمقروء"_s);
    connect(m_markAll, &QToolButton::clicked, this,
            [this] { spawn(_markAllAsRead(), u"system messages read"_s); });
    auto* reload = new QToolButton(this);
    reload->setObjectName(u"system_messages_reload"_s);
    reload->setAutoRaise(true);
    reload->setToolTip(u"تحديث"_s);
    connect(reload, &QToolButton::clicked, this,
            [this] { spawn(_loadMessages(), u"system messages"_s); });
    bar->addWidget(back);
    bar->addLayout(titles, 1);
    bar->addWidget(searchButton);
    bar->addWidget(m_markAll);
    bar->addWidget(reload);
    col->addLayout(bar);
    AppTheme::onThemeChange(this, [this, back, searchButton, reload] {
        const QColor ink = AppTheme::getIconColor(this);
        back->setIcon(Icons::icon(u"arrow_forward"_s, ink, 24));
        searchButton->setIcon(Icons::icon(u"search"_s, ink, 24));
        m_markAll->setIcon(Icons::icon(u"done_all"_s, ink, 24));
        reload->setIcon(Icons::icon(u"refresh"_s, ink, 24));
    });

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"system_messages_search"_s);
    m_search->setPlaceholderText(u"البحث في الرسائل..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->hide();
    // Typed and cleared text both arrive at _filterMessages; toggleSearch blocks this signal when
    // it empties the field itself.
    connect(m_search, &QLineEdit::textChanged, this, &SystemMessagesPage::_filterMessages);
    col->addWidget(m_search);

    m_banner = new QWidget(this);
    m_banner->setObjectName(u"system_messages_banner"_s);
    auto* bl = new QHBoxLayout(m_banner);
    bl->setContentsMargins(16, 6, 16, 6);
    m_bannerText = new QLabel(m_banner);
    auto* bannerButton = new QPushButton(u"تمييز الكل كمقروء"_s, m_banner);
    bannerButton->setObjectName(u"system_messages_banner_mark_all"_s);
    bannerButton->setFlat(true);
    connect(bannerButton, &QPushButton::clicked, this,
            [this] { spawn(_markAllAsRead(), u"system messages read"_s); });
    bl->addWidget(m_bannerText, 1);
    bl->addWidget(bannerButton);
    col->addWidget(m_banner);

    // rebuild picks these views by index, so the order they are added in matters: 0 loading, 1
    // empty, 2 list.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* ll = new QVBoxLayout(loading);
    ll->addStretch(1);
    ll->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
    auto* loadingText = new QLabel(u"جارٍ تحميل الرسائل..."_s, loading);
    loadingText->setAlignment(Qt::AlignCenter);
    ll->addWidget(loadingText);
    ll->addStretch(1);
    m_body->addWidget(loading);

    auto* empty = new QWidget(m_body);
    empty->setObjectName(u"system_messages_empty"_s);
    auto* el = new QVBoxLayout(empty);
    el->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(Icons::pixmap(u"mail_outline"_s, QColor(0x9E, 0x9E, 0x9E), 72));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(u"لا توجد رسائل من النظام"_s, empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto* emptyText = new QLabel(u"ستظهر هنا الرسائل الرسمية من فريق التطبيق"_s, empty);
    emptyText->setAlignment(Qt::AlignCenter);
    el->addWidget(emptyIcon);
    el->addWidget(emptyTitle);
    el->addWidget(emptyText);
    el->addStretch(1);
    m_body->addWidget(empty);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"system_messages_list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHost = new QWidget(scroll);
    auto* hostLayout = new QVBoxLayout(listHost);
    hostLayout->setContentsMargins(12, 8, 12, 12);
    // Kept outside m_list, because rebuild deletes every widget in that layout.
    m_noResults = new QLabel(u"لم يتم العثور على نتائج\nجرب البحث بكلمات مختلفة"_s, listHost);
    m_noResults->setObjectName(u"system_messages_no_results"_s);
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->hide();
    hostLayout->addWidget(m_noResults);
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    hostLayout->addLayout(m_list);
    hostLayout->addStretch(1);
    scroll->setWidget(listHost);
    m_body->addWidget(scroll);
    col->addWidget(m_body, 1);

    // Signed addresses are asked for again before they run out.
    auto* renew = new QTimer(this);
    // Seconds times 900 is nine tenths of the lifetime in milliseconds: 3600 * 900 = 3,240,000 ms,
    // or 54 minutes of the hour. The lower bound of 1 keeps a zero or negative lifetime from
    // giving a zero or negative interval.
    renew->setInterval(std::max(1, m_options.signedSeconds * 900));
    connect(renew, &QTimer::timeout, this, [this] { renewSignatures(); });
    renew->start();

    // Needs all the widgets above, since it uses their pointers unchecked. m_loading starts as
    // true, so the first view is the spinner.
    rebuild();
    spawn(_loadMessages(), u"system messages"_s);
}

void SystemMessagesPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::getBackgroundColor(this));
}

// Counts over all messages, not the filtered ones, so a search leaves the numbers unchanged.
int SystemMessagesPage::unreadCount() const {
    int unread = 0;
    for (const SystemMessage& m : m_all)
        unread += m.isRead ? 0 : 1;
    return unread;
}

// With messages already there, the old list stays visible while new ones are fetched; the spinner
// view appears only when m_all is empty.
QCoro::Task<> SystemMessagesPage::_loadMessages() {
    QPointer self{this};
    m_loading = true;
    rebuild();
    const QList<SystemMessage> messages = co_await m_options.service->getUserSystemMessages();
    if (!self)
        co_return;
    m_all = messages;
    m_shown = messages;
    m_loading = false;
    rebuild();
}

// Keeps the messages whose title, content or sender name contains the query, ignoring case and
// outer blanks: " Wel " finds "Welcome". The filter works from m_all, so a shortened query brings
// messages back.
void SystemMessagesPage::_filterMessages(const QString& query) {
    const QString q = query.trimmed().toLower();
    // Emptying the field also ends the search mode, and rebuild then hides the field.
    if (q.isEmpty()) {
        m_shown = m_all;
        m_searchMode = false;
    } else {
        m_searchMode = true;
        m_shown.clear();
        for (const SystemMessage& m : std::as_const(m_all))
            if (m.title.toLower().contains(q) || m.content.toLower().contains(q) ||
                m.senderName.toLower().contains(q))
                m_shown.append(m);
    }
    rebuild();
}

void SystemMessagesPage::toggleSearch() {
    m_searchMode = !m_searchMode;
    if (!m_searchMode) {
        // Without the blocker, clear would send textChanged and run _filterMessages, which
        // rebuilds once more than the call below.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        m_shown = m_all;
    }
    rebuild();
    if (m_searchMode)
        m_search->setFocus();
}

// The message is taken by value so that it lives in the coroutine, whatever happens to the bubble
// and list it came from.
QCoro::Task<> SystemMessagesPage::_markAsRead(SystemMessage message) {
    QPointer self{this};
    if (message.isRead)
        co_return;
    co_await m_options.service->markMessageAsRead(message.id);
    if (self)
        co_await _loadMessages();
}

QCoro::Task<> SystemMessagesPage::_markAllAsRead() {
    QPointer self{this};
    co_await m_options.service->markAllMessagesAsRead();
    if (!self)
        co_return;
    co_await _loadMessages();
    if (!self)
        co_return;
    showOutcome(this, u"تم تمييز جميع الرسائل كمقروءة"_s, OutcomeColour::success);
}

// Brings the widgets in line with m_all, m_shown, m_loading and m_searchMode. Each way out emits
// shown, and code that changes one of these members has to call this afterwards to make the change
// visible.
void SystemMessagesPage::rebuild() {
    const int unread = unreadCount();
    m_subtitle->setVisible(unread > 0);
    m_subtitle->setText(QString::number(unread) + u" رسالة غير مقروءة"_s);
    m_markAll->setVisible(unread > 0);
    m_search->setVisible(m_searchMode);
    // The banner is hidden during a reload or a search; the mark-all button in the bar stays as
    // long as something is unread.
    m_banner->setVisible(!m_loading && unread > 0 && !m_searchMode);
    m_bannerText->setText(u"لديك "_s + QString::number(unread) + u" رسائل غير مقروءة"_s);
    if (m_loading && m_all.isEmpty()) {
        m_body->setCurrentIndex(0);
        Q_EMIT shown();
        return;
    }
    if (m_all.isEmpty()) {
        m_body->setCurrentIndex(1);
        Q_EMIT shown();
        return;
    }
    // Deleting a layout item does not delete its widget, so both are deleted. takeAt returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_noResults->setVisible(m_searchMode && m_shown.isEmpty());
    for (const SystemMessage& m : std::as_const(m_shown))
        m_list->addWidget(_buildMessageBubble(m));
    m_body->setCurrentIndex(2);
    Q_EMIT shown();
}

QWidget* SystemMessagesPage::_buildMessageBubble(const SystemMessage& message) {
    const TypeLook look = typeLook(message.type);
    auto* item = new QWidget;
    item->setObjectName(u"system_message_item"_s);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SenderMark(look.icon, look.colour, item), 0, Qt::AlignTop);

    auto* bubble = new Bubble(!message.isRead, item);
    bubble->setObjectName(u"system_message_bubble"_s);
    // The click handler outlives this call and the list element behind the reference, so it holds
    // its own copy.
    const SystemMessage copy = message;
    bubble->onClick = [this, copy] { spawn(_markAsRead(copy), u"system message read"_s); };
    auto* col = new QVBoxLayout(bubble);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    // Updates appear under a fixed name; the stored sender name is used for the other types.
    auto* sender =
        new QLabel(message.type == u"update" ? u"Halvio Official"_s : message.senderName, bubble);
    QFont bold = sender->font();
    bold.setBold(true);
    sender->setFont(bold);
    head->addWidget(sender);
    if (!message.isRead) {
        auto* dot = new QLabel(u"●"_s, bubble);
        dot->setObjectName(u"system_message_unread_dot"_s);
        tint(dot, QColor(0xE5, 0x39, 0x35));
        head->addWidget(dot);
    }
    head->addStretch(1);
    auto* when = new QLabel(formatRelativeTime(message.createdAt), bubble);
    tint(when, QColor(0x9E, 0x9E, 0x9E));
    head->addWidget(when);
    col->addLayout(head);
    if (!message.title.isEmpty()) {
        auto* t = new QLabel(message.title, bubble);
        t->setObjectName(u"system_message_title"_s);
        t->setTextFormat(Qt::PlainText);
        t->setWordWrap(true);
        QFont tf = t->font();
        tf.setBold(true);
        t->setFont(tf);
        col->addWidget(t);
    }
    auto* text = new QLabel(bubble);
    text->setObjectName(u"system_message_text"_s);
    text->setTextFormat(Qt::RichText);
    text->setText(linkified(message.content));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label does not open links itself but hands them here. Only these three schemes go to the
    // desktop; another scheme or a failed start shows the snack bar.
    connect(text, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        const QString scheme = url.scheme().toLower();
        const bool allowed = scheme == u"https" || scheme == u"http" || scheme == u"mailto";
        if (!allowed || !QDesktopServices::openUrl(url))
            showSnackBar(this, u"تعذر فتح الرابط: "_s + link);
    });
    col->addWidget(text);
    if (QWidget* media = _buildMediaPreview(message))
        col->addWidget(media);
    auto* badge = new QLabel(look.label, bubble);
    badge->setObjectName(u"system_message_type"_s);
    tint(badge, look.colour);
    col->addWidget(badge, 0, Qt::AlignLeading);
    row->addWidget(bubble, 1);
    return item;
}

// Returns null for a message without usable media, and the caller then adds nothing. Otherwise the
// slot holds a spinner while the address is still empty, then the picture, or a play button for a
// video.
QWidget* SystemMessagesPage::_buildMediaPreview(const SystemMessage& message) {
    const auto media = mediaOf(message);
    if (!media)
        return nullptr;
    QString address = media->address;
    if (media->signedNeeded) {
        const QString key = media->bucket + u'/' + media->address;
        address = m_signed.value(key);
        // Noted before the request starts, so rebuilds in the meantime do not ask again. A key
        // stays noted after its answer, and renewSignatures is what asks for it anew.
        if (!m_requested.contains(key)) {
            m_requested.insert(key);
            spawn(_signedUrl(media->bucket, media->address), u"sign media"_s);
        }
    }
    auto* slot = new QWidget;
    slot->setObjectName(u"system_message_media"_s);
    // The same height for spinner, picture and button keeps the bubbles below from moving when the
    // address arrives.
    slot->setFixedHeight(kMediaHeight);
    auto* l = new QVBoxLayout(slot);
    l->setContentsMargins(0, 0, 0, 0);
    if (address.isEmpty()) {
        l->addWidget(new LoadingSpinner(20), 0, Qt::AlignCenter);
        return slot;
    }
    slot->setProperty("mediaAddress", address);
    if (media->type == u"image") {
        auto* image = new NetworkImage(QUrl(address), slot);
        image->setFit(NetworkImage::Fit::Contain);
        l->addWidget(image);
        return slot;
    }
    auto* play = new QPushButton(slot);
    play->setObjectName(u"system_message_play"_s);
    play->setIcon(Icons::icon(u"play_circle"_s, Qt::white, 56));
    play->setIconSize(QSize(56, 56));
    play->setFlat(true);
    connect(play, &QPushButton::clicked, this, [this, address] {
        if (m_options.openVideo)
            m_options.openVideo(this, address);
        else
            ScreenOpener::showNotAvailable(this, u"مشغل الفيديو"_s);
    });
    l->addWidget(play, 0, Qt::AlignCenter);
    return slot;
}

QCoro::Task<> SystemMessagesPage::_signedUrl(QString bucket, QString path) {
    QPointer self{this};
    const auto url = co_await m_options.service->createOfficialUpdateSignedUrl(
        bucket, path, m_options.signedSeconds);
    // Without a new address nothing is stored or rebuilt, so an earlier address remains in use.
    if (!self || !url)
        co_return;
    m_signed.insert(bucket + u'/' + path, *url);
    rebuild();
}

void SystemMessagesPage::renewSignatures() {
    // Ask again for every address in use; the old ones serve until the new ones arrive.
    const QList<QString> keys(m_requested.begin(), m_requested.end());
    // The keys were copied first because the set is changed while they are walked.
    m_requested.clear();
    for (const QString& key : keys) {
        // Splits at the first slash, so the path may hold slashes but the bucket name may not:
        // "media/a/b.png" gives bucket "media" and path "a/b.png". A key with an empty bucket,
        // "/b.png", has its slash at 0 and gives the empty bucket back.
        const qsizetype slash = key.indexOf(u'/');
        m_requested.insert(key);
        spawn(_signedUrl(key.left(slash), key.mid(slash + 1)), u"renew media"_s);
    }
}

} // namespace halvio
