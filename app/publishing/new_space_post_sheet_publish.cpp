// The main composer's publish: the content test, the post settings page, the publish of the
// sheet's content, the place check and the hand-over of the published post.
#include "app/composer/composer_publisher.h"
#include "app/core/error_utils.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_drafts.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/space_post_publishing.h"
#include "platform/store/box.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Carries a post from the tap on the button to the closed sheet: it tests the content, reads the
// user's default permissions, shows the settings page, then copies the sheet's fields into a draft
// and hands that to m_publishing. Both public entries go through m_publishFlight, so a second call
// joins the running one. The sheet can go away during a wait, so a QPointer is tested before
// members are used again. A failed publish leaves the sheet open with its fields; after a
// successful one the run can only warn, discard drafts, close and call back.
QCoro::Task<> NewSpacePostSheet::_createPost() {
    return m_publishFlight.run([this] { return createPostRun(); });
}

QCoro::Task<> NewSpacePostSheet::_publishPostWithOptions(PostPublishOptions options) {
    return m_publishFlight.run([this, options] { return publishRun(options); });
}

QCoro::Task<> NewSpacePostSheet::createPostRun() {
    QPointer self{this};
    // Tested here so that an empty post does not open the settings page; publishRun tests again
    // because it can also be entered without that page.
    if (!PublishingRules::hasContent(content())) {
        notify(u"يرجى كتابة محتوى أو إضافة وسائط قبل المتابعة"_s);
        co_return;
    }
    if (const auto refusal = PublishingRules::textRefusal(text())) {
        notify(*refusal, 0xFFC62828);
        co_return;
    }
    // These defaults stand when there is no fetchSettings, when it throws, or when a key is
    // missing or not a string.
    QString comment = u"everyone"_s;
    QString visibility = u"everyone"_s;
    if (m_services.fetchSettings) {
        try {
            const QJsonObject settings = co_await m_services.fetchSettings();
            comment = settings.value(u"comment_permission"_s).toString(u"everyone"_s);
            visibility = settings.value(u"post_visibility"_s).toString(u"everyone"_s);
            // A stored "public" is turned into "everyone", the value the defaults use, so the page
            // gets one word for both.
            if (visibility == u"public"_s)
                visibility = u"everyone"_s;
        } catch (const std::exception& e) {
            qCDebug(lcPublishing) << "settings unreadable:" << ErrorUtils::errorText(e);
        }
        // The catch falls through to this test, so a failed read is followed by the same check as
        // a good one.
        if (!self)
            co_return;
    }
    auto* page = new PostSettingsScreen(
        comment, visibility, m_spaceId.isEmpty() ? std::nullopt : std::optional(m_spaceId),
        m_communityId.isEmpty() ? std::nullopt : std::optional(m_communityId), m_services.settings);
    BottomSheetOptions options;
    options.heightFraction = 1.0;
    options.maxHeightFraction = 1.0;
    options.showDragHandle = false;
    options.cornerRadius = 0;
    options.maxWidth = 0;
    const PageResult shown = showBottomSheet(this, page, options);
    const QVariant chosen = co_await shown;
    // The exact type is required because canConvert alone would also accept a value with a
    // registered conversion. A page closed without a choice gives no such value, and nothing is
    // published.
    if (!self || !chosen.canConvert<PostPublishOptions>() ||
        chosen.metaType() != QMetaType::fromType<PostPublishOptions>())
        co_return;
    // Calls publishRun directly: this run already holds m_publishFlight, and going through
    // _publishPostWithOptions would join the very run that is waiting.
    co_await publishRun(chosen.value<PostPublishOptions>());
}

QCoro::Task<> NewSpacePostSheet::publishRun(PostPublishOptions options) {
    QPointer self{this};
    using Route = PublishingRules::Route;
    // The page's choice may differ from where the sheet was opened, so this target, not
    // sheetTarget(), decides the route from here on.
    const PublishingRules::Target target = PublishingRules::effectiveTarget(
        options.spaceId, options.communityId, m_spaceId, m_communityId);
    if (!PublishingRules::hasContent(content())) {
        notify(u"يرجى كتابة محتوى أو إضافة وسائط قبل النشر"_s);
        co_return;
    }
    // A clip whose path is already among the media files is not sent a second time as the draft's
    // voice.
    const bool voiceApart = m_recordedAudioPath && !m_mediaFiles.contains(*m_recordedAudioPath);
    // Two pictures with no clip or sticker give 2 and pass the before/after test below; a single
    // picture gives 1 and is refused. The Plain route skips that test.
    const int addresses = int(m_mediaFiles.size()) + (voiceApart ? 1 : 0) +
                          (m_stickerUrl && !m_stickerUrl->isEmpty() ? 1 : 0);
    if (target.route != Route::Plain && m_beforeAfterMode && addresses < 2) {
        notify(u"يرجى اختيار صورتين لوضع قبل/بعد"_s);
        co_return;
    }
    // Raised only after the last early refusal, so none of those returns has to lower it.
    m_isPosting = true;
    refreshPosting();

    SpacePostPublishing::Draft draft;
    ComposerPost& post = draft.post;
    post.text = text().trimmed();
    if (m_stickerUrl && !m_stickerUrl->isEmpty())
        post.mediaAddress = m_stickerUrl;
    post.isBeforeAfter = m_beforeAfterMode;
    post.isAnonymous = m_isAnonymous;
    post.linkUrl = m_linkUrl;
    post.linkMeta = m_linkMeta;
    post.bgColorHex = _backgroundColorHex();
    if (m_selectedFeeling) {
        post.feelingId = m_selectedFeeling->id;
        post.feelingText =
            m_selectedFeelingTitle.isEmpty() ? m_selectedFeeling->title : m_selectedFeelingTitle;
    }
    post.mentionedUserIds = m_mentionedUserIds;
    // The draft takes copies, so the sheet still holds its content if the publish fails.
    draft.media = m_mediaFiles;
    if (voiceApart)
        draft.voice = m_recordedAudioPath;
    draft.file = m_selectedFile;
    draft.location = m_selectedLocation;
    draft.userId = userId();
    QCoro::Task<SpacePostPublishing::Outcome> publishing =
        m_publishing->publish(std::move(draft), target, options);
    const SpacePostPublishing::Outcome outcome = co_await std::move(publishing);
    if (!self)
        co_return;
    // The retry key is not forgotten on this path, so another attempt at the same post uses the
    // same one. Listeners learn of the failure from the empty id.
    if (outcome.failure) {
        m_isPosting = false;
        refreshPosting();
        showPublishError(ComposerPublisher::failureText(outcome.failure, u"فشل في نشر المنشور"_s));
        Q_EMIT publishFinished(QString());
        co_return;
    }
    const QString postId = outcome.postId;
    const std::optional<Post> published = outcome.published;
    // The post is already out here; only reading it back failed, which matters to the author just
    // when a place was chosen.
    if (outcome.readFailed && m_selectedLocation)
        showPublishError(target.route == Route::Space
                             ? u"تم نشر المنشور لكن تعذر تحديث بيانات الموقع بعد النشر."_s
                             : u"تم نشر المنشور لكن تعذر تحميل بيانات الموقع بعد النشر."_s);
    // Waits until the author closes the dialog, if one is shown, and so holds back the closing of
    // the sheet.
    co_await _reportMissingPublishedLocation(published, PublishingRules::stageName(target.route));
    if (!self)
        co_return;

    // The target's draft is done with once its post is out.
    if (Box* box = m_services.composer.box) {
        // Two drafts can be involved: for a sheet opened on the home feed whose settings page
        // chose a space, the space's draft and the sheet's own are both discarded.
        PublishingDrafts(*box, userId(), target).discard();
        if (!(sheetTarget() == target))
            PublishingDrafts(*box, userId(), sheetTarget()).discard();
    }
    // The next post must not go out under the key of this one.
    m_publishing->forgetKey();
    // Window and callback are taken before closeSheet, which may end the sheet; the lines after it
    // use locals only.
    QPointer<QWidget> window = this->window();
    const PostCallback onCreated = m_onPostCreated;
    Q_EMIT publishFinished(postId);
    closeSheet(this, postId);
    if (window) {
        SnackBarOptions ok;
        ok.background = QColor(0x2E, 0x7D, 0x32);
        ok.textColor = Qt::white;
        showSnackBar(window, u"تم نشر المنشور بنجاح!"_s, ok);
    }
    // The posts area announced the post itself; the caller's own step runs here.
    if (published && onCreated)
        onCreated(*published);
}

QCoro::Task<> NewSpacePostSheet::_reportMissingPublishedLocation(std::optional<Post> post,
                                                                 QString stage) {
    if (!m_selectedLocation)
        co_return;
    QString name = m_selectedLocation->value(u"name"_s).toString(u"الموقع المحدد"_s).trimmed();
    // Either an id or a name that is not blank proves the place arrived. A post that could not be
    // read counts as not arrived, so the dialog is shown for it too.
    const bool arrived = post && ((post->locationId && !post->locationId->isEmpty()) ||
                                  (post->locationName && !post->locationName->trimmed().isEmpty()));
    if (arrived)
        co_return;
    auto* dialog = new QWidget;
    dialog->setObjectName(u"locationIssueDialog"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(u"تعذر إرفاق الموقع"_s);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    layout->addWidget(title);
    auto* message = new QLabel(PublishingRules::placeIssueMessage(name, stage));
    message->setObjectName(u"locationIssueMessage"_s);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* ok = new QPushButton(u"حسناً"_s);
    ok->setObjectName(u"locationIssueOk"_s);
    connect(ok, &QPushButton::clicked, dialog, [dialog] { closeSheet(dialog); });
    layout->addWidget(ok);
    const PageResult shown = showDialog(this, dialog);
    // The caller goes on only when the dialog is closed, which its button does through closeSheet.
    co_await shown;
}

} // namespace halvio
