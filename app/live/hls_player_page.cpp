/*
 * Builds a small page with an address field, a play button, a message line and a video area, and
 * plays what the user types. Both the button and the Enter key go through playAddress, which
 * checks the address before the player sees it. A refused address and a playback error share the
 * one message line, which a newly accepted address clears.
 */
#include "app/live/hls_player_page.h"

#include "platform/media/video_player.h"
#include "platform/media/video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

HlsPlayerPage::HlsPlayerPage(QWidget* parent)
    : QWidget(parent)
    , m_player(new media::VideoPlayer(this)) {
    setObjectName(u"hlsPlayerPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    auto* title = new QLabel(u"HLS Player"_s, this);
    title->setObjectName(u"hlsPlayerTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(u"hlsAddress"_s);
    m_address->setPlaceholderText(u"عنوان البث (m3u8)"_s);
    // An address reads left to right even where the interface runs right to left.
    m_address->setLayoutDirection(Qt::LeftToRight);
    auto* play = new QPushButton(u"تشغيل"_s, this);
    play->setObjectName(u"hlsPlay"_s);
    connect(play, &QPushButton::clicked, this, [this] { playAddress(m_address->text()); });
    connect(m_address, &QLineEdit::returnPressed, this, [this] { playAddress(m_address->text()); });
    row->addWidget(m_address, 1);
    row->addWidget(play);
    column->addLayout(row);
    m_message = new QLabel(this);
    m_message->setObjectName(u"hlsMessage"_s);
    column->addWidget(m_message);
    m_view = new media::VideoView(this);
    m_view->setObjectName(u"hlsVideo"_s);
    m_view->setPlayer(m_player);
    m_view->setMinimumHeight(200);
    column->addWidget(m_view, 1);
    connect(m_player, &media::MediaPlayback::errorOccurred, this,
            [this](const QString& message) { m_message->setText(message); });
}

HlsPlayerPage::~HlsPlayerPage() {
    // The handlers are cut first, so an error raised while the player is let go cannot reach a
    // page already being taken down.
    QObject::disconnect(m_player, nullptr, this, nullptr);
    m_player->discard();
}

bool HlsPlayerPage::playAddress(const QString& address) {
    const QUrl url(address.trimmed());
    // Only web addresses: nothing local or of another scheme is opened from here.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) ||
        url.host().isEmpty()) {
        m_message->setText(u"أدخل عنوان http أو https صالحًا"_s);
        return false;
    }
    // Cleared before the start, so that an error from the new source is not wiped. A refused
    // address returns earlier and leaves the running stream as it is.
    m_message->clear();
    m_player->setSource(url);
    m_player->play();
    return true;
}

} // namespace halvio
