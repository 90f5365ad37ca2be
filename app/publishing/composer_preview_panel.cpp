/*
 * Shows what is attached to a composer in four stacked sections: media with an optional sticker, a
 * file, links and an audio clip. Each setter takes the whole state of its section, calls clear on
 * that section's box, sets whether it is visible and builds new widgets from the arguments. The
 * panel keeps no copy of that state. A click only emits a signal, so nothing disappears until the
 * receiver changes its own data and calls the setter again.
 */
#include "app/publishing/composer_preview_panel.h"

#include "app/composer/composer_rules.h"
#include "app/media/cached_image.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The radius of 12 is half the 24 pixel side, which makes the mark a circle. The colour is written
// with its alpha so that a translucent fill survives the style sheet. The mark joins no layout, so
// the caller must position it over the parent.
QToolButton* previewCloseMark(const QString& objectName, QWidget* parent, QRgb fill = 0xFFE53935) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(Icons::icon(u"close"_s, Qt::white, 14));
    b->setFixedSize(24, 24);
    b->setStyleSheet(u"QToolButton{background:%1;border-radius:12px;}"_s.arg(
        QColor::fromRgba(fill).name(QColor::HexArgb)));
    return b;
}

// Created without a parent; adding it to a box's layout gives it one, and with that an owner.
QLabel* previewTitle(const QString& text) {
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(14);
    l->setFont(f);
    return l;
}

// A square tile of a local picture, read scaled so that a huge one costs no more than its tile.
QPixmap tilePicture(const QString& path, int side) {
    QImageReader reader(path);
    // Applies the orientation stored in the picture, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so that the reader can be told to scale while it
    // reads. Expanding makes the shorter side equal to the tile: 4000x3000 with a side of 150 is
    // read as 200x150. As the target is square, a later quarter turn still covers it.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    // A file that cannot be decoded gives a null image, and the null pixmap returned for it makes
    // setMedia draw the broken picture icon.
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Cuts the middle out of the longer side: a 200x150 image with a side of 150 loses 25 pixels
    // on the left and 25 on the right.
    const QImage cropped =
        image.copy((image.width() - side) / 2, (image.height() - side) / 2,
                   std::min(side, image.width()), std::min(side, image.height()));
    return QPixmap::fromImage(cropped);
}

} // namespace

// The four boxes start without a parent and are adopted when the loop adds them to the panel's
// layout. The order in the loop is the order on screen.
ComposerPreviewPanel::ComposerPreviewPanel(QWidget* parent)
    : QWidget(parent)
    , m_media(new QWidget)
    , m_file(new QWidget)
    , m_link(new QWidget)
    , m_audio(new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_media->setObjectName(u"mediaPreview"_s);
    m_file->setObjectName(u"filePreview"_s);
    m_link->setObjectName(u"linkPreview"_s);
    m_audio->setObjectName(u"audioPreview"_s);
    for (QWidget* w : {m_media, m_file, m_link, m_audio}) {
        // Constructing the layout with the box installs it there. The setters fetch it again
        // through layout(), and two of them cast it to QVBoxLayout without a check, so the type
        // must stay the same.
        new QVBoxLayout(w);
        w->layout()->setContentsMargins(0, 0, 0, 0);
        // Hidden until a setter has something to show; a hidden box takes neither height nor
        // spacing in the column.
        w->hide();
        layout->addWidget(w);
    }
}

// takeAt hands over ownership of the layout item, hence the explicit deletes. The widgets go
// through deleteLater because a setter may run as a direct result of a click on a button in this
// very box, and that button must outlive its own signal.
void ComposerPreviewPanel::clear(QWidget* box) {
    QLayout* l = box->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        // The media tiles sit in a grid nested in the box's layout. They are children of the box,
        // not of the grid, so deleting the grid alone would leave them on screen.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* i2 = inner->takeAt(0)) {
                if (i2->widget())
                    i2->widget()->deleteLater();
                delete i2;
            }
        }
        delete item;
    }
}

// Only files that PublishingRules accepts for the preview get a tile, in their given order.
// Positions in the filtered list can therefore differ from those in the caller's list, which is
// why the tile signals carry the path and not an index.
void ComposerPreviewPanel::setMedia(const QStringList& files, bool beforeAfter,
                                    const std::optional<QString>& sticker) {
    clear(m_media);
    auto* layout = static_cast<QVBoxLayout*>(m_media->layout());
    QStringList shown;
    for (const QString& f : files)
        if (PublishingRules::shownInPreview(f))
            shown.append(f);
    // An empty sticker string counts as no sticker, so it alone does not open the section.
    const bool hasSticker = sticker && !sticker->isEmpty();
    m_media->setVisible(hasSticker || !shown.isEmpty());
    if (hasSticker) {
        layout->addWidget(previewTitle(u"الملصق المختار"_s));
        auto* box = new QWidget;
        box->setFixedHeight(160);
        auto* image = new CachedImage(QUrl(*sticker), CachedImage::Fit::Contain, -1, 160, box);
        image->setObjectName(u"stickerPreview"_s);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(image);
        // The mark is a child of the box but not in its layout, so it is placed by hand and raised
        // to lie over the picture.
        QToolButton* close = previewCloseMark(u"stickerRemove"_s, box);
        close->move(4, 4);
        close->raise();
        connect(close, &QToolButton::clicked, this, &ComposerPreviewPanel::stickerRemoved);
        layout->addWidget(box);
    }
    // With a sticker alone the section ends here, without the images title or an empty grid.
    if (shown.isEmpty())
        return;
    layout->addWidget(previewTitle(PublishingRules::imagesTitle(int(shown.size()), beforeAfter)));
    if (beforeAfter)
        layout->addWidget(
            new QLabel(u"اختر صورتين: الأولى ستكون \"قبل\"، والثانية ستكون \"بعد\""_s));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const int side = 150;
    for (int i = 0; i < shown.size(); ++i) {
        const QString path = shown.at(i);
        auto* tile = new QPushButton;
        tile->setObjectName(u"mediaTile"_s);
        tile->setFlat(true);
        tile->setFixedSize(side, side);
        tile->setToolTip(path);
        // A video is not decoded for a thumbnail: it gets a black tile with a play icon, and it is
        // the only kind whose tile reacts to a click.
        if (PublishingRules::isVideoPath(path)) {
            tile->setStyleSheet(
                u"QPushButton{background:%1;border-radius:8px;}"_s.arg(QColor(Qt::black).name()));
            tile->setIcon(Icons::icon(u"play_circle"_s, Qt::white, 56));
            tile->setIconSize(QSize(56, 56));
            auto* badge = new QLabel(u"فيديو"_s, tile);
            badge->setStyleSheet(u"color:%1;background:%2;padding:2px 6px;"_s.arg(
                QColor(Qt::white).name(), QColor::fromRgba(0x96000000).name(QColor::HexArgb)));
            // A label outside any layout has no fitted size yet. It is adjusted first, because the
            // position in the lower right corner is worked out from its width and height.
            badge->adjustSize();
            badge->move(side - badge->width() - 4, side - badge->height() - 4);
            // The path is captured by value, since the loop's copy is gone by the time of the
            // click.
            connect(tile, &QPushButton::clicked, this, [this, path] { Q_EMIT videoOpened(path); });
        } else {
            const QPixmap picture = tilePicture(path, side);
            if (!picture.isNull()) {
                tile->setIcon(QIcon(picture));
                tile->setIconSize(QSize(side, side));
            } else {
                tile->setIcon(Icons::icon(u"broken_image"_s, QColor(0x9E, 0x9E, 0x9E), 40));
            }
        }
        if (beforeAfter) {
            // The first two tiles are labelled before and after; further ones get their ordinal,
            // so the third tile (i = 2) shows 3.
            const QString text = i == 0 ? u"قبل"_s : i == 1 ? u"بعد"_s : QString::number(i + 1);
            auto* badge = new QLabel(text, tile);
            badge->setObjectName(u"beforeAfterBadge"_s);
            badge->setStyleSheet(u"color:%1;background:%2;padding:2px 6px;"_s.arg(
                QColor(Qt::white).name(), QColor::fromRgba(0xDCF4511E).name(QColor::HexArgb)));
            badge->adjustSize();
            badge->move(side - badge->width() - 4, 4);
        }
        // The mark is a button of its own inside the tile and takes the press itself, so removing
        // a video does not open it as well.
        QToolButton* close = previewCloseMark(u"mediaRemove"_s, tile);
        close->move(4, 4);
        connect(close, &QToolButton::clicked, this, [this, path] { Q_EMIT mediaRemoved(path); });
        // Two tiles to a row, filled in order: the fifth (i = 4) lands in row 2, column 0.
        grid->addWidget(tile, i / 2, i % 2);
    }
    layout->addLayout(grid);
}

// Without a file the section is hidden and the other arguments are ignored. The card is a single
// widget that owns its whole content, so the next clear removes it in one piece.
void ComposerPreviewPanel::setFile(const std::optional<File>& file, bool uploading,
                                   double progress) {
    clear(m_file);
    m_file->setVisible(file.has_value());
    if (!file)
        return;
    auto* card = new QWidget;
    card->setObjectName(u"fileCard"_s);
    auto* row = new QHBoxLayout(card);
    const QString ext = PublishingRules::extensionOf(file->name).toUpper();
    // A name without an extension gets a question mark, so the round badge is not blank.
    auto* badge = new QLabel(ext.isEmpty() ? u"?"_s : ext);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(u"background:%1;color:%2;border-radius:22px;font-weight:bold;"_s.arg(
        QColor(0x6D, 0x4C, 0x41).name(), QColor(Qt::white).name()));
    row->addWidget(badge);
    auto* column = new QVBoxLayout;
    auto* name = new QLabel(file->name);
    name->setObjectName(u"fileName"_s);
    QFont nf = name->font();
    nf.setWeight(QFont::DemiBold);
    name->setFont(nf);
    column->addWidget(name);
    auto* meta = new QLabel(PublishingRules::fileSizeText(file->size) + u" • "_s + ext);
    meta->setObjectName(u"fileMeta"_s);
    ThemeData::setRole(meta, ThemeData::Role::secondaryText);
    column->addWidget(meta);
    // Progress is taken as a fraction and shown in thousandths, which moves more smoothly than
    // whole percents: 0.375 becomes 375 of 1000.
    if (uploading) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setValue(int(progress * 1000));
        bar->setTextVisible(false);
        column->addWidget(bar);
    }
    row->addLayout(column, 1);
    auto* remove = new QToolButton;
    remove->setObjectName(u"fileRemove"_s);
    remove->setToolTip(u"حذف الملف"_s);
    remove->setIcon(Icons::icon(u"delete"_s, QColor(0xE5, 0x39, 0x35), 22));
    // The file cannot be removed while its upload is running; the button works again once the
    // setter is called with uploading false.
    remove->setEnabled(!uploading);
    connect(remove, &QToolButton::clicked, this, &ComposerPreviewPanel::fileRemoved);
    row->addWidget(remove);
    m_file->layout()->addWidget(card);
}

// Picks one of three outcomes. Inline links in the metadata come first and are listed one per row;
// without them, present metadata gives a single link card; without metadata the section is hidden,
// even if a url or label is set.
void ComposerPreviewPanel::setLinks(const PublishingRules::LinkState& links) {
    clear(m_link);
    auto* layout = static_cast<QVBoxLayout*>(m_link->layout());
    QList<QJsonObject> inline_;
    // A missing key or a value that is not an array reads as an empty array, and entries that are
    // not objects are skipped, so malformed metadata falls through to the single card.
    if (links.meta)
        for (const QJsonValue& v : links.meta->value(u"inline_links"_s).toArray())
            if (v.isObject())
                inline_.append(v.toObject());
    if (!inline_.isEmpty()) {
        m_link->show();
        layout->addWidget(previewTitle(u"الروابط المضمّنة داخل النص"_s));
        for (int i = 0; i < inline_.size(); ++i) {
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel;
            icon->setPixmap(Icons::pixmap(u"link"_s, QColor(0x1E, 0x88, 0xE5), 18));
            row->addWidget(icon);
            auto* column = new QVBoxLayout;
            auto* label = new QLabel(inline_.at(i).value(u"label"_s).toString());
            label->setStyleSheet(
                u"color:%1;font-weight:600;"_s.arg(QColor(0x1E, 0x88, 0xE5).name()));
            column->addWidget(label);
            auto* url = new QLabel(inline_.at(i).value(u"url"_s).toString());
            url->setObjectName(u"inlineLinkUrl"_s);
            ThemeData::setRole(url, ThemeData::Role::secondaryText);
            column->addWidget(url);
            row->addLayout(column, 1);
            auto* close = new QToolButton;
            close->setObjectName(u"inlineLinkRemove"_s);
            close->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 16));
            close->setAutoRaise(true);
            // The row number is captured by value; the receiver gets a zero-based position, not
            // the url.
            connect(close, &QToolButton::clicked, this, [this, i] { Q_EMIT inlineLinkRemoved(i); });
            row->addWidget(close);
            layout->addLayout(row);
        }
        // Inline links and the single card exclude each other, so the card below is not built as
        // well.
        return;
    }
    if (!links.meta) {
        m_link->hide();
        return;
    }
    m_link->show();
    const QJsonObject& meta = *links.meta;
    auto* row = new QHBoxLayout;
    // An absent image reads as an empty string; the picture is then left out and the text takes
    // its room.
    const QString image = meta.value(u"image"_s).toString();
    if (!image.isEmpty()) {
        auto* picture = new CachedImage(QUrl(image), CachedImage::Fit::Cover, 60, 60);
        picture->setFixedSize(60, 60);
        row->addWidget(picture);
    }
    auto* column = new QVBoxLayout;
    // The choice among the four candidates is made in ComposerRules; whatever is absent is passed
    // as an empty string.
    auto* title = new QLabel(
        ComposerRules::linkTitle(meta.value(u"label"_s).toString(), links.label.value_or(QString()),
                                 meta.value(u"title"_s).toString(), links.url.value_or(QString())));
    title->setObjectName(u"linkTitle"_s);
    title->setWordWrap(true);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    column->addWidget(title);
    const QString description = meta.value(u"description"_s).toString();
    if (!description.isEmpty()) {
        auto* d = new QLabel(description);
        d->setWordWrap(true);
        ThemeData::setRole(d, ThemeData::Role::secondaryText);
        column->addWidget(d);
    }
    // The address gets its own line when a label is involved. For the metadata the presence of the
    // key is enough, even if its value is empty.
    if (meta.contains(u"label"_s) || links.label) {
        auto* url = new QLabel(links.url.value_or(QString()));
        ThemeData::setRole(url, ThemeData::Role::secondaryText);
        column->addWidget(url);
    }
    row->addLayout(column, 1);
    auto* close = new QToolButton;
    close->setObjectName(u"linkClear"_s);
    close->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 16));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &ComposerPreviewPanel::linkCleared);
    row->addWidget(close);
    layout->addLayout(row);
}

// Also serves for progress: every call builds a new card from the given position and play state,
// so no reference to its widgets should be kept between calls.
void ComposerPreviewPanel::setAudio(bool shown, bool playing, qint64 positionMs,
                                    qint64 durationMs) {
    clear(m_audio);
    m_audio->setVisible(shown);
    if (!shown)
        return;
    auto* card = new QWidget;
    card->setObjectName(u"audioCard"_s);
    auto* row = new QHBoxLayout(card);
    auto* play = new QToolButton;
    play->setObjectName(u"audioPlay"_s);
    play->setFixedSize(44, 44);
    play->setIcon(Icons::icon(playing ? u"pause"_s : u"play_arrow"_s, Qt::white, 24));
    play->setStyleSheet(
        u"QToolButton{background:%1;border-radius:22px;}"_s.arg(QColor(0x43, 0xA0, 0x47).name()));
    // The button only reports the click; its icon changes when the setter is next called with the
    // other play state.
    connect(play, &QToolButton::clicked, this, &ComposerPreviewPanel::audioToggled);
    row->addWidget(play);
    auto* column = new QVBoxLayout;
    auto* title = new QLabel(u"تسجيل صوتي"_s);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    column->addWidget(title);
    auto* bar = new QProgressBar;
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    // Multiplying before the integer division keeps the fraction: 15000 of 60000 ms gives 250 of
    // 1000, where dividing first would give 0. A duration that is not known yet (0 or less) shows
    // an empty bar and avoids dividing by zero.
    bar->setValue(durationMs >= 1 ? int(1000 * positionMs / durationMs) : 0);
    column->addWidget(bar);
    auto* times = new QHBoxLayout;
    auto* position = new QLabel(PublishingRules::clipClock(positionMs));
    position->setObjectName(u"audioPosition"_s);
    auto* length = new QLabel(PublishingRules::clipClock(durationMs));
    length->setObjectName(u"audioLength"_s);
    times->addWidget(position);
    times->addStretch(1);
    times->addWidget(length);
    column->addLayout(times);
    row->addLayout(column, 1);
    auto* remove = new QToolButton;
    remove->setObjectName(u"audioRemove"_s);
    remove->setIcon(Icons::icon(u"delete"_s, QColor(0xE5, 0x39, 0x35), 22));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, &ComposerPreviewPanel::audioRemoved);
    row->addWidget(remove);
    m_audio->layout()->addWidget(card);
}

} // namespace halvio
