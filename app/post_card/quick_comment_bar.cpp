/*
 * Builds the comment row of a post card and turns taps on it into QuickCommentDialog requests.
 * build() replaces the row's content with the form that formFor() picks from the reader's rights
 * and the card's permission, and setRights() runs it again when a right changes. The picture,
 * video, sticker and voice paths first obtain a file or an address and then open the dialog with
 * it; the text path opens it with a default request. The card is held by a guarded pointer and
 * tested again after each wait, since it may be gone by then.
 */
#include "app/post_card/quick_comment_bar.h"

#include "app/post_card/post_avatar.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/quick_comment_dialog.h"
#include "app/post_card/quick_voice_recording_dialog.h"
#include "app/post_card/tap_area.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kQuickBarGrey(0x757575);

QToolButton* quickBarButton(const QString& name, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, kQuickBarGrey, 20));
    button->setIconSize({20, 20});
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Used when the context brings no picker of its own. The one instance is made on first use and
// kept until the process ends, so the reference stays valid while a pick is pending.
media::MediaPicker& quickBarDesktopPicker() {
    static auto* picker = new media::DesktopMediaPicker();
    return *picker;
}

} // namespace

// The context is kept by reference and is used again after a picker or recorder finishes, so it
// must outlive the bar and those pending steps. The reader counts as signed out at first, so
// build() leaves the bar empty and hidden until setRights() says otherwise.
QuickCommentBar::QuickCommentBar(PostCard* card, PostCardContext& context, QWidget* parent)
    : QWidget(parent)
    , m_card(card)
    , m_context(context) {
    setObjectName(u"quickCommentBar"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

// The order of the tests matters: a known right to comment wins over the permission text, which is
// read only to explain why the bar is absent. A right still unknown counts as not allowed. For a
// signed-in reader without the right, " Followers " becomes "followers" and gives FollowersOnly,
// while a word not listed here gives Empty.
QuickCommentBar::Form QuickCommentBar::formFor(bool signedIn, std::optional<bool> canComment,
                                               const QString& permission) {
    if (!signedIn)
        return Form::Empty;
    if (canComment.value_or(false))
        return Form::Bar;
    const QString value = permission.trimmed().toLower();
    if (value == u"none"_s || value == u"disabled"_s)
        return Form::Locked;
    if (value == u"followers"_s)
        return Form::FollowersOnly;
    return Form::Empty;
}

// A missing name, or one that is not a string, reads as empty and takes the fallback letter.
QString QuickCommentBar::avatarLetter(const QJsonObject& userMetadata) {
    const QString name = userMetadata.value(u"name"_s).toString();
    return name.isEmpty() ? u"م"_s : name.left(1);
}

// build() deletes the widgets in the row, so a call that changes nothing returns early and leaves
// them alone. A first call with signed out and no known right also ends here, as the constructor
// has built that form already.
void QuickCommentBar::setRights(bool signedIn, std::optional<bool> canComment) {
    if (signedIn == m_signedIn && canComment == m_canComment)
        return;
    m_signedIn = signedIn;
    m_canComment = canComment;
    build();
}

// The layout holds at most one widget, the bar's content or a notice, and deleting it takes its
// children along. The old content must go before the new is added, or both would stand side by
// side.
void QuickCommentBar::build() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read from the card at each build. If the card is gone the permission is empty, which never
    // leads to a notice.
    const QString permission = m_card ? m_card->post().commentPermission : QString();
    m_form = formFor(m_signedIn, m_canComment, permission);
    switch (m_form) {
    case Form::Empty:
        break;
    case Form::Bar:
        layout()->addWidget(buildContent());
        break;
    case Form::Locked:
        layout()->addWidget(
            buildNotice(u"lock"_s, u"قام المستخدم بقفل التعليقات على هذا المنشور"_s));
        break;
    case Form::FollowersOnly:
        layout()->addWidget(buildNotice(u"group"_s, u"Only followers can comment on this post"_s));
        break;
    }
    setVisible(m_form != Form::Empty);
}

QWidget* QuickCommentBar::buildNotice(const QString& icon, const QString& text) {
    auto* notice = new QWidget(this);
    notice->setObjectName(u"quickCommentNotice"_s);
    auto* line = new QHBoxLayout(notice);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(8);
    line->addWidget(new IconLabel(icon, 18, kQuickBarGrey, notice));
    auto* label = new QLabel(text, notice);
    label->setObjectName(u"quickCommentNoticeText"_s);
    label->setWordWrap(true);
    label->setFont(ThemeData::of(label).font({13, QFont::Normal, {}}));
    line->addWidget(label, 1);
    return notice;
}

QWidget* QuickCommentBar::buildContent() {
    auto* content = new QWidget(this);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    // Stays empty without a client or a session; the avatar then has no address and shows the
    // fallback letter.
    QJsonObject metadata;
    if (m_context.client)
        if (const auto session = m_context.client->auth().currentSession())
            metadata = session->user.userMetadata;
    const QString avatarUrl = metadata.value(u"avatar_url"_s).toString();
    auto* avatar = new PostAvatar(avatarUrl, QString(), 32, QColor(0xE3F2FD), content);
    avatar->setObjectName(u"quickCommentAvatar"_s);
    avatar->setFallbackLetter(avatarLetter(metadata));
    line->addWidget(avatar);

    auto* pill = new TapArea(content);
    pill->setObjectName(u"quickCommentField"_s);
    pill->setCursor(Qt::PointingHandCursor);
    // The pill, its hint and buttons take their look from the application's sheet (by name).
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setMinimumHeight(36);
    auto* inner = new QHBoxLayout(pill);
    inner->setContentsMargins(12, 2, 6, 2);
    inner->setSpacing(2);
    // A label, not an input: the typing happens in the dialog that a tap on the pill opens.
    auto* hint = new QLabel(u"أدخل تعليق..."_s, pill);
    hint->setObjectName(u"quickCommentHint"_s);
    hint->setFont(ThemeData::of(hint).font({13, QFont::Normal, {}}));
    inner->addWidget(hint, 1);
    connect(pill, &TapArea::tapped, this, &QuickCommentBar::_showQuickCommentDialog);

    auto* image = quickBarButton(u"quickCommentImage"_s, u"photo_camera"_s, pill);
    // The click handler does not wait for the pick; it hands the task to spawn() under a name and
    // returns.
    connect(image, &QToolButton::clicked, this,
            [this] { spawn(_showQuickCommentWithMedia(u"image"_s), u"quick image comment"_s); });
    inner->addWidget(image);
    auto* video = quickBarButton(u"quickCommentVideo"_s, u"videocam"_s, pill);
    connect(video, &QToolButton::clicked, this,
            [this] { spawn(_showQuickCommentWithMedia(u"video"_s), u"quick video comment"_s); });
    inner->addWidget(video);
    // The GIF picker is an area above the card; without it there is no sticker button.
    if (m_context.pickSticker) {
        auto* gif = quickBarButton(u"quickCommentGif"_s, u"gif"_s, pill);
        connect(gif, &QToolButton::clicked, this,
                [this] { spawn(_openStickerPicker(), u"quick sticker comment"_s); });
        inner->addWidget(gif);
    }
    auto* mic = quickBarButton(u"quickCommentMic"_s, u"mic"_s, pill);
    connect(mic, &QToolButton::clicked, this, &QuickCommentBar::_startVoiceRecording);
    inner->addWidget(mic);
    auto* send = quickBarButton(u"quickCommentSendIcon"_s, u"send"_s, pill);
    // Replaces the grey icon that quickBarButton() has just set, so that this button stands out
    // from the others.
    send->setIcon(Icons::icon(u"send"_s, QColor(0x1877F2), 20));
    // There is no text here to send yet, so this button does the same as a tap on the pill.
    connect(send, &QToolButton::clicked, this, &QuickCommentBar::_showQuickCommentDialog);
    inner->addWidget(send);
    line->addWidget(pill, 1);
    return content;
}

// Does nothing while a quick comment dialog is open in this window, so a second tap cannot stack
// another on top.
void QuickCommentBar::_showQuickCommentDialog() {
    if (!m_card || QuickCommentDialog::shownOn(this))
        return;
    QuickCommentDialog::open(m_card, m_context, {});
}

// The kind is taken by value so that it lives in the coroutine's own frame. What is needed after
// the wait is in locals too, and `this` is not used from there on, so the bar itself may be gone
// when the pick ends.
QCoro::Task<> QuickCommentBar::_showQuickCommentWithMedia(QString kind) {
    QPointer<PostCard> card = m_card;
    if (!card)
        co_return;
    // m_context is itself a reference, so this local binds to the context object and does not
    // depend on the bar.
    PostCardContext& context = m_context;
    media::MediaPicker& picker = context.picker ? *context.picker : quickBarDesktopPicker();
    const bool image = kind == u"image"_s;
    const media::MediaPicker::Kind pickKind =
        image ? media::MediaPicker::Kind::Image : media::MediaPicker::Kind::Video;
    QWidget* window = card->window();
    // No value or an empty path means that nothing was picked, and then no dialog opens.
    const std::optional<QString> picked = co_await picker.pickFile(window, pickKind);
    // The bar may have been rebuilt meanwhile; the card decides whether the dialog still opens.
    if (!card || !picked || picked->isEmpty())
        co_return;
    QuickCommentDialog::Request request;
    request.kind = image ? QuickCommentDialog::Kind::Image : QuickCommentDialog::Kind::Video;
    request.filePath = *picked;
    QuickCommentDialog::open(card, context, request);
}

// Follows the same pattern as the media pick: guarded card, local context, and no use of the bar
// after the wait. pickSticker is tested here as well as in buildContent(), because this method is
// public and can be called without the button.
QCoro::Task<> QuickCommentBar::_openStickerPicker() {
    QPointer<PostCard> card = m_card;
    if (!card || !m_context.pickSticker)
        co_return;
    PostCardContext& context = m_context;
    QWidget* window = card->window();
    const std::optional<QString> address = co_await context.pickSticker(window);
    if (!card || !address || address->isEmpty())
        co_return;
    QuickCommentDialog::Request request;
    request.kind = QuickCommentDialog::Kind::Sticker;
    // A sticker travels as an address, not as a file, so the dialog has nothing to upload for it.
    request.stickerUrl = *address;
    QuickCommentDialog::open(card, context, request);
}

void QuickCommentBar::_startVoiceRecording() {
    if (!m_card)
        return;
    // The context may supply its own recorder; otherwise the device's is used. Ownership passes to
    // the recording dialog with the move below.
    std::unique_ptr<media::AudioRecorder> recorder =
        m_context.makeRecorder ? m_context.makeRecorder()
                               : std::make_unique<media::DeviceAudioRecorder>();
    QPointer<PostCard> card = m_card;
    PostCardContext* context = &m_context;
    // The callback captures the guarded card and a pointer to the context rather than `this`, so
    // it can still open the comment dialog after the bar has gone. If the card has gone, the
    // recording is not turned into a comment.
    QuickVoiceRecordingDialog::open(card, std::move(recorder),
                                    [card, context](const QString& path, int seconds) {
                                        if (!card)
                                            return;
                                        QuickCommentDialog::Request request;
                                        request.kind = QuickCommentDialog::Kind::Voice;
                                        request.filePath = path;
                                        request.seconds = seconds;
                                        QuickCommentDialog::open(card, *context, request);
                                    });
}

} // namespace halvio
