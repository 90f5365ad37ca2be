/*
 * Shows at most one pending attachment and opens file rows outside the application. showPending
 * throws the old preview away, builds one for the sticker address or the local file, and hides the
 * strip when there is neither. The open button starts a coroutine that lets routeOf classify the
 * value and then opens it, asks first or refuses. The storage address and the opener come from
 * setOpening, which must run before a press for them to count.
 */
#include "app/comments/sheet/comment_attachment_strip.h"

#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/thread/comment_thread_rules.h"
#include "platform/media/mime_table.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

namespace halvio {

CommentAttachmentStrip::CommentAttachmentStrip(QWidget* parent)
    : QFrame(parent)
    , m_content(new QHBoxLayout) {
    setObjectName(QStringLiteral("commentAttachmentStrip"));
    // Less the margins of 8 above and below, this leaves 84 pixels for the preview, the height
    // that images are cropped to.
    setFixedHeight(100);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeData::of(this).colors.surfaceContainerHighest);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("attachmentClear"));
    close->setIcon(Icons::icon(QStringLiteral("close"), ThemeData::of(this).colors.icon, 18));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("إزالة"));
    // The strip holds no pending state of its own, so it only passes the press on; the owner
    // clears its state and calls showPending again.
    connect(close, &QToolButton::clicked, this, &CommentAttachmentStrip::cleared);
    row->addLayout(m_content, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    hide();
}

// A sticker address wins when both values are given. The type is looked at just for a local file,
// and the duration just for a voice recording.
void CommentAttachmentStrip::showPending(const std::optional<QString>& filePath,
                                         const std::optional<QString>& stickerUrl, CommentType type,
                                         std::optional<int> voiceDuration) {
    // Deleted at once, not later, so that the old preview has left m_content before the new one is
    // added. The pointer is cleared because the early return below leaves no new preview to
    // replace it.
    delete m_preview;
    m_preview = nullptr;
    if (!filePath && !stickerUrl) {
        hide();
        return;
    }
    const QColor icon = ThemeData::of(this).colors.icon;
    QString kind;
    if (stickerUrl) {
        // Chosen from the address alone; `type` plays no part on this path.
        switch (comments_sheet::stickerPreviewOf(*stickerUrl)) {
        case comments_sheet::StickerPreview::Animation: {
            // Remote animation files are not fetched for the preview; their mark stands in.
            auto* anim = new QLabel(this);
            anim->setObjectName(QStringLiteral("attachmentAnimation"));
            anim->setAlignment(Qt::AlignCenter);
            anim->setPixmap(Icons::pixmap(QStringLiteral("animation"), icon, 50));
            m_preview = anim;
            kind = QStringLiteral("animation");
            break;
        }
        case comments_sheet::StickerPreview::Image: {
            auto* image = new NetworkImage(QUrl(*stickerUrl), this);
            image->setFit(NetworkImage::Fit::Cover);
            m_preview = image;
            kind = QStringLiteral("image");
            break;
        }
        case comments_sheet::StickerPreview::FileRow:
            m_preview = filePreview(*stickerUrl);
            kind = QStringLiteral("file");
            break;
        }
    } else {
        switch (type) {
        case CommentType::Image: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            const QPixmap pm(*filePath);
            // A file that cannot be read as an image gives a null pixmap, and the label stays
            // blank. Others are scaled to cover 160 by 84 and cut from the top left: 400 by 400
            // becomes 160 by 160, of which the top 84 rows are kept.
            if (!pm.isNull())
                label->setPixmap(pm.scaled(QSize(160, 84), Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation)
                                     .copy(0, 0, 160, 84));
            m_preview = label;
            kind = QStringLiteral("localImage");
            break;
        }
        case CommentType::Voice: {
            auto* box = new QWidget(this);
            auto* row = new QHBoxLayout(box);
            auto* play = new QLabel(box);
            play->setPixmap(Icons::pixmap(QStringLiteral("play_arrow"), icon, 36));
            // Whole seconds without minutes, so 75 reads "75s"; the label is empty when the length
            // is unknown.
            auto* length =
                new QLabel(voiceDuration ? QString::number(*voiceDuration) + u's' : QString(), box);
            length->setObjectName(QStringLiteral("attachmentVoiceLength"));
            row->addStretch();
            row->addWidget(play);
            row->addWidget(length);
            row->addStretch();
            m_preview = box;
            kind = QStringLiteral("voice");
            break;
        }
        case CommentType::Video: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(Icons::pixmap(QStringLiteral("video_file"), icon, 50));
            m_preview = label;
            kind = QStringLiteral("video");
            break;
        }
        case CommentType::File:
            m_preview = filePreview(*filePath);
            kind = QStringLiteral("file");
            break;
        // These types have no file to preview. The empty widget keeps m_preview non-null for the
        // lines after the switch.
        case CommentType::Text:
        case CommentType::Sticker:
            m_preview = new QWidget(this);
            kind = QStringLiteral("none");
            break;
        }
    }
    // Set after the switch so that each kind of preview carries the same name; the property tells
    // which branch built it.
    m_preview->setObjectName(QStringLiteral("attachmentPreview"));
    m_preview->setProperty("previewKind", kind);
    m_content->addWidget(m_preview, 1);
    show();
}

// Serves stickers shown as a file as well as local files, so `value` may be a web address or a
// path.
QWidget* CommentAttachmentStrip::filePreview(const QString& value) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(Icons::pixmap(QStringLiteral("insert_drive_file"), QColor(0x9E9E9E), 40));
    auto* name = new QLabel(box);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("attachmentFileName"));
    const QString text = comments_sheet::fileRowName(value);
    // A name wider than 220 pixels ends in an ellipsis, and the tooltip keeps the whole of it.
    name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 220));
    name->setToolTip(text);
    auto* open = new QToolButton(box);
    open->setObjectName(QStringLiteral("attachmentOpen"));
    open->setIcon(Icons::icon(QStringLiteral("open_in_new"), ThemeData::of(this).colors.icon, 20));
    open->setAutoRaise(true);
    // The lambda keeps its own copy of `value`, since the reference need not outlive this call.
    connect(open, &QToolButton::clicked, this,
            [this, value] { spawn(openFileRow(value), QStringLiteral("attachment open")); });
    row->addWidget(glyph);
    row->addWidget(name, 1);
    row->addWidget(open);
    return box;
}

CommentAttachmentStrip::OpenRoute CommentAttachmentStrip::routeOf(const QString& value,
                                                                  const QUrl& storageUrl) {
    // Strict mode does not repair malformed text; such a value is invalid as an address and is
    // handled as a local path.
    const QUrl url(value, QUrl::StrictMode);
    // A one-letter scheme is a drive letter ("C:\\..."), not an address.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme() != QLatin1String("file") &&
        url.scheme().size() > 1) {
        const QString scheme = url.scheme().toLower();
        // Other schemes stop here, because the desktop would start whichever program is registered
        // for them.
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return OpenRoute::Refused;
        if (url.host().isEmpty())
            return OpenRoute::Refused;
        // Asking is the fallback: only an address accepted against the storage address skips the
        // question.
        return CommentThreadRules::isOpenableStorageAddress(value, storageUrl)
                   ? OpenRoute::Storage
                   : OpenRoute::AskFirst;
    }
    // A program picked by mistake is not started from a preview.
    const QString local = url.isLocalFile() ? url.toLocalFile() : value;
    // A file address has been turned into a plain path by now, so both forms face the same test.
    // An empty path is refused as well.
    if (local.isEmpty() || media::MimeTable::isExecutable(media::MimeTable::extensionOf(local)))
        return OpenRoute::Refused;
    return OpenRoute::LocalFile;
}

void CommentAttachmentStrip::setOpening(const QUrl& storageUrl,
                                        std::function<bool(const QUrl&)> openUrl) {
    m_storageUrl = storageUrl;
    m_openUrl = std::move(openUrl);
}

// False means the address could not be handed over; the callers turn that into a message.
bool CommentAttachmentStrip::openNow(const QUrl& url) const {
    return m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
}

// Takes the value by copy because the question below suspends the coroutine, and the file row that
// started it may be replaced meanwhile.
QCoro::Task<> CommentAttachmentStrip::openFileRow(QString value) {
    QPointer self{this};
    const QString failed = QStringLiteral("فشل فتح الملف: ");
    const OpenRoute route = routeOf(value, m_storageUrl);
    if (route == OpenRoute::Refused) {
        // Parsed again just to word the message: a value with a foreign scheme or no host is
        // called a url, the others a file.
        const QUrl url(value, QUrl::StrictMode);
        const bool address =
            url.isValid() && url.scheme().size() > 1 && url.scheme() != QLatin1String("file");
        showSnackBar(this, failed + (address ? QStringLiteral("Could not open url")
                                             : QStringLiteral("Could not open file")));
        co_return;
    }
    if (route == OpenRoute::LocalFile) {
        const QUrl url(value, QUrl::StrictMode);
        const QString local = url.isLocalFile() ? url.toLocalFile() : value;
        // fromLocalFile makes an address of a plain path, so the opener gets a URL either way.
        // Nothing is awaited on this branch, so the strip still exists here.
        if (!openNow(QUrl::fromLocalFile(local)))
            showSnackBar(this, failed + QStringLiteral("Could not open file"));
        co_return;
    }
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (route == OpenRoute::AskFirst) {
        // The whole address first: the reader decides before anything leaves the application.
        ConfirmOptions question;
        question.title = QStringLiteral("فتح الملف");
        question.message = QStringLiteral("سيُفتح هذا العنوان خارج التطبيق:\n") + url.toString();
        question.confirmText = QStringLiteral("فتح");
        question.objectName = QStringLiteral("attachmentOpenQuestion");
        question.confirmObjectName = QStringLiteral("attachmentOpenConfirm");
        question.cancelObjectName = QStringLiteral("attachmentOpenCancel");
        const bool agreed = co_await confirm(this, question);
        // The strip may be gone by the time the question closes. Declining ends without a message,
        // unlike a refusal.
        if (!self || !agreed)
            co_return;
    }
    // Reached at once for a storage address, and after a yes for other web addresses.
    if (!openNow(url))
        showSnackBar(this, failed + QStringLiteral("Could not open url"));
}

} // namespace halvio
