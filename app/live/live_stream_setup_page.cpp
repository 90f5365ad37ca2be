/*
 * Runs the way from a typed description to an opened broadcast page. The dialog copies its texts
 * into members on every edit, and a true answer spawns _startBroadcast, which asks for consent,
 * fetches a token, connects a room, publishes to it and hands it to the new page. This page can be
 * destroyed during any of those waits, so the coroutine checks a QPointer to itself after each one
 * before touching a member.
 */
#include "app/live/live_stream_setup_page.h"

#include "app/core/coming_soon_overlay.h"
#include "app/core/loading_spinner.h"
#include "app/core/user_facing_error.h"
#include "app/live/live_api.h"
#include "app/live/live_logging.h"
#include "app/live/live_look.h"
#include "app/live/live_settings.h"
#include "app/live/live_stream_broadcast_page.h"
#include "app/live/live_stream_recorder.h"
#include "platform/live/live_room.h"
#include "platform/live/live_room_error.h"
#include "platform/live/local_live_room.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QPushButton* bigButton(const QString& icon, const QString& text, const QString& color,
                       QWidget* parent) {
    auto* b = new QPushButton(Icons::icon(icon, Qt::white, 22), text, parent);
    b->setMinimumHeight(48);
    b->setMinimumWidth(260);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(LiveLook::coloredButton(color));
    return b;
}

// The default room client: the local media server's, with the capture the settings name.
live::LiveRoom* localRoom(const LiveStreamRecorder& recorder, QObject* parent) {
    // The returned room is a child of the parent given here, so it is deleted with that parent
    // unless it is moved to another one first.
    live::LocalLiveRoom::Options o;
    o.source = live::LiveCapture::sourceFromSetting(LiveSettings::load().captureSource);
    // Beside the recordings, so that the capture becomes the recording by a rename.
    o.workDir = recorder.outputFolder();
    // The recorder creates this folder only in startRecording, which needs an existing room, so it
    // has to be made here before the room gets it as its work folder.
    QDir().mkpath(o.workDir);
    return new live::LocalLiveRoom(o, parent);
}

} // namespace

LiveStreamSetupPage::LiveStreamSetupPage(LiveServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"liveStreamSetupPage"_s);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(u"بدء بث مباشر"_s, this);
    title->setObjectName(u"liveSetupTitle"_s);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(16, 12, 16, 4);
    column->addWidget(title);
    column->addStretch(1);

    // Both buttons share one container so that setLoading can swap them for the spinner in a
    // single call.
    m_buttons = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setSpacing(16);
    auto* kit = bigButton(u"sensors"_s, u"بث مباشر (LiveKit)"_s, u"#FF9800"_s, m_buttons);
    kit->setObjectName(u"liveSetupStart"_s);
    connect(kit, &QPushButton::clicked, this, &LiveStreamSetupPage::_showDescriptionDialog);
    auto* real =
        bigButton(u"videocam"_s, u"بث مباشر حقيقي (قريباً)"_s, u"rgba(244,67,54,178)"_s, m_buttons);
    real->setObjectName(u"liveSetupReal"_s);
    connect(real, &QPushButton::clicked, this, &LiveStreamSetupPage::_startRealLiveStream);
    buttons->addWidget(kit, 0, Qt::AlignHCenter);
    buttons->addWidget(real, 0, Qt::AlignHCenter);
    column->addWidget(m_buttons, 0, Qt::AlignHCenter);

    m_spinner = new LoadingSpinner(36, QColor(0xFF, 0x98, 0x00), 3, this);
    m_spinner->setObjectName(u"liveSetupSpinner"_s);
    m_spinner->hide();
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

LiveStreamSetupPage::~LiveStreamSetupPage() = default;

// Hiding the container also takes the start button away, so it can't be pressed again while a room
// is connecting.
void LiveStreamSetupPage::setLoading(bool loading) {
    m_isLoading = loading;
    m_buttons->setVisible(!loading);
    m_spinner->setVisible(loading);
}

void LiveStreamSetupPage::_startRealLiveStream() {
    ComingSoonOverlay::showLiveStream(this);
}

void LiveStreamSetupPage::_showDescriptionDialog() {
    auto* content = new QWidget;
    content->setObjectName(u"liveDescriptionDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(16);
    auto* heading = new QLabel(u"وصف البث المباشر"_s, content);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.2);
    heading->setFont(hf);
    column->addWidget(heading);

    auto* descLabel = new QLabel(u"اكتب وصف البث..."_s, content);
    auto* desc = new QPlainTextEdit(content);
    desc->setObjectName(u"liveDescriptionField"_s);
    desc->setPlaceholderText(u"مثال: بث مباشر من الحدث الخاص"_s);
    desc->setPlainText(m_description);
    // Room for three lines plus 16 pixels: a line spacing of 17 gives 17 * 3 + 16 = 67.
    desc->setFixedHeight(desc->fontMetrics().lineSpacing() * 3 + 16);
    auto* descBox = new QVBoxLayout;
    descBox->setSpacing(4);
    descBox->addWidget(descLabel);
    descBox->addWidget(desc);
    column->addLayout(descBox);

    auto* tagsLabel = new QLabel(u"الهاشتاقات (اختياري)"_s, content);
    auto* tags = new QLineEdit(content);
    tags->setObjectName(u"liveHashtagsField"_s);
    tags->setPlaceholderText(u"مثال: #بث_مباشر #حدث_خاص"_s);
    tags->setText(m_hashtags);
    auto* tagsBox = new QVBoxLayout;
    tagsBox->setSpacing(4);
    tagsBox->addWidget(tagsLabel);
    tagsBox->addWidget(tags);
    column->addLayout(tagsBox);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"liveDescriptionCancel"_s);
    cancel->setFlat(true);
    auto* go = new QPushButton(u"ابدأ البث"_s, content);
    go->setObjectName(u"liveDescriptionStart"_s);
    actions->addWidget(cancel);
    actions->addWidget(go);
    column->addLayout(actions);

    // The texts live as long as the page: the dialog opens again with what was typed.
    QPointer self{this};
    // Copies both fields whichever one changed. The field pointers stay valid because the
    // connections use content, the parent of both fields, as their context; the page is checked
    // separately because the dialog may outlive it.
    const auto keep = [self, desc, tags] {
        if (!self)
            return;
        self->m_description = desc->toPlainText();
        self->m_hashtags = tags->text();
    };
    // Connected only after both fields were filled. Otherwise filling the description would run
    // keep while the hashtag field is still empty and wipe m_hashtags.
    connect(desc, &QPlainTextEdit::textChanged, content, keep);
    connect(tags, &QLineEdit::textChanged, content, keep);
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content); });
    connect(go, &QPushButton::clicked, content,
            [content] { closeDialog(content, QVariant(true)); });
    const PageResult result = showDialog(this, content);
    result.then(this, [this](const QVariant& answer) {
        // An invalid QVariant converts to false, so a dialog that ends without an answer starts
        // nothing.
        if (answer.toBool())
            spawn(_startBroadcast(), u"go live"_s);
    });
}

QCoro::Task<> LiveStreamSetupPage::_startBroadcast() {
    QPointer self{this};
    // The device's consent first; no token is asked for without both.
    bool camera = true;
    // A request function that isn't set counts as consent, since the flag keeps its initial true;
    // the microphone below works the same way.
    if (m_services.requestCamera)
        camera = co_await m_services.requestCamera();
    if (!self)
        co_return;
    bool microphone = true;
    if (m_services.requestMicrophone)
        microphone = co_await m_services.requestMicrophone();
    if (!self)
        co_return;
    // Tested after both questions, so a refused camera still leads to the microphone question, and
    // one message covers either refusal.
    if (!camera || !microphone) {
        showSnackBar(this, u"يجب منح صلاحيات الكاميرا والميكروفون"_s);
        co_return;
    }
    // Each later exit on which the page still exists has to call setLoading(false), or the buttons
    // would stay hidden.
    setLoading(true);
    LiveApi* api = m_services.api;
    // The room belongs to this page until the broadcast page takes it; it goes with the page
    // on every failure, so no camera or connection is left behind.
    QPointer<live::LiveRoom> room;
    QString failure;
    // A missing api or user sets the failure text without throwing, and so leaves through the same
    // cleanup as a failed connection.
    if (!api || !api->currentUserId()) {
        failure = u"يجب تسجيل الدخول أولاً"_s;
    } else {
        try {
            const LiveApi::RoomAccess access = co_await api->livekitToken();
            if (!self)
                co_return;
            // A makeRoom from the services takes precedence. Without one the recorder is
            // dereferenced for its output folder, so m_services.recorder must be set in that case.
            room = m_services.makeRoom ? m_services.makeRoom(this)
                                       : localRoom(*m_services.recorder, this);
            co_await room->connect(access.url, access.token);
            if (!self)
                co_return;
            // A room without a local participant skips publishing but isn't a failure: the
            // broadcast page still opens.
            if (room->hasLocalParticipant()) {
                co_await room->setCameraEnabled(true);
                if (!self)
                    co_return;
                co_await room->setMicrophoneEnabled(true);
                if (!self)
                    co_return;
            }
            qCDebug(lcLive) << "✅ تم الاتصال بغرفة البث";
        } catch (const std::exception& e) {
            // The wait may have ended in an exception after the page was destroyed, so the check
            // is needed here as well as after a normal resume.
            if (!self)
                co_return;
            failure = ErrorUtils::errorText(e);
        }
    }
    if (!failure.isEmpty()) {
        qCDebug(lcLive) << "❌ فشل بدء البث:" << failure;
        // Deleted at once instead of waiting for the parent, because this page stays open and
        // another attempt creates a new room. The QPointer is null if no room was made or it is
        // already gone.
        if (room)
            delete room.data();
        setLoading(false);
        showSnackBar(this, u"فشل بدء البث: "_s + failure);
        co_return;
    }
    // The page may have been hidden while the room connected. The room is then dropped without a
    // message, and no broadcast page opens over whatever is shown now.
    if (!isVisible() || !room) {
        if (room)
            delete room.data();
        setLoading(false);
        co_return;
    }
    auto* page = new LiveStreamBroadcastPage(m_services, room, m_description, m_hashtags);
    // Moves ownership before this page is replaced; as a child of this page, the room would be
    // deleted together with it.
    room->setParent(page);
    setLoading(false);
    // Emitted before the replacement, while this page is still in place, and regardless of whether
    // a Navigator is found.
    Q_EMIT broadcastOpened(page);
    if (auto* nav = Navigator::maybeOf(this))
        nav->replace(page);
}

} // namespace halvio
