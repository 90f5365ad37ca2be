/*
 * Lays out the avatar, the prompt and the camera button once, in the constructor. A left click on
 * the bar runs m_onTap, while the camera button is a widget of its own. Colours taken from the
 * theme are set in callbacks registered with AppTheme. The avatar address is settled during
 * construction, so a later change of it needs a new bar.
 */
#include "app/composer/drafts/post_create_bar.h"

#include "app/core/app_theme.h"
#include "app/media/quick_camera_fab.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The ":/" prefix points into Qt's resource system, which QFile::exists() can test like a file on
// disk.
const QString kCameraAsset = u":/assets/camera/camera.svg"_s;

} // namespace

PostCreateBar::PostCreateBar(QString avatarUrl, std::function<void()> onTap, Services services,
                             QWidget* parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap)) {
    setObjectName(u"post_create_bar"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    // Coloured again on a theme switch: the bar stays a card of the page in dark mode.
    AppTheme::onThemeChange(this, [this] {
        // The id selector keeps the card colour and the rounding off the widgets inside the bar.
        setStyleSheet(u"#post_create_bar{background:%1;border-radius:12px;}"_s.arg(
            ThemeData::of(this).colors.card.name()));
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 20));
    // The bar takes ownership of the shadow. A widget holds one graphics effect at a time, so
    // setting another on the bar would remove it.
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    // The address passed in wins, and the metadata is asked only when that is empty. If both are
    // empty, the person icon fills the same 40 by 40 space, so the prompt keeps its place.
    if (avatarUrl.isEmpty() && services.metadataAvatar)
        avatarUrl = services.metadataAvatar();
    m_shownAvatar = avatarUrl;
    if (!avatarUrl.isEmpty()) {
        auto* image = new NetworkImage(QUrl(avatarUrl), this);
        image->setObjectName(u"post_create_bar_avatar"_s);
        image->setCircle(true);
        image->setFixedSize(40, 40);
        row->addWidget(image);
    } else {
        auto* icon = new QLabel(this);
        icon->setObjectName(u"post_create_bar_person"_s);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"person"_s, Qt::white, 24));
        AppTheme::onThemeChange(icon, [icon] {
            icon->setStyleSheet(u"background:%1;border-radius:20px;"_s.arg(
                AppTheme::css(icon, u"placeholderFill"_s)));
        });
        row->addWidget(icon);
    }

    auto* prompt = new QLabel(u"ما جديدك اليوم؟"_s, this);
    prompt->setObjectName(u"post_create_bar_prompt"_s);
    // Absolute: a plain right in this right-to-left bar would be mirrored to the left.
    prompt->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont font = prompt->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    prompt->setFont(font);
    AppTheme::onThemeChange(prompt, [prompt] {
        prompt->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(prompt, u"promptText"_s)));
    });
    // The stretch gives the prompt the spare width, which pushes the camera button to the far
    // edge.
    row->addWidget(prompt, 1);

    // Both services are needed for the button; with either one null there is none, and
    // cameraButton() returns null.
    if (services.media && services.posts) {
        m_camera = new QuickCameraFab(*services.media, *services.posts,
                                      QuickCameraFab::Options{.camera = services.camera}, this);
        m_camera->setObjectName(u"post_create_bar_camera"_s);
        m_camera->setFixedSize(34, 34);
        m_camera->setIconSize({34, 34});
        m_camera->setStyleSheet(u"QToolButton{background:transparent;border:none;}"_s);
        // QIcon reports no error for a missing file, so the asset is tested first and a drawn icon
        // takes its place if needed.
        if (QFile::exists(kCameraAsset))
            m_camera->setIcon(QIcon(kCameraAsset));
        else
            m_camera->setIcon(Icons::icon(u"photo_camera"_s, QColor(0x1E88E5), 30));
        row->addWidget(m_camera);
    }
}

void PostCreateBar::mousePressEvent(QMouseEvent* event) {
    // Taken here so that the release comes back to this widget.
    event->accept();
}

void PostCreateBar::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the bar cancels the click. m_onTap is tested because calling an empty
    // std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
}

} // namespace halvio
