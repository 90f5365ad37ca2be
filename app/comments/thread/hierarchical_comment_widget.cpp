/*
 * Builds one comment of a thread as a widget: a card with author, text, media, voice and reaction
 * summary, a row of actions under it, and its replies as nested widgets of the same class. The
 * constructor resolves the author first, because the card reads the resolved name and avatar, then
 * builds the item and last the replies. Reaction changes come back through applyReactionState,
 * which walks down the reply widgets to the matching id and redraws only the button and summary
 * there. Whether replies are open is kept both in the widget and, when present, in the context's
 * set of ids, so a newly built widget starts as the last one was left. The card and the replies
 * chip paint into a cached pixmap and redraw it only when something in their key changes.
 */
#include "app/comments/thread/hierarchical_comment_widget.h"

#include "app/comments/comment_reactions_summary.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/comment_reaction_button.h"
#include "app/comments/controls/comment_reaction_saver.h"
#include "app/comments/thread/comment_media_block.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/comment_thread_rules.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/comments/thread/comment_voice_block.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/core/time_utils.h"
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "app/post_card/tap_area.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Shared by the glyphs, links and labels below. They are fixed colours that do not follow the
// theme; where the dark theme needs another one, the place of use picks it, as the reply button
// does.
const QColor kThreadBlue(0x1E, 0x88, 0xE5);
const QColor kThreadGrey(0x75, 0x75, 0x75);
const QColor kThreadDarkGrey(0x42, 0x42, 0x42);
const QColor kThreadLineBlue(0x90, 0xCA, 0xF9);

// The comment's card: the theme's card colour, radius 12, a soft shadow, and a long press
// anywhere on it.
class ThreadCommentCard : public QWidget {
public:
    // The body starts `raise` px below the top, so the avatar overlaps its upper edge.
    ThreadCommentCard(int raise, std::function<void()> onLongPress, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_raise(raise)
        , m_onLongPress(std::move(onLongPress)) {
        // Single shot, so one press calls the callback at most once, however long the button is
        // held.
        m_timer.setSingleShot(true);
        m_timer.setInterval(500);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_onLongPress)
                m_onLongPress();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeData& theme = ThemeData::of(this);
        const qreal dpr = devicePixelRatioF();
        // Antialiased paths cost on every frame of a scrolling list: drawn once per size and
        // theme, then copied.
        if (m_background.isNull() || m_background.size() != size() * dpr ||
            m_backgroundDpr != dpr || m_backgroundDark != theme.isDark() ||
            m_backgroundColor != theme.colors.card) {
            // The size test above and this line both use size() * dpr, so they round alike. At 101
            // px and a ratio of 1.5 both give 152; rounding one of them differently would redraw
            // the pixmap on every paint.
            m_background = QPixmap(size() * dpr);
            m_background.setDevicePixelRatio(dpr);
            m_background.fill(Qt::transparent);
            m_backgroundDpr = dpr;
            m_backgroundDark = theme.isDark();
            m_backgroundColor = theme.colors.card;
            QPainter p(&m_background);
            p.setRenderHint(QPainter::Antialiasing);
            // The margins leave just enough room for the widest shadow ring. With i = 3 it reaches
            // 3 px left and right, and 2 + 3 = 5 px below the body, which is the widget's own
            // edge; a larger ring or offset would be cut off unless these numbers grow too.
            const QRectF body = QRectF(rect()).adjusted(3, m_raise + 1, -3, -5);
            QColor shadow = theme.isDark() ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 8);
            // Three nearly transparent rings are laid over each other from the widest to the
            // narrowest. Near the body all three add up, at the outside only the first one counts,
            // which gives the soft fade.
            for (int i = 3; i >= 1; --i) {
                QPainterPath around;
                around.addRoundedRect(body.translated(0, 2).adjusted(-i, -i + 1, i, i), 12 + i,
                                      12 + i);
                p.fillPath(around, shadow);
            }
            QPainterPath path;
            path.addRoundedRect(body, 12, 12);
            p.fillPath(path, theme.colors.card);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_background);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only the left button starts the wait. A right click reaches the same options through the
        // comment's contextMenuEvent, so starting the timer for it could open them twice.
        if (event->button() == Qt::LeftButton)
            m_timer.start();
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release within the 500 ms cancels the long press, so a short tap on the card does
        // nothing. After the timeout the timer has already stopped and this has no effect.
        m_timer.stop();
        QWidget::mouseReleaseEvent(event);
    }

private:
    int m_raise;
    std::function<void()> m_onLongPress;
    QTimer m_timer;
    QPixmap m_background;
    qreal m_backgroundDpr = 0;
    bool m_backgroundDark = false;
    QColor m_backgroundColor;
};

// The grey circle with a person glyph that stands in for a missing avatar; painted, since a
// style sheet per row costs a style of its own in a scrolling list.
class ThreadPersonGlyph : public QWidget {
public:
    ThreadPersonGlyph(QPixmap glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(std::move(glyph)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawEllipse(QRectF(rect()));
        // Centring needs the size in logical pixels, as width() is. A glyph of 40 device pixels at
        // ratio 2 is 20 logical ones and sits 8 px in from the edge of a 36 px circle; its raw
        // pixel size would push it off centre.
        const QSizeF logical = m_glyph.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2),
                     m_glyph);
    }

private:
    QPixmap m_glyph;
};

// The chip that opens and closes the replies: a rounded band with an icon and its label, drawn
// by hand for the same reason.
class ThreadRepliesChip : public QToolButton {
public:
    explicit ThreadRepliesChip(QWidget* parent)
        : QToolButton(parent) {
        // The font is set on the button itself because sizeHint and drawChip both read font();
        // measuring and drawing with different fonts would cut the label or leave a gap.
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }
    void setColours(const QColor& background, const QColor& border, const QColor& ink) {
        m_background = background;
        m_border = border;
        m_ink = ink;
        update();
    }
    // Mirrors the layout in drawChip: a label 56 px wide gives 12 + 16 + 4 + 56 + 12 = 100. Change
    // the paddings in both places together.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return QSize(kPad + kIcon + kGap + fm.horizontalAdvance(text()) + kPad,
                     qMax(kIcon, fm.height()) + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Shaping the label and stroking the band cost on every frame of a scrolling list:
        // drawn once per look, then copied.
        const qreal dpr = devicePixelRatioF();
        // Holds what drawChip depends on and can change while the chip lives. Anything new that
        // drawChip reads, such as a hover state, has to be added to Look as well, or the old
        // pixmap stays on screen. The icon is compared by its cache key, since QIcon has no
        // equality test.
        const Look look{size(), dpr,    m_background,      m_border,
                        m_ink,  text(), icon().cacheKey(), layoutDirection()};
        if (m_drawn.isNull() || !(look == m_look)) {
            m_look = look;
            m_drawn = QPixmap(size() * dpr);
            m_drawn.setDevicePixelRatio(dpr);
            m_drawn.fill(Qt::transparent);
            QPainter p(&m_drawn);
            drawChip(p);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_drawn);
    }

private:
    struct Look {
        QSize size;
        qreal dpr = 0;
        QColor background;
        QColor border;
        QColor ink;
        QString text;
        qint64 icon = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        // The defaulted comparison covers each field, so a field added to Look joins the test
        // without further work.
        bool operator==(const Look&) const = default;
    };

    void drawChip(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border, 1));
        p.setBrush(m_background);
        // A 1 px pen is centred on its path, so moving the path in by half a pixel keeps the whole
        // border inside the widget and on full pixels.
        const QRectF band = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The radius stops at half the band's height, so a low chip gets fully round ends: a 28 px
        // chip has a 27 px band and a radius of 13.5.
        const qreal radius = qMin<qreal>(16, band.height() / 2);
        p.drawRoundedRect(band, radius, radius);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Mirrored by hand, since this is not a layout. In a 100 px chip the icon is at 12 and the
        // text at 32 to 88 from left to right; from right to left the text takes 12 to 68 and the
        // icon starts at 72.
        const int iconX = rtl ? width() - kPad - kIcon : kPad;
        icon().paint(&p, QRect(iconX, (height() - kIcon) / 2, kIcon, kIcon));
        const int textWidth = width() - 2 * kPad - kIcon - kGap;
        const QRect textBox(rtl ? kPad : kPad + kIcon + kGap, 0, textWidth, height());
        p.setPen(m_ink);
        p.setFont(font());
        // AlignAbsolute keeps left and right as written. Without it Qt may swap them for
        // right-to-left text, and the mirroring already done above would be undone.
        p.drawText(textBox,
                   Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   text());
    }

    static constexpr int kPad = 12;
    static constexpr int kIcon = 16;
    static constexpr int kGap = 4;
    QColor m_background;
    QColor m_border;
    QColor m_ink;
    Look m_look;
    QPixmap m_drawn;
};

// The label comes back without a parent. The caller must add it to a layout, which gives it one;
// until then nothing owns it.
QLabel* threadGlyph(const QString& name, const QColor& color, int size, qreal dpr) {
    auto* glyph = new QLabel;
    glyph->setPixmap(Icons::pixmap(name, color, size, dpr));
    glyph->setFixedSize(size, size);
    return glyph;
}

} // namespace

HierarchicalCommentWidget::HierarchicalCommentWidget(Comment comment,
                                                     CommentThreadCallbacks callbacks,
                                                     bool showReplyIndicator,
                                                     CommentThreadContext* context, QWidget* parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_callbacks(std::move(callbacks))
    , m_showReplyIndicator(showReplyIndicator)
    , m_context(context) {
    // The context is not owned here and is used without a null test from here on, also by the
    // nested replies, so it must outlive the widget.
    Q_ASSERT(m_context);
    setObjectName(u"hierarchicalComment"_s);
    setAccessibleName(u"comment_"_s + m_comment.id);
    // A cached profile is looked up only when there is a user id and the context offers a lookup.
    // Otherwise the author is resolved from the comment alone.
    std::optional<QJsonObject> cached;
    if (m_context->cachedProfile && !m_comment.userId.isEmpty())
        cached = m_context->cachedProfile(m_comment.userId);
    const CommentThreadRules::Author author = CommentThreadRules::resolveAuthor(m_comment, cached);
    m_resolvedName = TextEncodingUtils::fixUtf8Mojibake(author.name);
    m_resolvedAvatar = author.avatar;

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    _buildCommentItem(m_root);
    // Read before the replies section is built, because rebuildReplies decides from it how many
    // replies to create. Below two replies there is no toggle, so an id left in the set must not
    // count as open.
    m_expanded = m_context->expandedReplies && m_comment.replies.size() >= 2 &&
                 m_context->expandedReplies->contains(m_comment.id);
    if (!m_comment.replies.isEmpty())
        _buildRepliesSection();
}

HierarchicalCommentWidget::~HierarchicalCommentWidget() = default;

void HierarchicalCommentWidget::_buildCommentItem(QVBoxLayout* column) {
    const bool reply = m_comment.depth > 0;
    auto* item = new QWidget(this);
    item->setObjectName(u"commentItem"_s);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 4, 0, 8);
    row->setSpacing(0);
    // The first item of a right-to-left row sits at the start (right) side.
    if (reply)
        row->addSpacing(50);
    // The arrow appears only for a reply that was handed to this widget with the indicator on. The
    // nested views made in rebuildReplies pass false and get a marker line above them instead.
    if (reply && m_showReplyIndicator) {
        auto* arrow = threadGlyph(u"reply"_s, kThreadBlue, 16, devicePixelRatioF());
        arrow->setObjectName(u"commentReplyArrow"_s);
        row->addWidget(arrow, 0, Qt::AlignTop);
        row->addSpacing(8);
    }
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    inner->addWidget(_buildCard());
    inner->addWidget(_buildActionButtons());
    row->addLayout(inner, 1);
    column->addWidget(item);
}

QWidget* HierarchicalCommentWidget::_buildCard() {
    const bool reply = m_comment.depth > 0;
    const ThemeData& theme = ThemeData::of(this);
    const qreal dpr = devicePixelRatioF();
    QPointer<HierarchicalCommentWidget> self(this);
    const int radius = reply ? 14 : 18;
    // Moves the card's body down by 0.85 of the avatar's radius: 18 gives 15 px, 14 gives 12 px.
    // The header has no top margin, so about that much of the avatar stands above the body.
    auto* card = new ThreadCommentCard(qRound(0.85 * radius), [self] {
        if (self)
            self->_showCommentOptions();
    });
    card->setObjectName(u"commentCard"_s);
    auto* col = new QVBoxLayout(card);
    // The header sits at the very top: raised over the card's upper edge.
    col->setContentsMargins(15, 0, 15, 15);
    col->setSpacing(0);

    // Header: avatar, name line, badges button.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* avatarTap = new TapArea(card);
    avatarTap->setObjectName(u"commentAvatar"_s);
    avatarTap->setFixedSize(radius * 2, radius * 2);
    avatarTap->setCursor(Qt::PointingHandCursor);
    auto* avatarBox = new QVBoxLayout(avatarTap);
    avatarBox->setContentsMargins(0, 0, 0, 0);
    if (m_resolvedAvatar.isEmpty()) {
        auto* person = new ThreadPersonGlyph(
            Icons::pixmap(u"person"_s, kThreadGrey, reply ? 16 : 20, dpr), avatarTap);
        person->setObjectName(u"commentPersonGlyph"_s);
        avatarBox->addWidget(person);
    } else {
        auto* image = new NetworkImage(QUrl(m_resolvedAvatar), avatarTap);
        image->setCircle(true);
        avatarBox->addWidget(image);
    }
    connect(avatarTap, &TapArea::tapped, this, [this] { _viewUserProfile(m_comment.userId); });
    header->addWidget(avatarTap, 0, Qt::AlignTop);

    auto* nameTap = new TapArea(card);
    nameTap->setObjectName(u"commentNameLine"_s);
    nameTap->setCursor(Qt::PointingHandCursor);
    auto* nameLine = new QHBoxLayout(nameTap);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(4);
    const QColor nameColor = theme.text.bodyLarge.color.isValid() ? theme.text.bodyLarge.color
                                                                  : QColor(0x21, 0x21, 0x21);
    auto* name = commentThreadLabel(m_resolvedName, 14, QFont::Bold, nameColor);
    name->setObjectName(u"commentAuthorName"_s);
    name->setMinimumWidth(0);
    // With an ignored width hint and a stretch of 1 the name takes the space that is left and
    // gives way when there is little, so a long name cannot widen the card or push the badges out.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLine->addWidget(name, 1);
    const int badge = reply ? 12 : 14;
    if (m_comment.isVerified) {
        auto* mark = threadGlyph(u"verified"_s, QColor(0x21, 0x96, 0xF3), badge, dpr);
        mark->setObjectName(u"commentVerifiedBadge"_s);
        nameLine->addWidget(mark);
    }
    if (m_comment.isGoldVerified) {
        auto* mark = threadGlyph(u"verified"_s, QColor(0xFF, 0xC1, 0x07), badge, dpr);
        mark->setObjectName(u"commentGoldBadge"_s);
        nameLine->addWidget(mark);
    }
    connect(nameTap, &TapArea::tapped, this, [this] { _viewUserProfile(m_comment.userId); });
    header->addWidget(nameTap, 1, Qt::AlignVCenter);

    auto* badges = new QToolButton(card);
    badges->setObjectName(u"commentBadgesButton"_s);
    badges->setToolTip(u"الشارات"_s);
    badges->setAutoRaise(true);
    badges->setMinimumSize(28, 28);
    badges->setIcon(Icons::icon(u"more_vert"_s, kThreadGrey, reply ? 18 : 20));
    connect(badges, &QToolButton::clicked, this, [this] {
        ScreenOpener::of(this).showUserBadges(this, m_comment.userId, m_resolvedName);
    });
    header->addWidget(badges, 0, Qt::AlignTop);
    col->addLayout(header);

    if (m_comment.replyToUserName && !m_comment.replyToUserName->isEmpty()) {
        col->addSpacing(6);
        auto* replyTo = commentThreadLabel(
            u"رداً على "_s + TextEncodingUtils::fixUtf8Mojibake(*m_comment.replyToUserName), 12,
            QFont::Normal, kThreadGrey, true);
        replyTo->setObjectName(u"commentReplyTo"_s);
        col->addWidget(replyTo);
    }

    m_textSlot = new QVBoxLayout;
    m_textSlot->setContentsMargins(0, 6, 0, 6);
    // The slot must be in the card's layout before setShownText runs, because that method asks the
    // slot for its parent widget and makes the label inside it.
    col->addLayout(m_textSlot);
    setShownText(TextEncodingUtils::fixUtf8Mojibake(m_comment.content));

    if (m_comment.mediaUrl && !m_comment.mediaUrl->isEmpty()) {
        col->addSpacing(8);
        m_media = new CommentMediaBlock(m_comment, *m_context, card);
        col->addWidget(m_media);
    }
    if (m_comment.voiceUrl && !m_comment.voiceUrl->isEmpty()) {
        col->addSpacing(8);
        // The voice block keeps a reference to the context and its own copy of the comment. Later
        // changes to m_comment, such as new reaction counts, do not reach it.
        m_voice = new CommentVoiceBlock(m_comment, *m_context, card);
        col->addWidget(m_voice);
    }
    // The slot stays for the card's whole life and only its content is replaced, so a refreshed
    // summary keeps its place at the bottom. It has to exist, with its layout, before showSummary
    // is called.
    m_summarySlot = new QWidget(card);
    m_summarySlot->setObjectName(u"commentSummarySlot"_s);
    auto* summaryBox = new QVBoxLayout(m_summarySlot);
    summaryBox->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_summarySlot);
    showSummary();
    return card;
}

// Replaces the summary instead of updating it, so it can be called at any time once the card is
// built. The gap above it is 8 px with reactions and 0 without, so a comment nobody reacted to
// gets no empty strip.
void HierarchicalCommentWidget::showSummary() {
    QLayout* box = m_summarySlot->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        // Deleting the layout item does not delete its widget, so both are dealt with. The widget
        // goes later, which keeps it valid if this call began in one of its own handlers.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    box->setContentsMargins(0, m_comment.totalReactions() > 0 ? 8 : 0, 0, 0);
    QPointer<HierarchicalCommentWidget> self(this);
    const QString id = m_comment.id;
    auto* summary = new CommentReactionsSummary(
        m_comment,
        [self, id] {
            if (self)
                self->_showCommentReactionsSheet(id);
        },
        m_summarySlot);
    summary->setObjectName(u"commentReactionsSummary"_s);
    box->addWidget(summary);
    box->setAlignment(summary, Qt::AlignLeading);
}

// Returns true once the comment with this id was found, here or in a nested reply. Only reply
// views that exist now are searched, so a reply hidden by a closed list gives false.
bool HierarchicalCommentWidget::applyReactionState(const Comment& comment) {
    if (comment.id != m_comment.id) {
        for (HierarchicalCommentWidget* reply : std::as_const(m_replyViews)) {
            if (reply->applyReactionState(comment))
                return true;
        }
        return false;
    }
    // Just the two reaction fields are taken over. Copying the whole comment would also replace
    // the replies and the depth, which rebuildReplies sets to 1 for nested views.
    m_comment.currentUserReaction = comment.currentUserReaction;
    m_comment.reactionCounts = comment.reactionCounts;
    if (m_reaction)
        m_reaction->setComment(m_comment);
    showSummary();
    return true;
}

// The comment is taken by value because the coroutine outlives the caller's arguments. The widget
// may be gone when the save ends, so after the co_await nothing of it is touched before `self` is
// tested; a save without failure shows no message.
QCoro::Task<> HierarchicalCommentWidget::saveReaction(Comment comment, ReactionType kind) {
    QPointer self{this};
    if (!m_context->comments)
        co_return;
    CommentReactionSaver saver(*m_context->comments);
    // Handed to the saver so that it can show a reaction state while the save is under way. It
    // goes through `self`, since the saver may call it after the widget has been destroyed.
    const std::function<void(const Comment&)> show = [self](const Comment& state) {
        if (self)
            self->applyReactionState(state);
    };
    const std::optional<QString> failure = co_await saver.react(comment, kind, this, show);
    if (!self || !failure)
        co_return;
    SnackBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    options.textColor = Qt::white;
    showSnackBar(this, *failure, options);
}

// Gives the full text even when the label shows only an excerpt, because it reads the property set
// in setShownText and not the label's own content. Without a label it is empty.
QString HierarchicalCommentWidget::shownText() const {
    return m_text ? m_text->property("commentText").toString() : QString();
}

void HierarchicalCommentWidget::setShownText(const QString& text) {
    if (m_text) {
        // deleteLater is needed here: the «عرض المزيد» link calls this method from a signal of
        // this very label, and an immediate delete would destroy the sender while it is still
        // emitting.
        m_text->deleteLater();
        m_text = nullptr;
    }
    const ThemeData& theme = ThemeData::of(this);
    BodyTextStyle style;
    style.size = m_comment.depth > 0 ? 13 : 14;
    style.color = theme.text.bodyMedium.color.isValid() ? theme.text.bodyMedium.color
                                                        : theme.colors.textPrimary;
    const QColor mention(0x43, 0xA0, 0x47);
    // Made inside the card: a label without a parent would be shown as a window of its own
    // (measured and made on screen) before the slot takes it.
    QWidget* host = m_textSlot->parentWidget();
    // The length counts UTF-16 units, and a text of exactly kTextCollapseLength is still shown
    // whole. Once m_textExpanded is set it stays set, so a text put in later also opens in full.
    const bool collapsed = !m_textExpanded && text.size() > kTextCollapseLength;
    if (collapsed) {
        // A very long comment shows its start; the rest comes with «عرض المزيد», as a post's.
        const QString excerpt = text.left(kTextCollapseLength).trimmed();
        const QList<TextSpan> spans = RichTextWithHashtagsMentions::buildSpansFor(excerpt);
        const QString more = u"... <a href=\"more\" style=\"color:%1; font-weight:500; "
                             u"text-decoration:none;\">عرض المزيد</a>"_s.arg(kThreadBlue.name());
        // Starts empty and gets its HTML in the next step, because the link has to be appended
        // after the excerpt's spans. The other branch lets the constructor format the whole text.
        m_text = new RichTextWithHashtagsMentions(QString(), style, kThreadBlue, mention, {}, host);
        m_text->setText(
            RichTextWithHashtagsMentions::toHtml(spans, style, kThreadBlue, mention, more));
        connect(m_text, &QLabel::linkActivated, this, [this](const QString& href) {
            if (href != u"more"_s)
                return;
            m_textExpanded = true;
            // shownText returns its own copy of the full text, so it stays valid while
            // setShownText drops the label it was read from.
            setShownText(shownText());
        });
    } else {
        m_text = new RichTextWithHashtagsMentions(text, style, kThreadBlue, mention, {}, host);
    }
    m_text->setObjectName(u"commentText"_s);
    // The text wraps to the card's width and never widens the card past its row.
    QSizePolicy textPolicy = m_text->sizePolicy();
    textPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_text->setSizePolicy(textPolicy);
    connect(m_text, &RichTextWithHashtagsMentions::mentionTapped, this, [this](const QString& m) {
        const QString handle = CommentThreadRules::withoutMark(m, u'@');
        if (!handle.isEmpty())
            pushRoute(this, Route::Username, {{u"username"_s, handle}});
    });
    connect(m_text, &RichTextWithHashtagsMentions::hashtagTapped, this, [this](const QString& t) {
        const QString tag = CommentThreadRules::withoutMark(t, u'#');
        if (!tag.isEmpty())
            pushRoute(this, Route::Hashtag, {{u"tag"_s, tag}});
    });
    // Stores the uncut text, which expanding and shownText rely on; an excerpt stored here would
    // lose the rest of the comment.
    m_text->setProperty("commentText", text);
    m_text->setVisible(!text.isEmpty());
    m_textSlot->addWidget(m_text);
}

QWidget* HierarchicalCommentWidget::_buildActionButtons() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"commentActionRow"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(16);
    // A copy shown before the backend has it (its id is the lists' "temp_" one) is not posted
    // yet, and says so.
    const bool sending = m_comment.id.startsWith(u"temp_"_s);
    auto* time =
        commentThreadLabel(sending ? u"جاري الإرسال..."_s : formatRelativeTime(m_comment.createdAt),
                           12, QFont::Normal, kThreadGrey);
    time->setObjectName(u"commentTime"_s);
    row->addWidget(time);

    // The owner's callback wins when there is one, and this widget then saves nothing itself.
    // Without one the change goes to saveReaction. Nested replies get the same callbacks and so
    // make the same choice.
    CommentReactionButton::ReactionChanged onReaction = m_callbacks.onReactionChanged;
    if (!onReaction) {
        QPointer<HierarchicalCommentWidget> self(this);
        onReaction = [self](const Comment& comment, ReactionType kind) {
            if (self)
                spawn(self->saveReaction(comment, kind), u"comment reaction"_s);
        };
    }
    // Replies show the reaction's label beside its icon.
    m_reaction = new CommentReactionButton(m_comment, onReaction, m_comment.depth > 0, bar);
    m_reaction->setObjectName(u"commentReactionButton"_s);
    row->addWidget(m_reaction);

    auto* replyButton = new QToolButton(bar);
    replyButton->setObjectName(u"commentReplyButton"_s);
    replyButton->setText(u"رد"_s);
    replyButton->setAutoRaise(true);
    QFont replyFont = replyButton->font();
    replyFont.setPixelSize(12);
    replyFont.setWeight(QFont::Medium);
    replyButton->setFont(replyFont);
    setCommentTextColour(replyButton,
                         ThemeData::of(this).isDark() ? QColor(0xBD, 0xBD, 0xBD) : kThreadDarkGrey);
    connect(replyButton, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onReply)
            m_callbacks.onReply(m_comment);
    });
    row->addWidget(replyButton);

    auto* more = new QToolButton(bar);
    more->setObjectName(u"commentMoreButton"_s);
    more->setToolTip(u"المزيد"_s);
    more->setAutoRaise(true);
    more->setIcon(Icons::icon(u"more_horiz"_s, kThreadDarkGrey, 16));
    connect(more, &QToolButton::clicked, this, &HierarchicalCommentWidget::_showCommentMenu);
    row->addWidget(more);
    row->addStretch(1);
    return bar;
}

// Called only when there is at least one reply. The chip is made before rebuildReplies runs, since
// that method also gives it its colours, label and size; a single reply gets no chip.
void HierarchicalCommentWidget::_buildRepliesSection() {
    m_repliesSection = new QWidget(this);
    m_repliesSection->setObjectName(u"commentReplies"_s);
    m_repliesColumn = new QVBoxLayout(m_repliesSection);
    m_repliesColumn->setContentsMargins(0, 0, 0, 0);
    m_repliesColumn->setSpacing(0);
    if (m_comment.replies.size() >= 2) {
        auto* chipRow = new QHBoxLayout;
        chipRow->setContentsMargins(0, 8, 0, 4);
        chipRow->addSpacing(46);
        m_toggle = new ThreadRepliesChip(m_repliesSection);
        m_toggle->setObjectName(u"commentRepliesToggle"_s);
        m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(m_toggle, &QToolButton::clicked, this, &HierarchicalCommentWidget::toggleReplies);
        chipRow->addWidget(m_toggle);
        chipRow->addStretch(1);
        m_repliesColumn->addLayout(chipRow);
    }
    m_root->addWidget(m_repliesSection);
    rebuildReplies();
}

void HierarchicalCommentWidget::toggleReplies() {
    if (m_comment.replies.size() < 2)
        return;
    m_expanded = !m_expanded;
    // The set is shared through the context, so the choice outlives this widget. Without a set it
    // lasts only as long as the widget does.
    if (m_context->expandedReplies) {
        if (m_expanded)
            m_context->expandedReplies->insert(m_comment.id);
        else
            m_context->expandedReplies->remove(m_comment.id);
    }
    rebuildReplies();
}

// Brings the chip and the reply views in line with m_expanded; used for the first build and for
// each toggle. Views are matched to replies by position and not by id, so the shorter list must be
// the start of the longer one.
void HierarchicalCommentWidget::rebuildReplies() {
    if (m_toggle) {
        const QColor ink = m_expanded ? QColor(0x19, 0x76, 0xD2) : kThreadBlue;
        m_toggle->setIcon(Icons::icon(m_expanded ? u"expand_less"_s : u"expand_more"_s, ink, 16));
        // The cast holds because _buildRepliesSection makes m_toggle as a ThreadRepliesChip. If
        // another button class is used there, this has to change too.
        static_cast<ThreadRepliesChip*>(m_toggle)->setColours(
            m_expanded ? QColor(0xE3, 0xF2, 0xFD) : QColor(0xF5, 0xF5, 0xF5),
            m_expanded ? QColor(0x64, 0xB5, 0xF6) : QColor(0xE0, 0xE0, 0xE0), ink);
        m_toggle->setText(
            CommentThreadRules::toggleLabel(int(m_comment.replies.size()), m_expanded));
        // Comes after setText, because sizeHint measures the current label; the open and closed
        // labels can differ in width.
        m_toggle->setFixedSize(m_toggle->sizeHint());
    }
    const QList<Comment> shown = CommentThreadRules::repliesToShow(m_comment, m_expanded);
    // The first reply stays where it is; the others come and go below it.
    while (m_replyViews.size() > shown.size()) {
        HierarchicalCommentWidget* view = m_replyViews.takeLast();
        // Each view's parent is the block that also holds its line and marker, so deleting the
        // block removes all of them. It is hidden first, as a hidden widget takes no space in the
        // layout while the delayed delete is pending.
        QWidget* block = view->parentWidget();
        block->hide();
        block->deleteLater();
    }
    // Starts after the views that are already there. With one view and three replies to show, i
    // takes 1 and 2, and the first view keeps its state, such as an expanded text.
    for (qsizetype i = m_replyViews.size(); i < shown.size(); ++i) {
        auto* block = new QWidget(m_repliesSection);
        block->setObjectName(u"commentReplyBlock"_s);
        auto* line = new QHBoxLayout(block);
        line->setContentsMargins(0, 8, 0, 0);
        line->setSpacing(8);
        auto* edge = new QWidget(block);
        edge->setObjectName(u"commentReplyLine"_s);
        edge->setFixedWidth(2);
        // A plain QWidget does not paint its palette's Window colour by itself when it is a child;
        // without this flag the line would be invisible.
        edge->setAutoFillBackground(true);
        QPalette edgePalette = edge->palette();
        edgePalette.setColor(QPalette::Window, kThreadLineBlue);
        edge->setPalette(edgePalette);
        line->addWidget(edge);
        auto* content = new QVBoxLayout;
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(0);
        if (m_showReplyIndicator) {
            auto* marker = new QHBoxLayout;
            marker->setContentsMargins(0, 0, 0, 4);
            marker->setSpacing(4);
            marker->addWidget(threadGlyph(u"reply"_s, kThreadBlue, 12, devicePixelRatioF()));
            auto* to = commentThreadLabel(
                u"رد على "_s + TextEncodingUtils::fixUtf8Mojibake(m_comment.userName), 10,
                QFont::Normal, kThreadGrey, true);
            to->setObjectName(u"commentReplyMarker"_s);
            marker->addWidget(to);
            marker->addStretch(1);
            content->addLayout(marker);
        }
        Comment::Changes changes;
        // Nested views always get depth 1, whatever the reply carried, so they take the smaller
        // avatar and the indent of a reply. Their own replies are built the same way inside them.
        changes.depth = 1;
        auto* view = new HierarchicalCommentWidget(shown.at(i).copyWith(changes), m_callbacks,
                                                   false, m_context, block);
        content->addWidget(view);
        line->addLayout(content, 1);
        m_repliesColumn->addWidget(block);
        m_replyViews.append(view);
    }
}

void HierarchicalCommentWidget::contextMenuEvent(QContextMenuEvent* event) {
    _showCommentOptions();
    // Reply widgets lie inside their parent comment's widget. An ignored event would travel up and
    // open the options of the outer comment as well.
    event->accept();
}

// The context's own currentUserId function takes precedence when it is set, even if it returns no
// user; the comments API is asked only when that function is missing. With neither, the rule gets
// an empty id.
bool HierarchicalCommentWidget::isOwn() const {
    std::optional<QString> me;
    if (m_context->currentUserId)
        me = m_context->currentUserId();
    else if (m_context->comments)
        me = m_context->comments->currentUserId();
    return CommentThreadRules::isOwn(m_comment, me);
}

// Uses the name stored in the comment, not m_resolvedName, so it can differ from the name on the
// card when the author was resolved from a cached profile.
QString HierarchicalCommentWidget::displayName() const {
    return TextEncodingUtils::fixUtf8Mojibake(m_comment.userName);
}

} // namespace halvio
