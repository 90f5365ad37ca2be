/*
 * Plays one television channel at a time in a drawn frame, with a control bar below and a
 * searchable channel drawer above the page. Every change of channel goes through _loadChannel,
 * which sets up a new player and lets the old one go. Signals from the current player arrive in
 * onPlayerChanged, which turns them into flags; refresh copies the flags, channel and mute state
 * to the widgets and ends in layoutScreen, which places the overlays and the drawer by hand.
 * Channel positions, including those kept in the drawer's rows, are indexes into the full channel
 * list.
 */
#include "app/live/halvio_live_tv_page.h"

#include "app/core/loading_spinner.h"
#include "app/live/live_look.h"
#include "app/live/live_settings.h"
#include "app/live/luxury_control_bar.h"
#include "app/media/tv_full_screen_video.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The thick black frame with curved corners around the screen.
class TvFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(rect(), 22, 22);
    }
};

// A dark rounded card (the no-signal card, the name label).
class DarkCard : public QWidget {
public:
    // The alpha runs from 0, clear, to 255, opaque; the no-signal card uses 235, which lets a
    // little of the picture through.
    explicit DarkCard(int alpha, QWidget* parent)
        : QWidget(parent)
        , m_alpha(alpha) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x12, 0x12, 0x16, m_alpha));
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    int m_alpha;
};

// Taps on the dim layer behind the open drawer close it.
class Scrim : public QWidget {
public:
    // The callback must hold a function, since it is called without a check.
    Scrim(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110));
    }
    // It reacts to the press of any button. The base class is not called, so the press stays
    // accepted and does not go on to the page underneath.
    void mousePressEvent(QMouseEvent*) override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

// The colour is set in the palette and in a style sheet as well. A later setStyleSheet replaces
// the one given here, which is how the card text and the name badge get their own look.
QLabel* whiteLabel(const QString& text, int px, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->setStyleSheet(LiveLook::whiteText());
    return l;
}

} // namespace

HalvioLiveTvPage::HalvioLiveTvPage(QList<TvChannel> channels, QWidget* parent)
    : QWidget(parent)
    , m_channels(std::move(channels)) {
    setObjectName(u"halvioLiveTvPage"_s);
    // An empty list asks for the channels from the saved live settings; a list that was passed in
    // is used as it is.
    if (m_channels.isEmpty())
        m_channels = TvChannel::channels(LiveSettings::load().tvStreams);
    m_nameTimer.setSingleShot(true);
    m_nameTimer.setInterval(kNameMs);
    // The timer is restarted by each load, so the name stays up while the viewer moves quickly
    // through channels and goes once they settle on one.
    connect(&m_nameTimer, &QTimer::timeout, this, [this] {
        m_showName = false;
        refresh();
    });
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(kWatchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_noSignal = true;
        refresh();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(u"التلفاز"_s, this);
    heading->setObjectName(u"tvPageTitle"_s);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    heading->setFont(hf);
    column->addWidget(heading);

    m_frame = new TvFrame(this);
    m_frame->setObjectName(u"tvScreen"_s);
    // The video, spinner, card and name label are children of the frame but in no layout. They
    // overlap, so layoutScreen sets their places in the frame's own coordinates.
    m_view = new media::VideoView(m_frame);
    m_view->setObjectName(u"tvVideo"_s);
    m_spinner = new LoadingSpinner(40, Qt::white, 3, m_frame);
    m_spinner->setObjectName(u"tvSpinner"_s);
    m_noSignalCard = new DarkCard(235, m_frame);
    m_noSignalCard->setObjectName(u"tvNoSignal"_s);
    auto* card = new QVBoxLayout(m_noSignalCard);
    card->setContentsMargins(20, 16, 20, 16);
    auto* cardTitle = whiteLabel(u"لا توجد إشارة"_s, 18, true, m_noSignalCard);
    cardTitle->setAlignment(Qt::AlignCenter);
    auto* cardText =
        whiteLabel(u"هذه القناة لا تعمل حتى الآن، سنصلحها قريبًا."_s, 14, false, m_noSignalCard);
    cardText->setAlignment(Qt::AlignCenter);
    cardText->setWordWrap(true);
    QPalette light = cardText->palette();
    light.setColor(QPalette::WindowText, QColor(255, 255, 255, 190));
    cardText->setPalette(light);
    cardText->setStyleSheet(LiveLook::softWhiteText());
    card->addWidget(cardTitle);
    card->addWidget(cardText);
    m_nameLabel = whiteLabel(QString(), 14, true, m_frame);
    m_nameLabel->setObjectName(u"tvChannelBadge"_s);
    m_nameLabel->setStyleSheet(LiveLook::nameBadge());
    column->addWidget(m_frame);

    LuxuryControlBar::Actions actions;
    // The bar is a child of the page, so these callbacks, which hold the page's pointer, are kept
    // by a widget the page owns.
    actions.openDrawer = [this] { openDrawer(); };
    actions.previous = [this] { _prevChannel(); };
    actions.next = [this] { _nextChannel(); };
    actions.playPause = [this] { _togglePlay(); };
    actions.fullscreen = [this] { _openFullscreen(); };
    actions.reload = [this] { _reloadChannel(); };
    actions.mute = [this] { _toggleMute(); };
    m_bar = new LuxuryControlBar(actions, this);
    column->addWidget(m_bar);

    auto* line = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(u"tvChannelName"_s);
    QFont tf = m_title->font();
    tf.setPixelSize(16);
    tf.setBold(true);
    m_title->setFont(tf);
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"tvChannelCounter"_s);
    QFont cf = m_counter->font();
    cf.setPixelSize(12);
    m_counter->setFont(cf);
    QPalette cp = m_counter->palette();
    // The dim colour is the theme's own text colour at 60 percent alpha, so it follows a light or
    // a dark palette.
    QColor dim = cp.color(QPalette::WindowText);
    dim.setAlphaF(0.6);
    cp.setColor(QPalette::WindowText, dim);
    m_counter->setPalette(cp);
    line->addWidget(m_title, 1);
    line->addWidget(m_counter);
    column->addLayout(line);
    column->addStretch(1);

    // The drawer has to exist before the first load: _loadChannel ends in refresh, which reads the
    // drawer, the bar and the labels.
    _buildChannelDrawer();
    _loadChannel(0);
}

HalvioLiveTvPage::~HalvioLiveTvPage() {
    m_nameTimer.stop();
    m_watchdog.stop();
    if (m_player) {
        // The signals are cut before the player is discarded, so nothing it emits while it is
        // released can reach a page that is being torn down.
        QObject::disconnect(m_player, nullptr, this, nullptr);
        m_player->discard();
    }
}

void HalvioLiveTvPage::_buildChannelDrawer() {
    m_scrim = new Scrim([this] { closeDrawer(); }, this);
    m_scrim->hide();
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(u"tvChannelDrawer"_s);
    // A child widget does not paint a background of its own by default; without this the page and
    // the dim layer would show through the drawer.
    m_drawer->setAutoFillBackground(true);
    m_drawer->setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(m_drawer);
    column->setContentsMargins(12, 12, 12, 12);
    m_search = new QLineEdit(m_drawer);
    m_search->setObjectName(u"tvChannelSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن قناة..."_s);
    m_search->addAction(Icons::icon(u"search"_s, palette().color(QPalette::Mid), 20),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &HalvioLiveTvPage::setSearchText);
    m_list = new QListWidget(m_drawer);
    m_list->setObjectName(u"tvChannelList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The position is copied out first, since refilling the list deletes its items. Closing
        // the drawer before the load also makes refresh skip that refill while this click is still
        // being handled.
        const int position = item->data(Qt::UserRole).toInt();
        closeDrawer();
        _loadChannel(position);
    });
    column->addWidget(m_search);
    column->addWidget(m_list, 1);
    m_drawer->hide();
}

bool HalvioLiveTvPage::isDrawerOpen() const {
    // This is real visibility, so it is also false while the page itself is hidden.
    return m_drawer->isVisible();
}

void HalvioLiveTvPage::openDrawer() {
    // refresh does not fill a hidden drawer, so the rows may be out of date and are rebuilt on
    // opening. The raise calls then put the dim layer over the page and the drawer over the dim
    // layer.
    fillDrawer();
    layoutScreen();
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    m_search->setFocus();
}

void HalvioLiveTvPage::closeDrawer() {
    // The search text is left alone, so the next opening shows the same filtered list.
    m_drawer->hide();
    m_scrim->hide();
}

void HalvioLiveTvPage::setSearchText(const QString& text) {
    m_searchQuery = text;
    // Typing and code both come through here. When code calls it, setText emits textChanged and
    // enters this method again with the same text; the comparison then stops the loop, at the
    // price of filling the list twice.
    if (m_search->text() != text)
        m_search->setText(text);
    fillDrawer();
}

// Returns positions in the full list, not the channels, so a filtered row still loads the right
// one. Case and outer spaces are ignored: for "News", "Sport" and "Old News" the query " news "
// gives 0 and 2, and a blank query gives every position.
QList<int> HalvioLiveTvPage::_filteredChannels() const {
    QList<int> out;
    const QString query = m_searchQuery.trimmed().toLower();
    for (int i = 0; i < m_channels.size(); ++i)
        if (query.isEmpty() || m_channels[i].name.toLower().contains(query))
            out.append(i);
    return out;
}

void HalvioLiveTvPage::fillDrawer() {
    m_list->clear();
    const QColor primary = palette().color(QPalette::Highlight);
    for (int position : _filteredChannels()) {
        const bool current = position == m_currentIndex;
        // Passing the list as parent already appends the item, so no addItem follows.
        auto* item = new QListWidgetItem(
            Icons::icon(current ? u"play_arrow"_s : u"tv"_s,
                        current ? primary : palette().color(QPalette::WindowText), 20),
            m_channels[position].name, m_list);
        item->setData(Qt::UserRole, position);
        QFont f = m_list->font();
        f.setWeight(current ? QFont::Bold : QFont::Medium);
        item->setFont(f);
    }
}

// A position outside the list is ignored and the current channel plays on. The current position is
// accepted too, and that is what makes a reload.
void HalvioLiveTvPage::_loadChannel(int position) {
    if (position < 0 || position >= m_channels.size())
        return;
    m_watchdog.stop();
    m_currentIndex = position;
    m_isBuffering = true;
    m_noSignal = false;
    m_showName = true;
    m_nameTimer.start();

    // The newest load alone plays: the player it replaces is released at once.
    QPointer<media::VideoPlayer> previous = m_player;
    auto* player = new media::VideoPlayer(this);
    m_player = player;
    // The view moves to the new player before the old one is discarded below, so it is not left
    // showing a player on its way out.
    m_view->setPlayer(player);
    // Until it is disconnected below, the old player can still emit. Each handler therefore
    // compares its own player with the current one, so a late signal cannot change the new
    // channel's state.
    connect(player, &media::MediaPlayback::bufferingChanged, this, [this, player] {
        if (player == m_player)
            onPlayerChanged();
    });
    connect(player, &media::MediaPlayback::errorOccurred, this, [this, player] {
        if (player == m_player)
            onPlayerChanged();
    });
    connect(player, &media::MediaPlayback::playingChanged, this, [this, player] {
        if (player == m_player)
            onPlayerChanged();
    });
    connect(player, &media::MediaPlayback::loaded, this, [this, player] {
        if (player == m_player)
            onPlayerChanged();
    });
    const QString address = m_channels[position].url;
    player->setLooping(true);
    // Mute belongs to the page, and each load makes a new player, so the setting has to be applied
    // again here.
    player->setVolume(m_isMuted ? 0.0f : 1.0f);
    if (address.isEmpty()) {
        // No address on this machine for the channel: nothing to play.
        m_noSignal = true;
    } else {
        // The source is set after the handlers are connected, so an error or a load reported at
        // once is not missed.
        player->setSource(QUrl(address));
        player->play();
    }
    m_watchdog.start();
    // Let go off this path: deleting a playing pipeline here waits for its renderer, which
    // waits for this thread to take its frame.
    if (previous) {
        QObject::disconnect(previous, nullptr, this, nullptr);
        previous->discard();
    }
    refresh();
}

void HalvioLiveTvPage::onPlayerChanged() {
    if (!m_player)
        return;
    // Buffering while the picture is already playing does not count, so the spinner does not cover
    // a running video.
    const bool buffering = m_player->isBuffering() && !m_player->isPlaying();
    const bool failed = !m_player->errorMessage().isEmpty();
    if (buffering != m_isBuffering || failed != m_noSignal) {
        m_isBuffering = buffering;
        m_noSignal = failed;
        refresh();
    } else {
        // With both flags unchanged, as after a plain pause, only the bar's button can differ, so
        // the full refresh and its layout are skipped.
        m_bar->setState(m_player->isPlaying(), m_isMuted);
    }
}

void HalvioLiveTvPage::_nextChannel() {
    // The step wraps round: with 3 channels, position 2 leads to (2 + 1) % 3 = 0.
    _loadChannel((m_currentIndex + 1) % int(m_channels.size()));
}

void HalvioLiveTvPage::_prevChannel() {
    const int n = int(m_channels.size());
    // Adding n keeps the left side from going negative, because % in C++ keeps the sign: with 3
    // channels, position 0 gives (0 - 1 + 3) % 3 = 2.
    _loadChannel((m_currentIndex - 1 + n) % n);
}

void HalvioLiveTvPage::_reloadChannel() {
    _loadChannel(m_currentIndex);
}

void HalvioLiveTvPage::_togglePlay() {
    if (!m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
    refresh();
}

void HalvioLiveTvPage::_toggleMute() {
    m_isMuted = !m_isMuted;
    // Muting only turns the volume to 0; the stream plays on, so unmuting picks it up live.
    if (m_player)
        m_player->setVolume(m_isMuted ? 0.0f : 1.0f);
    refresh();
}

void HalvioLiveTvPage::_openFullscreen() {
    if (!m_player)
        return;
    // The full-screen page gets the same player, so the running stream is carried over and no
    // second one is opened.
    auto* page = new TVFullScreenVideo(m_player, [] {});
    Navigator::of(this).push(page);
}

void HalvioLiveTvPage::refresh() {
    const TvChannel& channel = m_channels[m_currentIndex];
    m_spinner->setVisible(m_isBuffering);
    m_noSignalCard->setVisible(m_noSignal);
    m_nameLabel->setVisible(m_showName);
    m_nameLabel->setText(channel.name);
    // The label must have its new size before layoutScreen, which uses its width to set it against
    // the right edge.
    m_nameLabel->adjustSize();
    m_title->setText(channel.name);
    // The position counts from 0 and the text from 1: position 0 of 12 channels reads "1/12".
    m_counter->setText(u"%1/%2"_s.arg(m_currentIndex + 1).arg(m_channels.size()));
    m_bar->setState(m_player && m_player->isPlaying(), m_isMuted);
    // An open drawer is refilled so that the bold row and its play icon move to the current
    // channel.
    if (m_drawer->isVisible())
        fillDrawer();
    layoutScreen();
}

void HalvioLiveTvPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutScreen();
}

void HalvioLiveTvPage::layoutScreen() {
    // 16:9 inside the frame, the frame as wide as the page allows and never taller than half
    // of it.
    const int available = qMax(100, width() - 32);
    // The page margins take 32 of the width, and 24 is the frame's 12 px edge at top and bottom.
    // For a 1000 by 800 page, w is 968 and h is 544 + 24 = 568; that exceeds 800 / 2 + 80 = 480,
    // so h becomes 480 and w is 456 * 16 / 9 = 810.
    int w = available;
    int h = w * 9 / 16 + 24;
    if (h > height() / 2 + 80) {
        h = qMax(120, height() / 2 + 80);
        w = (h - 24) * 16 / 9;
    }
    // Only the height is fixed: the frame never holds the page wider than its window.
    m_frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_frame->setMaximumWidth(qMin(w, available));
    m_frame->setFixedHeight(h);
    const QRect screen = m_frame->rect().adjusted(12, 12, -12, -12);
    m_view->setGeometry(screen);
    m_spinner->move(screen.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
    const int cardW = qMin(screen.width() - 24, 360);
    // The width is fixed before adjustSize, because the height of the wrapped text depends on it.
    m_noSignalCard->setFixedWidth(cardW);
    m_noSignalCard->adjustSize();
    m_noSignalCard->move(screen.center() -
                         QPoint(m_noSignalCard->width() / 2, m_noSignalCard->height() / 2));
    // The top right corner, 10 px from both edges.
    m_nameLabel->move(screen.right() - 10 - m_nameLabel->width(), screen.top() + 10);
    // Each raise puts its widget on top of the ones before, so the card covers the spinner and the
    // name stays above both.
    m_spinner->raise();
    m_noSignalCard->raise();
    m_nameLabel->raise();
    // The drawer slides in from the end side (the left in right-to-left).
    const int dw = qMin(320, width() * 4 / 5);
    // The dim layer covers the whole page, while the drawer takes at most four fifths of it: 288
    // px on a 360 px page, 320 on a 1000 px one. A strip to tap for closing is therefore left
    // beside it.
    m_scrim->setGeometry(rect());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_drawer->setGeometry(rtl ? 0 : width() - dw, 0, dw, height());
}

} // namespace halvio
