/*
 * Plays a comment's voice message and shows its progress, time and listen count. The play button
 * starts or pauses the player, whose signals bring position, duration, end and errors into the
 * block's members. refresh() then carries that state to the widgets and schedules a repaint of the
 * bars, which read it back from the block. Each start also reports a listen in the background, and
 * a counted one raises a number kept in this view. The context is held by reference and must
 * outlive the block.
 */
#include "app/comments/thread/comment_voice_block.h"

#include "app/comments/comments_api.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/comment_thread_rules.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/core/number_format_util.h"
#include "platform/media/audio_player.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCommentVoice, "halvio.comments.voice")

namespace halvio {

namespace {

const QColor kVoiceBlue(0x21, 0x96, 0xF3);
const QColor kVoiceOrange(0xFF, 0x98, 0x00);
const QColor kVoiceGrey(0x75, 0x75, 0x75);

// The 15 bars, drawn from the block's state at every repaint.
class VoiceBarsStrip : public QWidget {
public:
    explicit VoiceBarsStrip(const CommentVoiceBlock* block, QWidget* parent)
        : QWidget(parent)
        , m_block(block) {
        setFixedHeight(20);
        // Three pixels for each bar, 45 in all: two for the bar and one for the gap left in
        // paintEvent().
        setMinimumWidth(CommentThreadRules::kBarCount * 3);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = CommentThreadRules::kBarCount;
        const qreal share = qreal(width()) / n;
        // Read once per paint, so the bars of one frame share the same moment. No timer drives
        // them; they move when refresh() asks for a repaint.
        const int millis = QTime::currentTime().msec();
        for (int i = 0; i < n; ++i) {
            // The strip's height caps a bar, so it cannot be drawn past the edges.
            const qreal h = qMin<qreal>(
                height(), CommentThreadRules::barHeight(i, m_block->isPlaying(), millis));
            // Bar 0 is at the start (right) side of the right-to-left block.
            const qreal x = isRightToLeft() ? width() - (i + 1) * share : i * share;
            // Half a pixel is left free on each side, which makes a one-pixel gap between
            // neighbours; the bar is centred vertically.
            const QRectF bar(x + 0.5, (height() - h) / 2, share - 1, h);
            QPainterPath path;
            path.addRoundedRect(bar, 1, 1);
            p.fillPath(path, CommentThreadRules::barColor(i, m_block->position(), m_block->total(),
                                                          m_block->isPlaying()));
        }
    }

private:
    // Borrowed, not owned. The block is also the strip's parent and deletes it, so the pointer
    // holds for the strip's whole life.
    const CommentVoiceBlock* m_block;
};

SnackBarOptions voiceSnack(const QColor& background) {
    SnackBarOptions options;
    options.background = background;
    options.textColor = Qt::white;
    return options;
}

} // namespace

CommentVoiceBlock::CommentVoiceBlock(Comment comment, CommentThreadContext& context,
                                     QWidget* parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_context(context) {
    setObjectName(u"commentVoiceBlock"_s);
    const qreal dpr = devicePixelRatioF();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    m_play = new QToolButton(this);
    m_play->setObjectName(u"commentVoicePlay"_s);
    m_play->setFixedSize(40, 40);
    m_play->setIconSize(QSize(20, 20));
    connect(m_play, &QToolButton::clicked, this, &CommentVoiceBlock::_playVoiceMessage);
    row->addWidget(m_play);

    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    auto* mic = new QLabel(this);
    mic->setPixmap(Icons::pixmap(u"mic"_s, kVoiceBlue, 16, dpr));
    head->addWidget(mic);
    // On the dark theme's deep blue band the labels are drawn light.
    const bool darkBand = ThemeData::of(this).isDark();
    const QColor infoGrey = darkBand ? QColor(0xBD, 0xBD, 0xBD) : kVoiceGrey;
    head->addWidget(
        commentThreadLabel(u"رسالة صوتية"_s, 12, QFont::Medium,
                           darkBand ? QColor(0x90, 0xCA, 0xF9) : QColor(0x19, 0x76, 0xD2)));
    head->addStretch(1);
    col->addLayout(head);
    col->addSpacing(4);
    m_bars = new VoiceBarsStrip(this, this);
    m_bars->setObjectName(u"commentVoiceBars"_s);
    col->addWidget(m_bars);
    col->addSpacing(2);
    auto* info = new QHBoxLayout;
    info->setSpacing(4);
    // Starts empty, as the listen count does; refresh() writes both texts.
    m_time = commentThreadLabel({}, 10, QFont::Normal, infoGrey);
    m_time->setObjectName(u"commentVoiceTime"_s);
    info->addWidget(m_time, 1);
    info->addSpacing(8);
    auto* phones = new QLabel(this);
    phones->setPixmap(Icons::pixmap(u"headphones"_s, kVoiceGrey, 12, dpr));
    info->addWidget(phones);
    m_listens =
        commentThreadLabel({}, 10, QFont::Normal, darkBand ? infoGrey : QColor(0x61, 0x61, 0x61));
    m_listens->setObjectName(u"commentVoiceListens"_s);
    info->addWidget(m_listens);
    m_equaliser = new QLabel(this);
    m_equaliser->setObjectName(u"commentVoiceEqualiser"_s);
    m_equaliser->setPixmap(Icons::pixmap(u"equalizer"_s, kVoiceOrange, 12, dpr));
    info->addWidget(m_equaliser);
    col->addLayout(info);
    row->addLayout(col, 1);

    auto* download = new QToolButton(this);
    download->setObjectName(u"commentVoiceDownload"_s);
    download->setAutoRaise(true);
    download->setMinimumSize(32, 32);
    download->setIcon(Icons::icon(u"download"_s, kVoiceGrey, 18));
    connect(download, &QToolButton::clicked, this, &CommentVoiceBlock::_downloadVoiceMessage);
    row->addWidget(download);
    // Has to come last: refresh() uses the button, labels, equaliser and bars without null checks,
    // and gives them their first content.
    refresh();
}

CommentVoiceBlock::~CommentVoiceBlock() {
    // The player stops with the view that made it.
    if (m_player)
        m_player->release();
}

// A count raised in this view takes precedence; until then the comment's own number is shown.
int CommentVoiceBlock::listenCountShown() const {
    return m_localListenCounts.value(m_comment.id, m_comment.listenCount);
}

QString CommentVoiceBlock::timeText() const {
    return CommentThreadRules::voiceTimeText(m_position, m_total, m_comment.voiceDuration);
}

void CommentVoiceBlock::_playVoiceMessage() {
    // Made on the first tap, so a thread full of voice comments does not open a player for each.
    // Connecting inside this branch also keeps each signal connected just once over repeated taps.
    if (!m_player) {
        m_player = new media::AudioPlayer(this);
        connect(m_player, &media::MediaPlayback::positionChanged, this,
                &CommentVoiceBlock::onPosition);
        connect(m_player, &media::MediaPlayback::durationChanged, this,
                &CommentVoiceBlock::onDuration);
        connect(m_player, &media::MediaPlayback::finished, this, &CommentVoiceBlock::onFinished);
        connect(m_player, &media::MediaPlayback::errorOccurred, this, &CommentVoiceBlock::onError);
    }
    // Pausing returns here, before the listen is recorded; only a start is reported, and starting
    // again after a pause reports another one.
    if (m_isPlaying) {
        m_player->pause();
        m_isPlaying = false;
        refresh();
        return;
    }
    // A new source each time: after a pause or the end, playback starts from the beginning.
    m_player->setSource(QUrl(m_comment.voiceUrl.value_or(QString())));
    m_player->play();
    // Not awaited, so playback does not wait for the backend. Without an API the coroutine
    // finishes inside this call and listenRecorded is emitted before m_isPlaying is set.
    spawn(recordListen(), u"voice listen"_s);
    m_isPlaying = true;
    refresh();
}

QCoro::Task<> CommentVoiceBlock::recordListen() {
    // The view may be destroyed while the backend answers; after the wait `self` is checked before
    // any member is used.
    QPointer self{this};
    CommentsApi* api = m_context.comments;
    const QString id = m_comment.id;
    // Stays false without an API, which then takes the same path as a listen the backend did not
    // count.
    bool counted = false;
    if (api)
        counted = co_await api->recordAudioListen(id);
    if (!self)
        co_return;
    if (counted) {
        // The right side is evaluated first, before [] can insert a zero entry that would hide the
        // comment's count. A comment with 7 listens is stored as 8, and the next counted listen
        // makes it 9.
        m_localListenCounts[id] = listenCountShown() + 1;
        refresh();
    } else {
        qCDebug(lcCommentVoice) << "Failed to record audio listen for" << id;
    }
    // Sent for both outcomes and as the last step, after the count and the label are up to date.
    Q_EMIT listenRecorded(counted);
}

void CommentVoiceBlock::_downloadVoiceMessage() {
    showSnackBar(this, u"سيتم إضافة التحميل قريباً"_s);
}

void CommentVoiceBlock::onPosition(qint64 ms) {
    m_position = ms;
    refresh();
}

void CommentVoiceBlock::onDuration(qint64 ms) {
    // A zero or negative length is no usable total; the last known one is kept.
    if (ms <= 0)
        return;
    m_total = ms;
    refresh();
}

// Back to the start: the time reads zero and the bars lose their progress colour, while m_total
// stays known.
void CommentVoiceBlock::onFinished() {
    m_isPlaying = false;
    m_position = 0;
    refresh();
}

// The button returns to its play state before the message appears; the position is left where
// playback stopped.
void CommentVoiceBlock::onError(const QString& message) {
    m_isPlaying = false;
    refresh();
    const QString text = message.isEmpty() ? u"خطأ في تشغيل التعليق الصوتي"_s : message;
    showSnackBar(this, text, voiceSnack(QColor(0xF4, 0x43, 0x36)));
}

// The one place that turns state into visible widgets. Code that changes m_isPlaying, m_position,
// m_total or the listen count has to call it afterwards, or the block shows old values.
void CommentVoiceBlock::refresh() {
    m_play->setIcon(Icons::icon(m_isPlaying ? u"pause"_s : u"play_arrow"_s, Qt::white, 20));
    m_play->setToolTip(m_isPlaying ? u"إيقاف مؤقت"_s : u"تشغيل"_s);
    // A radius of 20 is half of the fixed 40 pixel size, which makes the button a circle.
    m_play->setStyleSheet(u"QToolButton{background:%1;border-radius:20px;border:none;}"_s.arg(
        (m_isPlaying ? kVoiceOrange : kVoiceBlue).name()));
    m_time->setText(timeText());
    m_listens->setText(
        NumberFormatUtil::toEasternArabicDigits(QString::number(listenCountShown())));
    m_equaliser->setVisible(m_isPlaying);
    m_bars->update();
}

void CommentVoiceBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline fully inside the widget; on the bare
    // rectangle its outer half would be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The dark theme draws the block's labels light: a deep blue band keeps them readable.
    const bool dark = ThemeData::of(this).isDark();
    p.fillPath(path, dark ? QColor(0x0D, 0x2A, 0x45) : QColor(0xE3, 0xF2, 0xFD));
    p.setPen(dark ? QColor(0x1E, 0x4D, 0x7A) : QColor(0x90, 0xCA, 0xF9));
    p.drawPath(path);
}

} // namespace halvio
