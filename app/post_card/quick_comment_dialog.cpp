/*
 * Shows the dialog for one quick comment and stores the comment through the comments API. open()
 * puts a dialog over a card; the constructor picks its title, preview and text field by the
 * request's kind. send() then uploads the file of a picture, video or voice comment, creates the
 * comment, updates the card and closes the dialog, while setSending() locks the buttons. It is a
 * coroutine that may outlast both the dialog and the card, so guarded pointers tell it afterwards
 * which of them is still there.
 */
#include "app/post_card/quick_comment_dialog.h"

#include "app/comments/comments_api.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/media/media_api.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/social_graph/sound_service.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/network_image.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcQuickComment, "halvio.post_card.quick_comment")

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kQuickCommentRed(0xD32F2F);

SnackBarOptions quickCommentSnack(const QColor& ground) {
    SnackBarOptions options;
    options.background = ground;
    options.textColor = Qt::white;
    return options;
}

// A picked picture, cut to cover its box.
class QuickCommentPicture : public QWidget {
public:
    QuickCommentPicture(const QImage& image, QWidget* parent)
        : QWidget(parent)
        , m_image(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales until the box is covered, then centres, so the surplus falls outside on both
        // sides. A 200 × 100 picture in a 300 × 98 box becomes 300 × 150 and is drawn from y = (98
        // - 150) / 2 = -26. The clip cuts off the rest.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled.width(), scaled.height());
        painter.setClipRect(rect());
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

QString quickCommentTitle(QuickCommentDialog::Kind kind) {
    // There is no default case, so a compiler can warn when a new kind has no title here.
    switch (kind) {
    case QuickCommentDialog::Kind::Text:
        return u"إضافة تعليق"_s;
    case QuickCommentDialog::Kind::Image:
        return u"إضافة تعليق مع صورة"_s;
    case QuickCommentDialog::Kind::Video:
        return u"إضافة تعليق مع فيديو"_s;
    case QuickCommentDialog::Kind::Sticker:
        return u"إرسال ملصق"_s;
    case QuickCommentDialog::Kind::Voice:
        return u"إرسال تسجيل صوتي"_s;
    }
    return {};
}

// Maps the dialog's kind to the type stored with the comment. Text leaves the switch and shares
// the final return, which also serves as the fallback.
CommentType quickCommentType(QuickCommentDialog::Kind kind) {
    switch (kind) {
    case QuickCommentDialog::Kind::Image:
        return CommentType::Image;
    case QuickCommentDialog::Kind::Video:
        return CommentType::Video;
    case QuickCommentDialog::Kind::Sticker:
        return CommentType::Sticker;
    case QuickCommentDialog::Kind::Voice:
        return CommentType::Voice;
    case QuickCommentDialog::Kind::Text:
        break;
    }
    return CommentType::Text;
}

} // namespace

// The post's id is copied now, so that sending does not depend on the card still being there. A
// null card leaves the id empty, and send() then returns without doing anything.
QuickCommentDialog::QuickCommentDialog(PostCard* card, PostCardContext& context, Request request,
                                       QWidget* parent)
    : QWidget(parent)
    , m_card(card)
    , m_context(context)
    , m_request(std::move(request))
    , m_postId(card ? card->post().id : QString()) {
    setObjectName(u"quickCommentDialog"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(12);
    auto* title = new QLabel(quickCommentTitle(m_request.kind), this);
    title->setObjectName(u"quickCommentTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    // A text comment has no preview, for which buildPreview() returns null.
    if (QWidget* preview = buildPreview())
        column->addWidget(preview);

    // Sticker and voice comments carry no text, so they get no field; text(), setText() and the
    // focus step below test m_field for that reason.
    const Kind kind = m_request.kind;
    if (kind == Kind::Text || kind == Kind::Image || kind == Kind::Video) {
        m_field = new QPlainTextEdit(this);
        m_field->setObjectName(u"quickCommentText"_s);
        m_field->setPlaceholderText(kind == Kind::Text ? u"اكتب تعليقك هنا..."_s
                                                       : u"اكتب تعليقك هنا... (اختياري)"_s);
        // Tab moves on to the buttons instead of putting a tab character into the comment.
        m_field->setTabChangesFocus(true);
        // A plain text editor starts its lines at the left whatever the direction.
        QTextOption option = m_field->document()->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight);
        m_field->document()->setDefaultTextOption(option);
        const int line = QFontMetrics(m_field->font()).lineSpacing();
        // Room for three lines and 16 px more: a line spacing of 15 gives a height of 61. Longer
        // text scrolls inside the field.
        m_field->setFixedHeight(line * 3 + 16);
        column->addWidget(m_field);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The dialog runs right to left, so this stretch fills the right side and pushes both buttons
    // to the left.
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"إلغاء"_s, this);
    m_cancel->setObjectName(u"quickCommentCancel"_s);
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    buttons->addWidget(m_cancel);
    m_send = new QPushButton(u"إرسال"_s, this);
    m_send->setObjectName(u"quickCommentSend"_s);
    // The spinner lies inside the button, centred by a layout of its own; setSending() empties the
    // button's text while it shows.
    auto* sendLayout = new QHBoxLayout(m_send);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new LoadingSpinner(16, palette().buttonText().color(), 2, m_send);
    m_spinner->hide();
    sendLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(send(), u"quick comment send"_s); });
    buttons->addWidget(m_send);
    column->addLayout(buttons);
    if (m_field)
        m_field->setFocus();
}

// Returns a new widget for the constructor to place, or null when the kind has nothing to preview.
QWidget* QuickCommentDialog::buildPreview() {
    const Kind kind = m_request.kind;
    if (kind == Kind::Image || kind == Kind::Video) {
        auto* box = new QWidget(this);
        box->setObjectName(u"quickCommentPreview"_s);
        box->setFixedHeight(100);
        box->setAttribute(Qt::WA_StyledBackground);
        // The selector names the box, so the border is not passed on to the picture or icon inside
        // it.
        box->setStyleSheet(
            u"#quickCommentPreview { border: 1px solid %1; border-radius: 8px; }"_s.arg(
                AppTheme::css(box, u"disabledFill"_s)));
        auto* layout = new QVBoxLayout(box);
        // Keeps the content 1 px in, so that a picture does not paint over the border.
        layout->setContentsMargins(1, 1, 1, 1);
        QImage picture;
        if (kind == Kind::Image) {
            QImageReader reader(m_request.filePath);
            // Applies the orientation stored in the file, without which a photo taken with a
            // turned camera would lie on its side.
            reader.setAutoTransform(true);
            picture = reader.read();
        }
        // The picture is null for a video, which is never decoded here, and for an image that
        // cannot be read; both show an icon instead.
        if (!picture.isNull())
            layout->addWidget(new QuickCommentPicture(picture, box));
        else
            layout->addWidget(new IconLabel(kind == Kind::Image ? u"image"_s : u"video_library"_s,
                                            40, QColor(0x9E9E9E), box),
                              0, Qt::AlignCenter);
        return box;
    }
    if (kind == Kind::Sticker) {
        auto* sticker = new NetworkImage(QUrl(m_request.stickerUrl), this);
        sticker->setObjectName(u"quickCommentSticker"_s);
        sticker->setFit(NetworkImage::Fit::Contain);
        sticker->setFixedHeight(140);
        auto* broken = new IconLabel(u"emoji_emotions"_s, 48, QColor(0x9E9E9E), this);
        broken->setObjectName(u"quickCommentStickerBroken"_s);
        broken->hide();
        // Exactly one of the two is meant to show: an error swaps the sticker for the icon, and a
        // later change to another state swaps them back.
        connect(sticker, &NetworkImage::stateChanged, this,
                [sticker, broken](NetworkImage::State state) {
                    const bool failed = state == NetworkImage::State::Error;
                    sticker->setVisible(!failed);
                    broken->setVisible(failed);
                });
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding both widgets to this layout makes them children of the box, so they go away
        // together with it.
        layout->addWidget(sticker);
        layout->addWidget(broken, 0, Qt::AlignCenter);
        return box;
    }
    if (kind == Kind::Voice) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconLabel(u"mic"_s, 56, kQuickCommentRed, box), 0, Qt::AlignCenter);
        auto* length =
            new QLabel(u"مدة التسجيل: "_s + QString::number(m_request.seconds) + u"s"_s, box);
        length->setObjectName(u"quickCommentVoiceLength"_s);
        length->setAlignment(Qt::AlignCenter);
        layout->addWidget(length);
        return box;
    }
    return nullptr;
}

// Builds the content without a parent and hands it to showDialog() over the card. Without a card
// there is nothing to comment on, and the result is null.
QuickCommentDialog* QuickCommentDialog::open(PostCard* card, PostCardContext& context,
                                             Request request) {
    if (!card)
        return nullptr;
    auto* content = new QuickCommentDialog(card, context, std::move(request));
    showDialog(card, content);
    return content;
}

QuickCommentDialog* QuickCommentDialog::shownOn(QWidget* context) {
    if (!context)
        return nullptr;
    // Goes through the overlays of the whole window and searches each to any depth, so a dialog
    // opened from another card in the same window counts as well.
    for (QWidget* entry : Overlay::entries(context->window()))
        if (auto* dialog = entry->findChild<QuickCommentDialog*>())
            return dialog;
    return nullptr;
}

// Empty for kinds without a field, so sticker and voice comments are sent with empty content.
QString QuickCommentDialog::text() const {
    return m_field ? m_field->toPlainText() : QString();
}

void QuickCommentDialog::setText(const QString& text) {
    if (m_field)
        m_field->setPlainText(text);
}

// Files are grouped by post, named by the time and keep the extension after the last dot, letter
// case included: post "p1", time 5 and "/tmp/a.b.JPG" give "comments/p1/5.JPG".
QString QuickCommentDialog::mediaStoragePath(const QString& postId, qint64 ms,
                                             const QString& filePath) {
    const qsizetype dot = filePath.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : filePath.mid(dot + 1);
    return u"comments/"_s + postId + u'/' + QString::number(ms) + u'.' + extension;
}

// Named by the time alone, without the post's id: 5 gives "comments/voice/voice_comment_5.m4a".
QString QuickCommentDialog::voiceStoragePath(qint64 ms) {
    return u"comments/voice/voice_comment_"_s + QString::number(ms) + u".m4a"_s;
}

// The message handed to ErrorUtils as the fallback for a failed send. Text, picture and video
// share the last one.
QString QuickCommentDialog::fallbackMessage() const {
    switch (m_request.kind) {
    case Kind::Sticker:
        return u"فشل إرسال الملصق"_s;
    case Kind::Voice:
        return u"فشل إرسال التعليق"_s;
    case Kind::Text:
    case Kind::Image:
    case Kind::Video:
        break;
    }
    return u"خطأ في إضافة التعليق"_s;
}

// m_sending is what send() tests to refuse a second run; the disabled buttons only make that
// visible. A failure switches it off again, while success closes the dialog instead.
void QuickCommentDialog::setSending(bool sending) {
    m_sending = sending;
    m_send->setEnabled(!sending);
    m_cancel->setEnabled(!sending);
    m_send->setText(sending ? QString() : u"إرسال"_s);
    m_spinner->setVisible(sending);
}

QCoro::Task<> QuickCommentDialog::send() {
    if (m_sending)
        co_return;
    const Kind kind = m_request.kind;
    const QString content = text().trimmed();
    // Only a text comment needs content; beside a picture or a video the text is optional.
    if (kind == Kind::Text && content.isEmpty())
        co_return;
    // These early exits come before setSending(true), so the buttons stay usable.
    if (!m_context.comments || !m_context.media || m_postId.isEmpty())
        co_return;
    // Either widget may be destroyed during a wait. The failure branch and the steps after storing
    // test `self` before touching the dialog and `card` before touching the card.
    QPointer self{this};
    QPointer<PostCard> card = m_card;
    // The API pointers and the post's id are copied before the first wait, so using them after the
    // upload does not go through the dialog.
    CommentsApi* comments = m_context.comments;
    MediaApi* media = m_context.media;
    const QString postId = m_postId;
    const QString path = m_request.filePath;
    // A recording may have been removed since it was made. The check comes before anything is
    // locked or uploaded, and the dialog stays open.
    if (kind == Kind::Voice && !QFileInfo(path).isFile()) {
        if (card)
            showSnackBar(card, u"ملف التسجيل غير موجود"_s, quickCommentSnack(kQuickCommentRed));
        co_return;
    }
    setSending(true);
    // Worked out before the first wait, because it reads the request from the dialog, which may be
    // gone by the time an error is caught.
    const QString fallback = fallbackMessage();
    CommentAttachments attachments;
    try {
        if (kind == Kind::Image || kind == Kind::Video || kind == Kind::Voice) {
            // Inside the try, so an exception from reading the file ends in the same message as a
            // failed upload or a failed createComment().
            const QByteArray bytes = media->readLocalFile(path);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const QString storage =
                kind == Kind::Voice ? voiceStoragePath(now) : mediaStoragePath(postId, now, path);
            const QString address = co_await media->uploadMedia(bytes, storage);
            if (kind == Kind::Voice) {
                attachments.voiceUrl = address;
                attachments.voiceDuration = m_request.seconds;
            } else {
                attachments.mediaUrl = address;
            }
        } else if (kind == Kind::Sticker) {
            // The sticker already has an address, so it goes into the comment as it is.
            attachments.mediaUrl = m_request.stickerUrl;
        }
        const CommentType type = quickCommentType(kind);
        co_await comments->createComment(content, postId, type, attachments);
    } catch (const std::exception& error) {
        const QString message = ErrorUtils::userFriendlyMessage(error, fallback);
        qCDebug(lcQuickComment) << "quick comment failed:" << ErrorUtils::errorText(error);
        // Without the dialog there are no buttons to unlock, and the failure is only logged.
        if (!self)
            co_return;
        // The text in the field is untouched, so the reader can press Send again without retyping
        // it.
        setSending(false);
        if (card)
            showSnackBar(card, message, quickCommentSnack(kQuickCommentRed));
        Q_EMIT sendFailed(message);
        co_return;
    }
    // Stored: the card's copy follows (a voice comment is only counted, as nothing else of the
    // post changes with it).
    if (card) {
        // This stands outside the try: the comment is already stored, so an error while updating
        // the card is not reported as a failed comment.
        if (kind == Kind::Voice)
            card->_countQuickComment();
        else
            co_await card->_refreshAfterComment();
    }
    // Comes before the test of `self`, so the sound plays even if the dialog has gone. These two
    // kinds get the sound, the others the message at the end.
    if (kind == Kind::Sticker || kind == Kind::Voice)
        SoundService::instance().playSuccessSound();
    if (!self)
        co_return;
    // Emitted while the dialog is still open, so receivers can still read from it.
    Q_EMIT sent();
    closeDialog(this);
    // Uses only locals, so it does not rely on the dialog surviving closeDialog(); the card is
    // tested again because it may have gone during the refresh.
    if (card && kind != Kind::Sticker && kind != Kind::Voice)
        showSnackBar(card, u"تم إضافة التعليق بنجاح"_s);
}

} // namespace halvio
