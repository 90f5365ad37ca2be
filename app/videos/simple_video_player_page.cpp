/*
 * Builds a black page with a title over a stack of three faces: a spinner, the picture and an
 * error text. The constructor lays out all three and then checks the address; a good one starts a
 * player at once, and the player's signals choose the next face. A failure, whether of the address
 * or of the player, ends on the error text and stays there.
 */
#include "app/videos/simple_video_player_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/navigator.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SimpleVideoPlayerPage::SimpleVideoPlayerPage(QString url, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url)) {
    setObjectName(u"simple_video_player_page"_s);
    setWindowTitle(u"فيديو"_s);
    // Black in both themes, white text.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(u"فيديو"_s, this);
    title->setObjectName(u"simple_video_title"_s);
    title->setContentsMargins(16, 12, 16, 12);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(QColor(Qt::white))));
    column->addWidget(title);
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);
    auto* spinner = new LoadingSpinner(32);
    auto* spinnerBox = new QWidget(this);
    auto* centre = new QVBoxLayout(spinnerBox);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);
    m_view = new media::VideoView(this);
    m_stack->addWidget(m_view);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(u"simple_video_error"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // A wrapping label asks for a very wide minimum while empty: it takes the page's width.
    m_errorLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_errorLabel->setContentsMargins(16, 16, 16, 16);
    m_errorLabel->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(QColor(255, 255, 255, 178))));
    m_stack->addWidget(m_errorLabel);
    // Last, since a bad address fails inside this call and needs the error label and the stack in
    // place.
    _init();
}

SimpleVideoPlayerPage::~SimpleVideoPlayerPage() {
    if (m_player)
        m_player->release();
}

void SimpleVideoPlayerPage::open(QWidget* from, const QString& url) {
    Navigator::of(from).push(new SimpleVideoPlayerPage(url));
}

bool SimpleVideoPlayerPage::isPlaying() const {
    return m_player && m_player->isPlaying();
}

// Setting m_error also keeps a late loaded signal from bringing the picture back, as that handler
// tests it.
void SimpleVideoPlayerPage::fail(const QString& text) {
    m_error = text;
    m_errorLabel->setText(text);
    m_stack->setCurrentWidget(m_errorLabel);
    // A player made before the failure is released, once out of its own signal.
    QPointer<media::VideoPlayer> player = m_player;
    // Tied to the page: if it goes before the timer fires, the call is dropped and the destructor
    // releases the player instead. After a refused address the pointer is null and nothing
    // happens.
    QTimer::singleShot(0, this, [player] {
        if (player)
            player->release();
    });
}

void SimpleVideoPlayerPage::_init() {
    const QUrl url(m_url.trimmed());
    // Only network addresses: a local file's address is never opened from a message.
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s) ||
        url.host().isEmpty()) {
        fail(u"عنوان الفيديو غير صالح"_s);
        return;
    }
    m_player = new media::VideoPlayer(this);
    m_view->setPlayer(m_player);
    m_player->setLooping(false);
    connect(m_player, &media::MediaPlayback::loaded, this, [this] {
        if (m_error.isEmpty())
            m_stack->setCurrentWidget(m_view);
    });
    connect(m_player, &media::MediaPlayback::errorOccurred, this,
            [this](const QString& message) { fail(message); });
    // The source is set after both handlers are connected, so that neither a load nor an error is
    // missed.
    m_player->setSource(url);
    m_player->play();
}

} // namespace halvio
