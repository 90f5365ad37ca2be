/*
 * Builds three stacked preview boxes from file paths and link values, and hides a box when its
 * value is empty. Each setter empties its own box and fills it afresh; the exception is a video
 * already on show, whose player is kept and given the new path. The slider's files are stored, so
 * setSliderIndex can swap the page and recolour the dots without a rebuild. The remove buttons
 * change nothing here: they emit a signal, and the box changes when the owner calls the setter
 * again.
 */
#include "app/composer/composer_attachments.h"

#include "app/composer/composer_rules.h"
#include "app/composer/local_video_preview.h"
#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A local picture cropped to fill its box.
QLabel* attachmentImage(const QString& path, QSize box) {
    // The label comes back without a parent, so the caller must put it into a layout or delete it.
    auto* label = new QLabel;
    label->setFixedSize(box);
    QImageReader reader(path);
    // Applies the orientation stored in the file, and has to be set before read(), so that the
    // crop below works on the upright picture.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        // The picture is scaled until it covers the box, then the overhang is cut equally from
        // both sides. A 4000x3000 picture for a 400x150 box becomes 400x300, and the copy starts
        // at (0, 75).
        const QImage scaled =
            image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        label->setPixmap(QPixmap::fromImage(scaled.copy((scaled.width() - box.width()) / 2,
                                                        (scaled.height() - box.height()) / 2,
                                                        box.width(), box.height())));
    } else {
        // A missing or unreadable file gives a plain filled box of the same size, so the layout
        // around it stays put.
        label->setStyleSheet(u"background:%1;"_s.arg(AppTheme::css(label, u"placeholderFill"_s)));
    }
    return label;
}

QVBoxLayout* attachmentBox(QWidget* w) {
    // Each of the three boxes gets its layout here, which is why the setters may static_cast
    // box->layout() to QVBoxLayout.
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 4, 0, 4);
    return layout;
}

// Empties the layout; a nested layout is itself its item. The widgets go later, from the
// event loop: a remove button empties its own box while it still handles the click.
void attachmentsEmpty(QLayout* layout) {
    // takeAt hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion is deferred, so without hiding it the old widget would stay visible among
            // the new ones until the event loop runs. Deleting the item leaves its widget alone.
            w->hide();
            w->deleteLater();
            delete item;
        } else if (QLayout* inner = item->layout()) {
            // The widgets of a nested layout belong to the box, not to that layout, so deleting
            // the layout alone would leave them on screen.
            attachmentsEmpty(inner);
            delete inner;
        } else {
            delete item;
        }
    }
}

} // namespace

ComposerAttachments::ComposerAttachments(QWidget* parent)
    : QWidget(parent)
    , m_media(new QWidget)
    , m_slider(new QWidget)
    , m_link(new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_media->setObjectName(u"composerMediaPreview"_s);
    m_slider->setObjectName(u"composerSliderPreview"_s);
    m_link->setObjectName(u"composerLinkPreview"_s);
    for (QWidget* w : {m_media, m_slider, m_link}) {
        attachmentBox(w);
        // Hidden explicitly, so that showing the parent doesn't bring up an empty box; a hidden
        // widget gets no room in the layout.
        w->hide();
        layout->addWidget(w);
    }
}

// Takes out the content but keeps the box's own layout for the next fill. Pointers to widgets
// inside, such as m_video or m_dots, must be reset by the caller.
void ComposerAttachments::clear(QWidget* box) {
    attachmentsEmpty(box->layout());
}

// The type picks the form: one image fills the width, several go into a grid, audio gets a name
// plate, and files of any other type, or of none, go to the video preview. An empty list hides the
// box whatever the type.
void ComposerAttachments::setMedia(const QStringList& files, std::optional<PostType> type) {
    const bool video = type == PostType::Video && !files.isEmpty();
    // The owner refreshes all the previews on any change, so this is also reached when only the
    // link or the slider changed; the player is then not rebuilt.
    if (video && m_video) {
        m_video->setPath(files.first());
        m_media->show();
        return;
    }
    clear(m_media);
    // The player has just been scheduled for deletion; a pointer left here would make the next
    // video call use it.
    m_video = nullptr;
    if (files.isEmpty()) {
        m_media->hide();
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(m_media->layout());
    // Falls back to 400 while the widget has no width and never goes below 120. The pictures get
    // fixed sizes from it, so a later resize shows only after the next setMedia.
    const int width = qMax(120, this->width() > 0 ? this->width() : 400);
    if (type == PostType::Image && files.size() == 1) {
        layout->addWidget(attachmentImage(files.first(), QSize(width, 150)));
    } else if (type == PostType::Image) {
        auto* grid = new QGridLayout;
        grid->setSpacing(4);
        // Three columns with two gaps of 4 between them: a width of 400 gives cells of 130.
        const int cell = (width - 8) / 3;
        for (int i = 0; i < files.size(); ++i) {
            QLabel* image = attachmentImage(files.at(i), QSize(cell, cell));
            grid->addWidget(image, i / 3, i % 3);
            if (i == 2 && files.size() > 3) {
                // The cover is a child of the picture, not a layout item, so it needs its geometry
                // set by hand and is deleted together with the picture.
                auto* cover = new QLabel(ComposerRules::moreImagesBadge(int(files.size())), image);
                cover->setObjectName(u"moreImagesBadge"_s);
                cover->setAlignment(Qt::AlignCenter);
                cover->setGeometry(0, 0, cell, cell);
                cover->setFont(ThemeData::of(cover).font({20, QFont::Bold, {}}));
                cover->setStyleSheet(u"QLabel{background:%1;color:%2;}"_s.arg(
                    AppTheme::css(cover, u"scrim"_s), AppTheme::css(cover, u"onScrim"_s)));
            }
        }
        layout->addLayout(grid);
    } else if (type == PostType::Audio) {
        auto* audio = new QLabel(u"ملف صوتى مرفق: "_s + QFileInfo(files.first()).fileName());
        audio->setObjectName(u"composerAudioAttachment"_s);
        audio->setAlignment(Qt::AlignCenter);
        audio->setFixedHeight(80);
        audio->setStyleSheet(u"QLabel{background:%1;border-radius:12px;color:%2;}"_s.arg(
            AppTheme::css(audio, u"infoFill"_s), AppTheme::css(audio, u"infoText"_s)));
        layout->addWidget(audio);
    } else {
        m_video = new LocalVideoPreview(files.first());
        // A child of the player, so it floats over the video's corner and goes away with it.
        auto* remove = new QToolButton(m_video);
        remove->setObjectName(u"removeVideo"_s);
        remove->setIcon(Icons::icon(u"close"_s, Qt::white, 18));
        remove->setStyleSheet(u"QToolButton{background:%1;border-radius:14px;}"_s.arg(
            AppTheme::css(remove, u"scrim"_s)));
        remove->setFixedSize(28, 28);
        remove->move(8, 8);
        connect(remove, &QToolButton::clicked, this, &ComposerAttachments::videoRemoved);
        layout->addWidget(m_video);
    }
    m_media->show();
}

void ComposerAttachments::setSlider(const QStringList& files, bool isSlider) {
    clear(m_slider);
    // These point at widgets that were just scheduled for deletion, and setSliderIndex would
    // otherwise still write to them.
    m_dots.clear();
    m_sliderImage = nullptr;
    // Without the slider flag the files are dropped, so a single emptiness check covers both cases
    // and setSliderIndex does nothing.
    m_sliderFiles = isSlider ? files : QStringList();
    if (m_sliderFiles.isEmpty()) {
        m_slider->hide();
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(m_slider->layout());
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap(u"image"_s, QColor(0x2196F3), 20));
    header->addWidget(icon);
    auto* title = new QLabel(u"سلايدر صور ("_s + QString::number(m_sliderFiles.size()) + u")"_s);
    title->setObjectName(u"sliderTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    header->addWidget(title, 1);
    auto* remove = new QToolButton;
    remove->setObjectName(u"removeSlider"_s);
    remove->setIcon(Icons::icon(u"delete"_s, QColor(0xF44336), 20));
    connect(remove, &QToolButton::clicked, this, &ComposerAttachments::sliderRemoved);
    header->addWidget(remove);
    layout->addLayout(header);
    m_sliderImage = new QLabel;
    m_sliderImage->setObjectName(u"sliderPage"_s);
    m_sliderImage->setAlignment(Qt::AlignCenter);
    m_sliderImage->setFixedHeight(140);
    m_sliderImage->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_sliderImage);
    auto* dots = new QHBoxLayout;
    // This stretch and the one after the loop keep the dots centred.
    dots->addStretch(1);
    for (int i = 0; i < m_sliderFiles.size(); ++i) {
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        m_dots.append(dot);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    layout->addLayout(dots);
    // The selector names the box itself, so its border and background don't spread to the labels
    // and the button inside.
    m_slider->setStyleSheet(
        u"#composerSliderPreview{background:%1;border:1px solid %2;"
        "border-radius:12px;}"_s.arg(AppTheme::css(m_slider, u"subtleFill"_s),
                                     AppTheme::css(m_slider, u"placeholderFill"_s)));
    m_slider->setAttribute(Qt::WA_StyledBackground);
    m_slider->show();
    // Comes last because it needs the page label and all the dots. Each rebuild therefore returns
    // to the first page.
    setSliderIndex(0);
}

void ComposerAttachments::setSliderIndex(int index) {
    if (m_sliderFiles.isEmpty() || !m_sliderImage)
        return;
    // Out-of-range pages are clamped: with 5 files, 7 becomes 4 and -1 becomes 0. The emptiness
    // check above keeps the upper bound from falling below the lower one.
    m_sliderIndex = qBound(0, index, int(m_sliderFiles.size()) - 1);
    const int width = qMax(120, this->width() > 0 ? this->width() - 16 : 400);
    // The label serves only to load and crop the file; its pixmap is taken over and the label
    // deleted, as it has no parent.
    QLabel* page = attachmentImage(m_sliderFiles.at(m_sliderIndex), QSize(width, 140));
    m_sliderImage->setPixmap(page->pixmap());
    delete page;
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setStyleSheet(u"background:%1;border-radius:4px;"_s.arg(
            i == m_sliderIndex ? AppTheme::css(ThemeData::of(m_dots[i]).colors.info)
                               : AppTheme::css(m_dots[i], u"disabledFill"_s)));
}

// The address alone decides whether the box shows. The details and the label may be missing, as
// they are while the page is still being read.
void ComposerAttachments::setLink(const std::optional<QString>& url,
                                  const std::optional<QJsonObject>& meta,
                                  const std::optional<QString>& label) {
    clear(m_link);
    if (!url) {
        m_link->hide();
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(m_link->layout());
    auto* row = new QHBoxLayout;
    // A missing key, a JSON null and a non-string value all read as an empty string here, and lead
    // to the link icon instead of a picture.
    const QString image = meta ? meta->value(u"image"_s).toString() : QString();
    if (!image.isEmpty()) {
        auto* picture = new NetworkImage(QUrl(image));
        picture->setObjectName(u"linkPreviewImage"_s);
        picture->setFixedSize(50, 50);
        picture->setFit(NetworkImage::Fit::Cover);
        row->addWidget(picture);
    } else {
        auto* icon = new QLabel;
        icon->setObjectName(u"linkPreviewIcon"_s);
        icon->setPixmap(Icons::pixmap(u"link"_s, QColor(0xF44336), 32));
        row->addWidget(icon);
    }
    const QString metaLabel = meta ? meta->value(u"label"_s).toString() : QString();
    const QString metaTitle = meta ? meta->value(u"title"_s).toString() : QString();
    const QString title =
        ComposerRules::linkTitle(metaLabel, label.value_or(QString()), metaTitle, *url);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(u"linkPreviewTitle"_s);
    // The title can come from a web page, and a QLabel left to detect the format would render
    // markup found in it.
    titleLabel->setTextFormat(Qt::PlainText);
    auto* subtitle = new QLabel(*url);
    subtitle->setObjectName(u"linkPreviewUrl"_s);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(subtitle, u"mutedText"_s)));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    m_link->setStyleSheet(u"#composerLinkPreview{border:1px solid %1;border-radius:12px;}"_s.arg(
        AppTheme::css(m_link, u"placeholderFill"_s)));
    m_link->setAttribute(Qt::WA_StyledBackground);
    m_link->show();
}

} // namespace halvio
