/*
 * Lists the posts the reader has hidden and lets each be shown again. What is on screen follows
 * from three members, the loading flag, the error and the entries, and rebuild() must run after
 * they change because it replaces the whole body with the view that fits them. The list is fetched
 * on construction and again by the refresh and retry buttons, while showing a post again just
 * removes its entry locally once the call has succeeded. Both coroutines keep a guarded pointer to
 * the page, since it can be closed while they wait.
 */
#include "app/post_actions/hidden_posts_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/post_actions/post_list_bar.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_avatar.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_lists_api.h"
#include "app/posts/post_views_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Outcome messages of the page in white text; the callers pass red for a failure and green for a
// success.
void hiddenPageSnack(QWidget* context, const QString& text, const QColor& colour) {
    SnackBarOptions options;
    options.background = colour;
    options.textColor = Qt::white;
    showSnackBar(context, text, options);
}

QLabel* hiddenPageCentredLabel(const QString& text, int size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(ThemeData::of(parent).font({qreal(size), QFont::Normal, {}}));
    ThemeData::setRole(label, ThemeData::Role::secondaryText);
    return label;
}

} // namespace

HiddenPostsPage::HiddenPostsPage(PostListsApi& lists, PostViewsApi& views, QWidget* parent)
    : QWidget(parent)
    , m_lists(&lists)
    , m_views(&views) {
    setObjectName(u"hiddenPostsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* bar = PostListBar::make(this, u"المنشورات المخفية"_s, u"hiddenPostsRefresh"_s, 12,
                                         [this] { spawn(_loadHiddenPosts(), u"hidden posts"_s); });
    column->addLayout(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    // m_body has to be in the layout before this, because rebuild() adds the new content to it.
    // _isLoading starts as true, so the first view is the skeletons.
    rebuild();
    spawn(_loadHiddenPosts(), u"hidden posts"_s);
}

// Runs in three steps: show the loading view, fetch into locals, then store the result and show
// it. The entries of an earlier load are not cleared, so a failed reload leaves them in
// _hiddenPosts, though the error view is drawn in their place.
QCoro::Task<> HiddenPostsPage::_loadHiddenPosts() {
    QPointer self{this};
    _isLoading = true;
    _error.reset();
    rebuild();
    PostListsApi* lists = m_lists;
    // The outcome is gathered in locals because the members may not be touched after the await
    // until the page is known to exist.
    QList<HiddenPostEntry> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await lists->getUserHiddenPosts();
    } catch (const std::exception& e) {
        failure = u"فشل في جلب المنشورات المخفية: "_s + ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (failure)
        _error = failure;
    else
        _hiddenPosts = loaded;
    _isLoading = false;
    rebuild();
}

// The id is taken by value so that the coroutine owns it. A reference could dangle after the first
// suspension, because a rebuild deletes the card whose button started the call.
QCoro::Task<> HiddenPostsPage::_unhidePost(QString postId) {
    QPointer self{this};
    PostViewsApi* views = m_views;
    try {
        co_await views->unhidePostPermanently(postId);
    } catch (const std::exception& e) {
        // A failure leaves the entry in the list, so the reader can try again. If the page is gone
        // there is nowhere to show the message.
        if (self)
            hiddenPageSnack(this, u"فشل في إظهار المنشور: "_s + ErrorUtils::errorText(e),
                            QColor(0xD3, 0x2F, 0x2F));
        co_return;
    }
    if (!self)
        co_return;
    // By id, not by position: another unhide may have finished meanwhile.
    _hiddenPosts.removeIf([&](const HiddenPostEntry& e) { return e.postId == postId; });
    // When the removed entry was the last one, this switches to the empty view.
    rebuild();
    hiddenPageSnack(this, u"تم إظهار المنشور مرة أخرى"_s, QColor(0x38, 0x8E, 0x3C));
}

// Picks the largest unit that fits and drops the remainder at each division. For example 5400
// seconds give 90 minutes, which is not under 60, then 90 / 60 = 1 hour.
QString HiddenPostsPage::_formatDate(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = then.secsTo(now);
    // A `then` that lies after `now`, as with clocks that disagree, gives a negative number and is
    // worded as "now" too.
    if (seconds < 10)
        return u"الآن"_s;
    if (seconds < 60)
        return u"منذ %1 ثانية"_s.arg(seconds);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return u"منذ %1 دقيقة"_s.arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return u"منذ %1 ساعة"_s.arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return u"منذ %1 يوم"_s.arg(days);
    // Days 7 to 29 become 1 to 4 weeks: 13 / 7 = 1 takes the singular wording and 14 / 7 = 2 the
    // counted one.
    if (days < 30) {
        const qint64 weeks = days / 7;
        return weeks == 1 ? u"منذ أسبوع"_s : u"منذ %1 أسابيع"_s.arg(weeks);
    }
    // A month counts as 30 days, so 59 days are still one month, 60 are two, and 364 give 12.
    if (days < 365) {
        const qint64 months = days / 30;
        return months == 1 ? u"منذ شهر"_s : u"منذ %1 أشهر"_s.arg(months);
    }
    // A year counts as 365 days: 729 days are one year and 730 are two.
    const qint64 years = days / 365;
    return years == 1 ? u"منذ سنة"_s : u"منذ %1 سنوات"_s.arg(years);
}

// Text of exactly 100 units is returned unchanged. A text of 150 units comes back as its first 100
// plus three dots, 103 in all.
QString HiddenPostsPage::shortContent(const QString& content) {
    if (content.size() <= 100)
        return content;
    return content.left(100) + u"..."_s;
}

// Tests the state in a fixed order: loading wins over an error, and an error wins over the
// entries. The object name of the new content tells which of the four views was built.
void HiddenPostsPage::rebuild() {
    // Deletion is put off because this can run from a click on a button inside the old content,
    // such as retry. Deleting at once would destroy the button while it is still emitting its
    // signal.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    if (_isLoading) {
        m_content->setObjectName(u"hiddenPostsLoading"_s);
        for (int i = 0; i < 5; ++i)
            column->addWidget(new PostSkeleton(m_content));
        column->addStretch(1);
    } else if (_error) {
        m_content->setObjectName(u"hiddenPostsError"_s);
        column->addStretch(1);
        column->addWidget(hiddenPageCentredLabel(*_error, 15, m_content));
        auto* retry = new QPushButton(u"إعادة المحاولة"_s, m_content);
        retry->setObjectName(u"hiddenPostsRetry"_s);
        connect(retry, &QPushButton::clicked, this,
                [this] { spawn(_loadHiddenPosts(), u"hidden posts"_s); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (_hiddenPosts.isEmpty()) {
        m_content->setObjectName(u"hiddenPostsEmpty"_s);
        column->addStretch(1);
        auto* icon = new QLabel(m_content);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(
            Icons::pixmap(u"visibility_off"_s, QColor(0x9E, 0x9E, 0x9E), 72, devicePixelRatioF()));
        column->addWidget(icon);
        column->addWidget(hiddenPageCentredLabel(u"لا توجد منشورات مخفية"_s, 18, m_content));
        column->addWidget(
            hiddenPageCentredLabel(u"المنشورات التي تخفيها ستظهر هنا"_s, 14, m_content));
        column->addStretch(1);
    } else {
        m_content->setObjectName(u"hiddenPostsList"_s);
        auto* scroll = new QScrollArea(m_content);
        // Lets the list take the width of the viewport, so that the word-wrapped labels in the
        // cards wrap to it.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(12, 8, 12, 12);
        rows->setSpacing(10);
        for (const HiddenPostEntry& entry : std::as_const(_hiddenPosts))
            rows->addWidget(entryCard(entry));
        // Takes up the spare height, so that a short list stays at the top with its cards at their
        // natural size.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll);
    }
    m_body->addWidget(m_content);
}

// The card is created without a parent. The caller must add it to a layout, which gives it an
// owner.
QWidget* HiddenPostsPage::entryCard(const HiddenPostEntry& entry) {
    auto* card = new QFrame;
    card->setObjectName(u"hiddenEntry_"_s + entry.postId);
    // The style sheet selects on this property, so the border goes to the card alone. A plain
    // QFrame rule would also match the labels inside, because QLabel is a QFrame.
    card->setProperty("hiddenEntry", true);
    card->setStyleSheet(
        u"QFrame[hiddenEntry=\"true\"] { border: 1px solid %1; border-radius: 12px; }"_s.arg(
            AppTheme::getBorderColor(this).name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 8);
    auto* top = new QHBoxLayout;
    // The stored name is used just when it has more than spaces and the author has an id. A name
    // of "  " gives the unknown-user wording.
    const QString name = entry.author.name.trimmed().isEmpty() || entry.author.id.isEmpty()
                             ? u"مستخدم غير معروف"_s
                             : entry.author.name;
    auto* avatar =
        new PostAvatar(entry.author.avatarUrl, QString(), 40, QColor(0x9E, 0x9E, 0x9E), card);
    avatar->setFallbackIcon(u"person"_s, Qt::white);
    top->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(name, card);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setObjectName(u"hiddenEntryName"_s);
    nameLabel->setStyleSheet(u"border: none; font-weight: bold;"_s);
    nameRow->addWidget(nameLabel);
    if (entry.author.isVerified) {
        auto* badge = new QLabel(card);
        badge->setObjectName(u"hiddenEntryVerified"_s);
        badge->setStyleSheet(u"border: none;"_s);
        badge->setPixmap(
            Icons::pixmap(u"verified"_s, QColor(0x19, 0x76, 0xD2), 16, devicePixelRatioF()));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    // A missing or unreadable time leaves the line out. secsTo compares both times in UTC, so a
    // stamp that carries an offset gives the right age in any local zone. The wording is worked
    // out when the card is built and does not advance by itself.
    const QDateTime hiddenAt = QDateTime::fromString(entry.hiddenAt, Qt::ISODateWithMs);
    if (hiddenAt.isValid()) {
        auto* when = new QLabel(
            u"تم الإخفاء: "_s + _formatDate(hiddenAt, QDateTime::currentDateTimeUtc()), card);
        when->setObjectName(u"hiddenEntryTime"_s);
        when->setFont(ThemeData::of(when).font({12, QFont::Normal, {}}));
        when->setStyleSheet(u"border: none;"_s);
        ThemeData::setRole(when, ThemeData::Role::secondaryText);
        texts->addWidget(when);
    }
    top->addLayout(texts, 1);
    column->addLayout(top);
    auto* content = new QLabel(
        entry.content.isEmpty() ? u"محتوى غير متوفر"_s : shortContent(entry.content), card);
    content->setObjectName(u"hiddenEntryContent"_s);
    content->setWordWrap(true);
    AppTheme::onThemeChange(content, [content] {
        content->setStyleSheet(
            u"border: none; background: %1; border-radius: 8px; padding: 8px;"_s.arg(
                AppTheme::css(content, u"subtleFill"_s)));
    });
    column->addWidget(content);
    auto* show = new QPushButton(u"إظهار المنشور"_s, card);
    show->setObjectName(u"hiddenEntryShow"_s);
    show->setFlat(true);
    AppTheme::onThemeChange(show, [show] {
        const QColor confirm = ThemeData::of(show).colors.extra(u"confirmAction"_s);
        show->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(AppTheme::css(confirm)));
        show->setIcon(Icons::icon(u"visibility"_s, confirm));
    });
    // `entry` refers into _hiddenPosts, which may have changed by the time of the click, so the
    // handler keeps its own copy of the id.
    const QString postId = entry.postId;
    connect(show, &QPushButton::clicked, this,
            [this, postId] { spawn(_unhidePost(postId), u"unhide post"_s); });
    column->addWidget(show, 0, Qt::AlignLeft);
    return card;
}

} // namespace halvio
