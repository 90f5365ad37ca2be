#include "app/comments/sheet/comment_attachment_strip.h"

#include "app/comments/sheet/comments_sheet_rules.h"
#include "platform/media/mime_table.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QUrl>

#include <stdexcept>

namespace halvio {

CommentAttachmentStrip::CommentAttachmentStrip(QWidget* parent)
    : QFrame(parent)
    , m_content(new QHBoxLayout) {
    setObjectName(QStringLiteral("commentAttachmentStrip"));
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
    connect(close, &QToolButton::clicked, this, &CommentAttachmentStrip::cleared);
    row->addLayout(m_content, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    hide();
}

void CommentAttachmentStrip::showPending(const std::optional<QString>& filePath,
                                         const std::optional<QString>& stickerUrl, CommentType type,
                                         std::optional<int> voiceDuration) {
    delete m_preview;
    m_preview = nullptr;
    if (!filePath && !stickerUrl) {
        hide();
        return;
    }
    const QColor icon = ThemeData::of(this).colors.icon;
    QString kind;
    if (stickerUrl) {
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
        case CommentType::Text:
        case CommentType::Sticker:
            m_preview = new QWidget(this);
            kind = QStringLiteral("none");
            break;
        }
    }
    m_preview->setObjectName(QStringLiteral("attachmentPreview"));
    m_preview->setProperty("previewKind", kind);
    m_content->addWidget(m_preview, 1);
    show();
}

QWidget* CommentAttachmentStrip::filePreview(const QString& value) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(Icons::pixmap(QStringLiteral("insert_drive_file"), QColor(0x9E9E9E), 40));
    auto* name = new QLabel(box);
    name->setObjectName(QStringLiteral("attachmentFileName"));
    const QString text = comments_sheet::fileRowName(value);
    name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 220));
    name->setToolTip(text);
    auto* open = new QToolButton(box);
    open->setObjectName(QStringLiteral("attachmentOpen"));
    open->setIcon(Icons::icon(QStringLiteral("open_in_new"), ThemeData::of(this).colors.icon, 20));
    open->setAutoRaise(true);
    connect(open, &QToolButton::clicked, this, [this, value] {
        try {
            openValue(value);
        } catch (const std::exception& e) {
            showSnackBar(this, QStringLiteral("فشل فتح الملف: ") + QString::fromUtf8(e.what()));
        }
    });
    row->addWidget(glyph);
    row->addWidget(name, 1);
    row->addWidget(open);
    return box;
}

void CommentAttachmentStrip::openValue(const QString& value) {
    const QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme() != QLatin1String("file") &&
        url.scheme().size() > 1) {
        const QString scheme = url.scheme().toLower();
        if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
            !QDesktopServices::openUrl(url))
            throw std::runtime_error("Could not open url");
        return;
    }
    // A program picked by mistake is not started from a preview.
    const QString local = url.isLocalFile() ? url.toLocalFile() : value;
    if (media::MimeTable::isExecutable(media::MimeTable::extensionOf(local)) ||
        !QDesktopServices::openUrl(QUrl::fromLocalFile(local)))
        throw std::runtime_error("Could not open file");
}

} // namespace halvio
