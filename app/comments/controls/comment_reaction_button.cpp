/*
 * Shows a comment's reaction as an icon, a count and an optional label, and turns taps and long
 * presses into calls of the callback given at construction. Such a call carries the stored comment
 * and the wanted kind; nothing here edits the comment, so the picture changes when setComment
 * brings a new one and refresh rebuilds the row. A tap chooses between like and removal by itself,
 * while a long press waits in a coroutine for the strip's answer. A new choice is reported first
 * and then marked by a pulse, whose effect exists just while it plays.
 */
#include "app/comments/controls/comment_reaction_button.h"

#include "app/comments/controls/comment_reaction_strip.h"
#include "app/comments/controls/elastic_easing.h"
#include "app/core/number_format_util.h"
#include "app/post_card/tap_area.h"
#include "app/reactions/reaction_visuals.h"
#include "app/social_graph/sound_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/scale_effect.h"
#include "platform/ui/spawn.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Without a reaction the glyph and the count take this grey and the label the darker one below.
const QColor kButtonGrey(0xFF757575);
const QColor kButtonLabelGrey(0xFF616161);

// A palette and a font, not a style sheet: every row of a scrolling list builds two of these,
// and a style sheet costs a style of its own per label.
void styleReactionButtonLabel(QLabel* label, const QColor& color, int weight) {
    // Starts from the label's present font and palette, so only the size, weight and text colour
    // change.
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A 16-px glyph in grey: the neutral thumbs-up, or the placeholder of a missing still.
QLabel* reactionButtonGlyph(const QString& name, int size, QWidget* parent) {
    // The box stays 16 × 16 whatever the glyph's size, so the 12-px placeholder takes as much room
    // in the row as the 16-px thumbs-up.
    auto* glyph = new QLabel(parent);
    glyph->setFixedSize(16, 16);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setPixmap(Icons::pixmap(name, kButtonGrey, size, parent->devicePixelRatioF()));
    return glyph;
}

} // namespace

CommentReactionButton::CommentReactionButton(Comment comment, ReactionChanged onReactionChanged,
                                             bool showLabel, QWidget* parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_onReactionChanged(std::move(onReactionChanged))
    , m_showLabel(showLabel) {
    setObjectName(u"commentReactionButton"_s);
    // As wide as its content: the action row places it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_tap = new TapArea(this);
    m_tap->setObjectName(u"commentReactionTap"_s);
    m_tap->setLongPressMs(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    outer->addWidget(m_tap);
    auto* tapLayout = new QHBoxLayout(m_tap);
    tapLayout->setContentsMargins(8, 4, 8, 4);
    // A widget of its own, so that the pulse scales the icon and texts but neither the tap area
    // nor the tint, which the button paints itself.
    m_content = new QWidget(m_tap);
    m_content->setObjectName(u"commentReactionContent"_s);
    tapLayout->addWidget(m_content);
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // Neither label enters the layout here: refresh puts both into the row, behind the icon.
    m_count = new QLabel(m_content);
    m_count->setObjectName(u"commentReactionCount"_s);
    m_label = new QLabel(m_content);
    m_label->setObjectName(u"commentReactionLabel"_s);

    m_animation.setDuration(200);
    m_animation.setStartValue(1.0);
    m_animation.setEndValue(1.2);
    m_animation.setEasingCurve(ElasticEasing::outCurve());
    // m_scale clears itself when the effect is deleted, so a value that comes without an effect is
    // dropped.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (m_scale)
            m_scale->setScale(v.toReal());
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Forward to 1.2, then back to rest.
        if (m_animation.direction() == QAbstractAnimation::Forward) {
            // One animation serves both halves: 1.0 to 1.2 in 200 ms, then the same curve in
            // reverse, 400 ms for the whole pulse.
            m_animation.setDirection(QAbstractAnimation::Backward);
            m_animation.start();
        } else {
            // This clears m_scale as well, so pulseScale gives 1.0 again and the next pulse makes
            // a new effect.
            m_content->setGraphicsEffect(nullptr); // deletes it
        }
    });

    connect(m_tap, &TapArea::tapped, this, &CommentReactionButton::onTap);
    connect(m_tap, &TapArea::longPressed, this,
            [this](QPoint at) { spawn(onLongPress(at), u"comment reaction strip"_s); });
    // Must come last: it writes to the row, count and label created above, and makes the first
    // icon.
    refresh();
}

CommentReactionButton::~CommentReactionButton() = default;

// Calls no callback, so an owner may use it from inside its own reaction handler without starting
// a loop.
void CommentReactionButton::setComment(const Comment& comment) {
    m_comment = comment;
    refresh();
}

int CommentReactionButton::total() const {
    return m_comment.totalReactions();
}

qreal CommentReactionButton::pulseScale() const {
    return m_scale ? m_scale->scale() : 1.0;
}

// Kinds not listed, None among them, get the neutral grey. The callers in this class use the
// result just when there is a reaction.
QColor CommentReactionButton::reactionColor(ReactionType kind) {
    switch (kind) {
    case ReactionType::Like:
        return QColor(0xFF2196F3);
    case ReactionType::Celebrate:
        return QColor(0xFF9C27B0);
    case ReactionType::Support:
        return QColor(0xFF4CAF50);
    case ReactionType::Love:
        return QColor(0xFFF44336);
    case ReactionType::Funny:
        return QColor(0xFFFF9800);
    case ReactionType::Angry:
        return QColor(0xFFC62828);
    case ReactionType::Sad:
        return QColor(0xFF1565C0);
    case ReactionType::Insightful:
        return QColor(0xFFFFA000);
    default:
        return QColor(0xFF9E9E9E);
    }
}

const QList<ReactionType>& CommentReactionButton::pickerReactions() {
    using R = ReactionType;
    // Celebrate and Insightful have a colour above but no place in this list, so the strip does
    // not offer them.
    static const QList<ReactionType> kinds{
        R::Like,          R::Dislike,    R::Support,   R::Love,       R::Funny,    R::Amazing,
        R::Wow,           R::Impossible, R::Idisagree, R::Itshot,     R::Itscold,  R::Imsick,
        R::Boring,        R::Congrat,    R::Disgust,   R::Done,       R::Goodluck, R::Crying,
        R::Angry,         R::Sad,        R::Godbless,  R::Eidmubarak, R::Godgrant, R::Ramadankareem,
        R::Blessedfriday, R::Godhave};
    return kinds;
}

QRect CommentReactionButton::pickerPlacement(QPoint press, int screenWidth) {
    // Below 136 px W − 16 falls under the minimum; the minimum wins.
    const int width = std::max(120, std::min(196, screenWidth - 16));
    // Centred on the press and 10 px above it, then moved in from the sides. A press at x = 300 on
    // a 360-px screen gives width 196 and left 202; the right edge, 398, is past 350, so left
    // becomes 154.
    int left = press.x() - width / 2;
    int top = press.y() - CommentReactionStrip::kHeight - 10;
    if (left < 10)
        left = 10;
    // Checked after the left side, so the right margin wins where both do not fit: at 130 px the
    // strip is 120 wide and left goes from 10 to 0.
    if (left + width > screenWidth - 10)
        left = screenWidth - width - 10;
    // Too close to the top for the strip to stand above the press, so it opens 10 px below it.
    if (top < 50)
        top = press.y() + 10;
    return QRect(left, top, width, CommentReactionStrip::kHeight);
}

QCoro::Task<std::optional<ReactionType>>
CommentReactionButton::openReactionPickerAt(QPoint globalPosition) {
    // The placement is in window coordinates, so the press is mapped first and the window's width
    // is passed as the screen's.
    QWidget* window = this->window();
    const QPoint local = window->mapFromGlobal(globalPosition);
    const QRect place = pickerPlacement(local, window->width());
    const QList<ReactionType> kinds = pickerReactions();
    const auto chosen = co_await CommentReactionStrip::openAt(this, place, kinds);
    co_return chosen;
}

void CommentReactionButton::onTap() {
    // A tap removes whatever reaction is there, a love as much as a like, with neither sound nor
    // pulse.
    if (m_comment.currentUserReaction != ReactionType::None) {
        report(ReactionType::None);
        return;
    }
    SoundService::instance().playLikeSound();
    report(ReactionType::Like);
    // The effect sits on the content widget and not on the icon, so the pulse also covers an icon
    // that refresh put in during the report.
    pulse();
}

QCoro::Task<> CommentReactionButton::onLongPress(QPoint globalPosition) {
    // The button can be deleted while the strip is open, so self is tested before a member is used
    // after the wait. A dismissed strip ends here too, with nothing reported.
    QPointer self{this};
    const auto chosen = co_await openReactionPickerAt(globalPosition);
    if (!self || !chosen)
        co_return;
    if (*chosen == ReactionType::Like)
        SoundService::instance().playLikeSound();
    else if (*chosen == ReactionType::Dislike)
        SoundService::instance().playDislikeSound();
    else
        SoundService::instance().playReactionSound();
    // No toggle rule here: the owner's save removes the reaction when the kind is the same.
    report(*chosen);
    // The owner's handler has just run and may have deleted the button.
    if (self)
        pulse();
}

void CommentReactionButton::report(ReactionType kind) {
    // A copy, because the handler may call setComment before it returns; that overwrites m_comment
    // while the handler still reads its argument.
    const Comment comment = m_comment;
    if (m_onReactionChanged)
        m_onReactionChanged(comment, kind);
}

void CommentReactionButton::pulse() {
    // A pulse still running starts over from 1.0. stop() emits no finished signal, so the effect
    // is still in place and is used again.
    m_animation.stop();
    if (!m_scale) {
        m_scale = new ScaleEffect(m_content);
        m_content->setGraphicsEffect(m_scale);
    }
    m_animation.setDirection(QAbstractAnimation::Forward);
    m_animation.start();
}

void CommentReactionButton::refresh() {
    const ReactionType kind = m_comment.currentUserReaction;
    const bool reacted = kind != ReactionType::None;
    const QColor color = reactionColor(kind);

    // deleteLater, since refresh can run inside the handling of a tap on this same button; the old
    // icon leaves the layout now and is destroyed back in the event loop.
    if (m_icon) {
        m_row->removeWidget(m_icon);
        m_icon->deleteLater();
    }
    if (!reacted) {
        m_icon = reactionButtonGlyph(Icons::has(u"thumb_up_off_alt"_s) ? u"thumb_up_off_alt"_s
                                                                       : u"thumb_up"_s,
                                     16, m_content);
    } else {
        // The animation needs both the flag and a path; otherwise the view gets an empty animation
        // name beside the still image. If it then has nothing to show, a grey placeholder takes
        // its place.
        const bool animated =
            ReactionVisuals::hasLottie(kind) && !ReactionVisuals::lottiePath(kind).isEmpty();
        const QString animation =
            animated ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind)) : QString();
        auto* view = new LottieView(animation,
                                    ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind)),
                                    QSize(16, 16), m_content);
        view->setLooping(false);
        if (view->isEmpty()) {
            delete view;
            m_icon = reactionButtonGlyph(u"image"_s, 12, m_content);
        } else {
            m_icon = view;
        }
    }
    m_icon->setObjectName(u"commentReactionIcon"_s);
    // Presses on the icon have to reach the tap area around it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->insertWidget(0, m_icon);

    // Gaps go with the parts they precede, so a hidden part takes its gap along.
    const int sum = total();
    m_count->setVisible(sum > 0);
    m_count->setText(NumberFormatUtil::prettyCount(sum));
    styleReactionButtonLabel(m_count, reacted ? color : kButtonGrey, reacted ? 600 : 400);
    // Contents margins are not mirrored with the layout, so the 4-px gap is put by hand on the
    // side facing the icon: left normally, right in a right-to-left row.
    m_count->setContentsMargins(isRightToLeft() ? 0 : 4, 0, isRightToLeft() ? 4 : 0, 0);
    // Removing first makes the insert a move, so the order icon, count, label holds both on the
    // first call, when the count is not yet in the row, and on later ones.
    m_row->removeWidget(m_count);
    m_row->insertWidget(1, m_count);

    m_label->setVisible(m_showLabel);
    m_label->setText(reacted ? ReactionVisuals::displayName(kind) : u"إعجاب"_s);
    styleReactionButtonLabel(m_label, reacted ? color : kButtonLabelGrey, reacted ? 600 : 500);
    m_label->setContentsMargins(isRightToLeft() ? 0 : 6, 0, isRightToLeft() ? 6 : 0, 0);
    m_row->removeWidget(m_label);
    m_row->insertWidget(2, m_label);

    // Set whether or not the label is visible, so a button without a label still has a name for
    // screen readers.
    setAccessibleName(reacted ? ReactionVisuals::displayName(kind) : u"إعجاب"_s);
    // The tint is painted by the button and not by a child, so it needs its own repaint when the
    // kind changes.
    update();
}

void CommentReactionButton::paintEvent(QPaintEvent*) {
    if (m_comment.currentUserReaction == ReactionType::None)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tint = reactionColor(m_comment.currentUserReaction);
    // A tenth of the kind's colour; children are drawn after their parent, so the icon and texts
    // stay at full strength over it.
    tint.setAlphaF(0.1f);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace halvio
