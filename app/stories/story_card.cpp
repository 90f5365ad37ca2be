/*
 * Draws a single card of the stories bar and turns clicks and key presses on it into tapped(). The
 * constructor fixes the kind; a story card then starts loading its picture, which arrives later in
 * m_picture, or sets m_pictureFailed, and asks for a repaint. paintEvent() runs at any stage of
 * that: it picks the background for the kind, hands a story to paintText() or paintImage(), then
 * lays the name and the focus frame on top. Drawing therefore only reads the state that the
 * loading code leaves behind.
 */
#include "app/stories/story_card.h"

#include "app/core/app_theme.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/stories/stories_logging.h"
#include "app/stories/story_style.h"
#include "platform/media/media_file_cache.h"
#include "platform/media/media_tools.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/spawn.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr qreal kRadius = 18;

// Draws the text twice with the painter's current font. The shadow goes first, one pixel right and
// down, so that the real text covers most of it.
void shadowedText(QPainter& p, const QRectF& box, int flags, const QString& text,
                  const QColor& colour, const QColor& shadow) {
    p.setPen(shadow);
    p.drawText(box.translated(1, 1), flags, text);
    p.setPen(colour);
    p.drawText(box, flags, text);
}

// At most `lines` lines of `text` in `width`, the last cut with an ellipsis.
QString clampLines(const QString& text, const QFont& font, qreal width, int lines) {
    QFontMetricsF fm(font);
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty() && out.size() < lines) {
        // Starts from all the remaining text and steps back to the previous space until it fits:
        // "one two three" tries 13 characters, then 7, then 3. A single word wider than the box
        // loses one character at a time instead. At least one character is taken per line, so the
        // outer loop ends however narrow the width is.
        int fit = rest.size();
        while (fit > 1 && fm.horizontalAdvance(rest.left(fit)) > width) {
            const int space = rest.left(fit - 1).lastIndexOf(u' ');
            fit = space > 0 ? space : fit - 1;
        }
        // On the last allowed line the whole remainder is elided, not just the part that fits,
        // because only text that is too wide gets an ellipsis.
        if (out.size() == lines - 1 && fit < rest.size()) {
            out.append(fm.elidedText(rest, Qt::ElideRight, width));
            return out.join(u'\n');
        }
        // Trimming both halves drops the space at the break, and a remainder of blanks becomes
        // empty and ends the loop.
        out.append(rest.left(fit).trimmed());
        rest = rest.mid(fit).trimmed();
    }
    return out.join(u'\n');
}

} // namespace

StoryCard::StoryCard(const Story& story, QWidget* parent)
    : QWidget(parent)
    , m_kind(Kind::Story)
    , m_story(story) {
    setObjectName(u"storyCard"_s);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(story.name);
    m_avatar =
        new GlowingAvatar(story.avatarUrl, StoryStyle::initial(story.name), 21, true, {}, this);
    m_avatar->setRingColours(StoryStyle::ringColours(story.gradientColors));
    m_avatar->move((kWidth - m_avatar->width()) / 2, 8);
    loadPicture();
}

// Cards made here keep a default story and a null avatar(). The placeholder gets no hand cursor
// and no tab focus, matching the input handlers, which ignore it.
StoryCard::StoryCard(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind) {
    setObjectName(kind == Kind::Add ? u"addStoryCard"_s : u"storySkeleton"_s);
    setFixedSize(kWidth, kHeight);
    if (kind == Kind::Add) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(u"إضافة حالة"_s);
    } else {
        auto* shimmer = new Shimmer(this);
        shimmer->setRadius(kRadius);
        shimmer->setGeometry(rect());
    }
}

// A story without a size counts as 18; a size of 40 is drawn at 28 and one of 8 at 12.
double StoryCard::overlaySize(const Story& story) {
    return std::clamp(story.fontSize.value_or(18.0), 12.0, 28.0);
}

// Ends in one of three ways: nothing to load, an immediate failure, or a load whose result arrives
// later and triggers update().
void StoryCard::loadPicture() {
    const QString address = m_story.mediaUrl.value_or(QString());
    // Text stories are drawn from their fields alone. This is no failure, so m_pictureFailed stays
    // false.
    if (address.isEmpty() || m_story.type == StoryType::text)
        return;
    const QUrl url(address);
    // Only web addresses are fetched. Any other scheme is marked failed at once, which keeps
    // paintImage() from drawing the waiting arc for a video that will get no still.
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s) {
        m_pictureFailed = true;
        return;
    }
    if (m_story.type == StoryType::image) {
        // A null image counts as a failure; the message that comes with it is not used.
        ImageLoader::instance().load(url, this, [this](const QImage& image, const QString&) {
            m_picture = image;
            m_pictureFailed = image.isNull();
            update();
        });
        return;
    }
    // A still of the video, made by the media tools from the address.
    if (media::MediaTools::available())
        spawn(loadStill(url), u"story still"_s);
    else
        m_pictureFailed = true;
}

// The card may be deleted while this coroutine is suspended, so the guarded pointer is tested
// after the awaits and before any member is touched. The url is taken by value so that the
// coroutine keeps its own copy across suspensions.
QCoro::Task<> StoryCard::loadStill(QUrl url) {
    QPointer self{this};
    QImage picture;
    try {
        // A video already in the cache skips the download and its suspension.
        QString path = media::MediaFileCache::instance().cachedFile(url);
        if (path.isEmpty())
            path = co_await media::MediaFileCache::instance().getSingleFile(url);
        if (!self)
            co_return;
        const QByteArray bytes = co_await media::MediaTools::thumbnail(path, 0, 75, 220);
        picture = QImage::fromData(bytes);
    } catch (const std::exception& e) {
        // A failure is only logged. The picture stays null, and the code below records that as a
        // failed still.
        qCDebug(lcStories) << "no still of a story video:" << e.what();
    }
    // Needed again because making the thumbnail suspends too, and because an exception thrown
    // after the card has gone also ends up here.
    if (!self)
        co_return;
    m_picture = picture;
    m_pictureFailed = picture.isNull();
    update();
}

void StoryCard::paintText(QPainter& p, const QRectF& card) {
    // Only "#RRGGBB" is accepted here; anything else gives the default background. The story's
    // pattern and gradient play no part in the card.
    const QColor bg = StoryStyle::opaqueHashColour(m_story.bgColor)
                          .value_or(QColor::fromRgba(StoryStyle::kDefaultBackground));
    p.fillRect(card, bg);
    const std::optional<QColor> own = StoryStyle::opaqueHashColour(m_story.textColor);
    const QColor colour = own.value_or(StoryStyle::autoTextColour(bg));
    // Only pure black text gets the pale shadow; every other colour, chosen or automatic, gets the
    // dark one.
    const bool black = colour == QColor(Qt::black);
    QColor shadow = black ? QColor(255, 255, 255) : QColor(0, 0, 0);
    shadow.setAlphaF(black ? 0.35 : 0.5);
    QFont font = this->font();
    if (m_story.fontFamily && !m_story.fontFamily->isEmpty())
        font.setFamily(*m_story.fontFamily);
    font.setPixelSize(14);
    font.setWeight(StoryStyle::qtWeight(StoryStyle::textWeight(m_story.fontWeight)));
    p.setFont(font);
    // On the 120 by 220 card this leaves a 100 by 100 box from y 60 to y 160, which ends above the
    // name's shade starting at 170.
    const QRectF box = card.adjusted(10, 60, -10, -60);
    // The lines are broken here because the drawing flags below do not wrap. The font must be the
    // one set on the painter, or the measured widths would not match the drawn ones.
    const QString text = clampLines(m_story.text.value_or(QString()), font, box.width(), 5);
    shadowedText(p, box, Qt::AlignCenter, text, colour, shadow);
}

void StoryCard::paintImage(QPainter& p, const QRectF& card) {
    // Without a picture the dark ground from paintEvent() stays visible, with an arc on it only
    // while a video's still is pending.
    if (m_picture.isNull()) {
        if (m_story.mediaUrl && !m_story.mediaUrl->isEmpty() && !m_pictureFailed &&
            m_story.type == StoryType::video) {
            p.setPen(QPen(QColor(255, 255, 255, 200), 2));
            // Arc angles are in sixteenths of a degree, so this is three quarters of a circle.
            p.drawArc(QRectF(card.center() - QPointF(8, 8), QSizeF(16, 16)), 0, 270 * 16);
        }
        return;
    }
    // The whole picture is shown, never cropped: a square one becomes 120 by 120 and starts at y
    // 50, with the ground above and below it.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(card.size(), Qt::KeepAspectRatio);
    const QRectF target(card.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    p.drawImage(target, m_picture);
    if (m_story.type == StoryType::video) {
        p.fillRect(card, QColor(0, 0, 0, 66));
        QFont icons(u"Material Icons"_s);
        icons.setPixelSize(48);
        p.setFont(icons);
        p.setPen(Qt::white);
        // The icon font draws this word as a single glyph through a ligature.
        p.drawText(card, Qt::AlignCenter, u"play_circle_filled"_s);
        // Leaves before the overlay text, which is drawn on image stories only.
        return;
    }
    const QString overlay = m_story.overlayText.value_or(QString());
    if (overlay.isEmpty())
        return;
    QFont font = this->font();
    font.setPixelSize(int(overlaySize(m_story)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QColor colour =
        StoryStyle::opaqueHashColour(m_story.textColor).value_or(QColor(Qt::white));
    // The overlay position is a fraction of the card, the middle when missing. With x 0.5 and y
    // 0.25 the anchor is (60, 55), and the box around it spans x 0 to 120 and y 25 to 85.
    const QPointF anchor(card.left() + card.width() * m_story.overlayX.value_or(0.5),
                         card.top() + card.height() * m_story.overlayY.value_or(0.5));
    const QRectF box(anchor.x() - card.width() / 2, anchor.y() - 30, card.width(), 60);
    shadowedText(p, box, Qt::AlignCenter | Qt::TextWordWrap, overlay, colour, QColor(0, 0, 0, 160));
}

void StoryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(rect());
    QPainterPath clip;
    clip.addRoundedRect(card, kRadius, kRadius);
    // Everything painted from here on is cut to the rounded corners, so the fills below can use
    // plain rectangles.
    p.setClipPath(clip);
    const bool dark = AppTheme::isDark(this);
    switch (m_kind) {
    case Kind::Skeleton:
        p.fillRect(card, AppTheme::getSurfaceColor(this));
        return;
    case Kind::Add: {
        p.fillRect(card, dark ? QColor(0x3A3B3C) : QColor(0x616161));
        QFont plus = font();
        plus.setPixelSize(56);
        p.setFont(plus);
        p.setPen(Qt::white);
        p.drawText(card.adjusted(0, -20, 0, -20), Qt::AlignCenter, u"+"_s);
        QFont label = font();
        label.setPixelSize(13);
        p.setFont(label);
        p.drawText(QRectF(0, card.height() - 30, card.width(), 20), Qt::AlignCenter,
                   u"إضافة حالة"_s);
        return;
    }
    case Kind::Story:
        break;
    }
    p.fillRect(card, dark ? QColor(0x242526) : QColor(0x303030));
    if (m_story.type == StoryType::text)
        paintText(p, card);
    else
        paintImage(p, card);
    // The author's name on a shade along the bottom.
    QLinearGradient shade(0, card.height() - 50, 0, card.height());
    // The gradient runs over the same 50 pixels as the rectangle filled with it, from clear at y
    // 170 to its darkest at the bottom edge.
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 180));
    p.fillRect(QRectF(0, card.height() - 50, card.width(), 50), shade);
    QFont name = font();
    name.setPixelSize(13);
    name.setWeight(QFont::Medium);
    p.setFont(name);
    p.setPen(Qt::white);
    // The width of 104 matches the rectangle below, which leaves 8 pixels free on either side.
    const QString elided = QFontMetrics(name).elidedText(m_story.name, Qt::ElideRight, kWidth - 16);
    p.drawText(QRectF(8, card.height() - 30, card.width() - 16, 20), Qt::AlignCenter, elided);
    // Clipping is lifted so that the frame is not cut at the corners. The inset of 1 keeps the 2
    // pixel line, drawn half to each side of its path, inside the widget.
    if (hasFocus()) {
        p.setClipping(false);
        p.setPen(QPen(palette().highlight().color(), 2));
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

// A tap counts on release and only with the pointer still over the card, so dragging off it
// cancels the tap.
void StoryCard::mouseReleaseEvent(QMouseEvent* event) {
    if (m_kind != Kind::Skeleton && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void StoryCard::keyPressEvent(QKeyEvent* event) {
    if (m_kind != Kind::Skeleton &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space)) {
        // Returning here keeps the key from the base class, which would pass it on to the parent
        // as unhandled.
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace halvio
