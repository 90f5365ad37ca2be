/*
 * Draws the media part of a comment as a picture, a video placeholder, an animation or a file row,
 * and reacts to clicks on it. The form is worked out once in the constructor and decides which
 * widget is built; without media the block hides itself. A click on a picture goes through
 * activate to the full view, and the file row's button starts _openFile, which asks first. The
 * full view, the file button and the animation loader each check the address against the project's
 * storage before using it.
 */
#include "app/comments/thread/comment_media_block.h"

#include "app/comments/thread/comment_image_dialog.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/core/app_theme.h"
#include "app/post_card/post_card_rules.h"
#include "platform/async/post_to_event_loop.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCommentMedia, "halvio.comments.media")

namespace halvio {

namespace {

// Has the same height of 150 as the media it stands in for, so the comment keeps its height when
// loading fails.
QWidget* mediaBrokenBox(QWidget* parent) {
    auto* box = new QLabel(parent);
    box->setObjectName(u"commentMediaBroken"_s);
    box->setFixedHeight(150);
    box->setAlignment(Qt::AlignCenter);
    // A plain label doesn't paint its palette's window colour by itself; without this the grey
    // ground would be missing.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    box->setPalette(pal);
    box->setPixmap(Icons::pixmap(u"broken_image"_s, QColor(0x9E, 0x9E, 0x9E), 40,
                                 parent->devicePixelRatioF()));
    return box;
}

} // namespace

// The form and the address are read from m_comment, not from the parameter, which has been moved
// from by then; m_comment must therefore be declared before them. A comment without a media
// address gets an empty one.
CommentMediaBlock::CommentMediaBlock(Comment comment, CommentThreadContext& context,
                                     QWidget* parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_context(context)
    , m_form(CommentThreadRules::mediaFormOf(m_comment))
    , m_address(m_comment.mediaUrl.value_or(QString())) {
    setObjectName(u"commentMediaBlock"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    switch (m_form) {
    case CommentThreadRules::MediaForm::Image: {
        auto* image = new NetworkImage(QUrl(m_address), this);
        image->setObjectName(u"commentMediaImage"_s);
        image->setFit(NetworkImage::Fit::Cover);
        image->setCornerRadius(8);
        image->setFixedHeight(150);
        image->setCursor(Qt::PointingHandCursor);
        // Lets clicks fall through to this block, whose mouseReleaseEvent opens the picture.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(image);
        QPointer<QVBoxLayout> column(col);
        connect(image, &NetworkImage::stateChanged, this, [this, image, column](auto state) {
            if (state != NetworkImage::State::Error || !column)
                return;
            // The image is hidden and not deleted, because its own signal is what runs this code.
            image->hide();
            column->addWidget(mediaBrokenBox(this));
        });
        break;
    }
    // Shows a play symbol only: activate does nothing for this form.
    case CommentThreadRules::MediaForm::VideoPlaceholder: {
        auto* box = new QLabel(this);
        box->setObjectName(u"commentMediaVideo"_s);
        box->setFixedHeight(150);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(
            u"background:%1;border-radius:8px;"_s.arg(AppTheme::css(box, u"mediaBackdrop"_s)));
        box->setPixmap(Icons::pixmap(u"play_circle"_s, Qt::white, 50, devicePixelRatioF()));
        col->addWidget(box);
        break;
    }
    case CommentThreadRules::MediaForm::Animation: {
        // The box takes its height at once and gets its content from loadAnimation, which may
        // finish much later.
        auto* box = new QWidget(this);
        box->setObjectName(u"commentMediaAnimation"_s);
        box->setFixedHeight(150);
        auto* centre = new QHBoxLayout(box);
        centre->setContentsMargins(0, 0, 0, 0);
        col->addWidget(box);
        loadAnimation(box);
        break;
    }
    case CommentThreadRules::MediaForm::File:
        col->addWidget(_buildFileWidget());
        break;
    case CommentThreadRules::MediaForm::None:
        hide();
        break;
    }
}

QWidget* CommentMediaBlock::_buildFileWidget() {
    auto* box = new QFrame(this);
    box->setObjectName(u"commentFileRow"_s);
    // The dark theme draws the row's name light: the row darkens with it.
    const bool dark = ThemeData::of(this).isDark();
    // The selector names this one frame, so the border and ground are not passed on to the labels
    // inside it.
    box->setStyleSheet(
        u"#commentFileRow{background:%1;border:1px solid %2;border-radius:8px;}"_s.arg(
            AppTheme::css(box, u"subtleFill"_s), AppTheme::css(box, u"placeholderFill"_s)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(
        Icons::pixmap(u"insert_drive_file"_s, QColor(0x75, 0x75, 0x75), 36, devicePixelRatioF()));
    row->addWidget(glyph);
    auto* name = new QLabel(box);
    name->setObjectName(u"commentFileName"_s);
    // The name comes from the comment's address; as plain text, any markup in it is shown
    // literally.
    name->setTextFormat(Qt::PlainText);
    const QString fileName = CommentThreadRules::fileNameOf(m_address);
    name->setText(fileName);
    name->setToolTip(fileName);
    name->setMinimumWidth(0);
    // An ignored width lets a long name be cut to the space left instead of widening the row; the
    // tooltip holds the full name.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = name->font();
    f.setPixelSize(14);
    name->setFont(f);
    setCommentTextColour(name, dark ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x21, 0x21, 0x21));
    row->addWidget(name, 1);
    auto* open = new QToolButton(box);
    open->setObjectName(u"commentFileOpen"_s);
    open->setAutoRaise(true);
    // Changes only the icon and the tooltip here. _openFile works out the same answer again before
    // it acts.
    const bool program = PostCardRules::isExecutableAttachment(fileName);
    open->setToolTip(program ? u"تنزيل"_s : u"فتح"_s);
    open->setIcon(
        Icons::icon(program ? u"download"_s : u"open_in_new"_s, QColor(0x42, 0x42, 0x42), 20));
    connect(open, &QToolButton::clicked, this, [this] { spawn(_openFile(), u"comment file"_s); });
    row->addWidget(open);
    return box;
}

// Fills `box` with either the animation or the broken picture: at once when the address is refused
// or the file is cached, otherwise when the download ends.
void CommentMediaBlock::loadAnimation(QWidget* box) {
    // The animation is played from a file: fetched once into the cache folder.
    static auto* network = deleteWhenApplicationGoes(new QNetworkAccessManager());
    // Only the project's own files reach the animation parser: the address is another user's
    // choice, and the GIF service's stickers are still pictures.
    const QUrl url(m_address);
    if (!CommentThreadRules::isOpenableStorageAddress(m_address, m_context.storageUrl)) {
        box->layout()->addWidget(mediaBrokenBox(box));
        return;
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/comment_stickers"_s;
    // The hash turns an address of any length into 40 hex digits that are valid in a file name,
    // and the same address always leads to the same cached file.
    const QString path =
        folder + u'/' +
        QString::fromLatin1(
            QCryptographicHash::hash(m_address.toUtf8(), QCryptographicHash::Sha1).toHex()) +
        u".json"_s;
    // The box may be gone by the time `show` runs, so it is held by a guarded pointer.
    QPointer<QWidget> target(box);
    const auto show = [target, path](bool ok) {
        if (!target)
            return;
        if (ok)
            target->layout()->addWidget(new LottieView(path, QString(), QSize(150, 150), target));
        else
            target->layout()->addWidget(mediaBrokenBox(target));
    };
    // An existing file counts as complete, because the download below puts it under this name only
    // after everything was written.
    if (QFile::exists(path)) {
        show(true);
        return;
    }
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    // The reply belongs to the box, so deleting the box also ends a running download.
    reply->setParent(box);
    // The address is another user's choice and the file goes to the animation parser: an
    // animation past the limit is cut off as it arrives.
    constexpr qint64 kMaxStickerBytes = 2 * 1024 * 1024;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64 total) {
        // The total is -1 while the server gives no length, so the bytes received are checked as
        // well. Exactly 2 MiB, 2097152 bytes, still passes. abort makes the reply finish with an
        // error, which leads to the broken picture below.
        if (got > kMaxStickerBytes || total > kMaxStickerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, box, [reply, folder, path, show] {
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
        bool ok = false;
        if (reply->error() == QNetworkReply::NoError) {
            QDir().mkpath(folder);
            // QSaveFile writes to a temporary file and renames it on commit. A failed write makes
            // commit return false, and no half-written animation stays in the cache.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(reply->readAll());
                ok = file.commit();
            }
        }
        show(ok);
    });
}

void CommentMediaBlock::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the block and released outside doesn't count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void CommentMediaBlock::activate() {
    if (m_form == CommentThreadRules::MediaForm::Image)
        _showFullImage(m_address);
}

// Shared by the picture and the file button for addresses outside the project's storage.
void CommentMediaBlock::refuse() {
    SnackBarOptions options;
    options.background = QColor(0xFF, 0x98, 0x00);
    options.textColor = Qt::white;
    showSnackBar(this, u"لا يمكن فتح هذا الملف"_s, options);
}

void CommentMediaBlock::_showFullImage(const QString& address) {
    // Only pictures of the project's storage get the full view; others stay in the card.
    if (!CommentThreadRules::isOpenableStorageAddress(address, m_context.storageUrl)) {
        refuse();
        return;
    }
    CommentImageDialog::show(this, address);
}

// Checks the address, asks the reader, then either downloads or opens. Programs take the download
// branch and return before the code that opens an address.
QCoro::Task<> CommentMediaBlock::_openFile() {
    // The question can stay open while the comment list is rebuilt, so the block may be gone when
    // the answer arrives; it is checked before any member is used again.
    QPointer self{this};
    if (!CommentThreadRules::isOpenableStorageAddress(m_address, m_context.storageUrl)) {
        refuse();
        co_return;
    }
    const QUrl url(m_address);
    const QString fileName = CommentThreadRules::fileNameOf(m_address);
    const bool program = PostCardRules::isExecutableAttachment(fileName);
    ConfirmOptions question;
    question.objectName = u"commentFileQuestion"_s;
    question.confirmObjectName = u"commentFileConfirm"_s;
    question.cancelObjectName = u"commentFileCancel"_s;
    if (program) {
        // A program from someone else is only ever saved, never run from here.
        question.title = u"تنزيل ملف تنفيذي"_s;
        question.message = u"قد يشغّل هذا الملف برامج على جهازك. سيُحفظ في مجلد التنزيلات دون "
                           u"أن يُفتح. هل تريد تنزيله؟"_s;
        question.confirmText = u"تنزيل"_s;
    } else {
        question.title = u"فتح الملف"_s;
        question.message = u"سيُفتح الملف "_s + fileName + u" في برنامج آخر. هل تريد المتابعة؟"_s;
        question.confirmText = u"فتح"_s;
    }
    const bool agreed = co_await confirm(this, question);
    if (!self || !agreed)
        co_return;
    if (program) {
        // The download callback is optional and is tested before the call.
        if (m_context.downloadFile)
            m_context.downloadFile(url, fileName);
        showSnackBar(this, u"جاري تنزيل الملف إلى مجلد التنزيلات"_s);
        co_return;
    }
    // A missing callback and one that returns false are treated alike. The query is left out of
    // the log, since it can carry an access token.
    if (!m_context.openUrl || !m_context.openUrl(url))
        qCDebug(lcCommentMedia) << "Failed to open file url:" << url.toString(QUrl::RemoveQuery);
}

} // namespace halvio
