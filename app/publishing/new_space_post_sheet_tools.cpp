// The main composer's tools: the pickers of media and files, the voice clip, the sticker, the
// live tool, the feeling and mention pickers, the place and links.
#include "app/composer/composer_rules.h"
#include "app/composer/feeling_step.h"
#include "app/composer/link_composer_sheet.h"
#include "app/composer/mention_step.h"
#include "app/composer/voice_recording_step.h"
#include "app/core/coming_soon_overlay.h"
#include "app/core/error_utils.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/space_composer_text.h"
#include "platform/async/with_timeout.h"
#include "platform/device/link_details_reader.h"
#include "platform/media/audio_player.h"
#include "platform/media/media_picker.h"
#include "platform/store/box.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Turns what the author picks, records or types in a tool into the sheet's fields, which
// publishRun later reads; nothing is published from here. The usual path is to ask a picker, sheet
// or recorder, wait, store the answer and refresh the previews or chips. A tool can outlast the
// sheet, so those that wait hold a QPointer and test it before they touch members. A cancelled
// pick returns before the content is changed. The voice methods share one player and one set of
// audio fields, which have to change together.
constexpr QRgb kToolsFailure = 0xFFC62828;
constexpr qint64 kMaxPicturePixels = qint64(100) * 1000 * 1000;
constexpr int kMaxPictureSide = 12000;

// A picture the composer can show and the feed can carry: readable, and not so large that
// decoding it would take the memory of a whole machine.
bool usablePicture(const QString& path) {
    // Videos and files the preview does not draw pass without being opened, so true here means
    // only that there is nothing to decode.
    if (!PublishingRules::shownInPreview(path) || PublishingRules::isVideoPath(path))
        return true; // not a picture the preview decodes
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    // The reader gives the size without decoding the pixels. A format that cannot tell it yields
    // an invalid size, and the picture is refused.
    const QSize size = reader.size();
    // Both limits are needed: 12000 x 12000 keeps to the side limit but has 144 million pixels and
    // is refused, while 12000 x 8000 has 96 million and passes.
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide &&
           qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

} // namespace

// --- images, video, file ------------------------------------------------------------------

QCoro::Task<> NewSpacePostSheet::_pickImages() {
    QPointer self{this};
    media::MediaPicker* picker = m_services.composer.picker;
    if (!picker)
        co_return;
    QStringList picked;
    try {
        picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    } catch (const std::exception& e) {
        // The error can arrive after the sheet has closed, so the notice is shown only while it is
        // still there.
        if (self)
            notify(u"خطأ في اختيار الصور: "_s + ErrorUtils::errorText(e), kToolsFailure);
        co_return;
    }
    if (!self || picked.isEmpty())
        co_return;
    QStringList usable;
    QStringList refused;
    // One bad picture does not spoil the pick: the usable ones are still added in the order
    // picked, and the notice names only the first one refused.
    for (const QString& path : picked)
        (usablePicture(path) ? usable : refused).append(path);
    if (!refused.isEmpty())
        notify(u"تعذر استخدام الصورة "_s + QFileInfo(refused.first()).fileName() +
                   u": الصورة تالفة أو أكبر من الحد المسموح"_s,
               kToolsFailure);
    if (usable.isEmpty())
        co_return;
    bool trimmed = false;
    // The merge sees the pictures already attached as well as the new ones, and sets trimmed when
    // before/after mode made it cut the list.
    m_mediaFiles =
        PublishingRules::mergePickedImages(m_mediaFiles, usable, m_beforeAfterMode, &trimmed);
    refreshPreviews();
    if (trimmed)
        notify(u"تم اقتطاع التحديد إلى أول صورتين لوضع قبل / بعد"_s);
}

QCoro::Task<> NewSpacePostSheet::_pickVideo() {
    QPointer self{this};
    media::MediaPicker* picker = m_services.composer.picker;
    if (!picker)
        co_return;
    std::optional<QString> video;
    try {
        video = co_await picker->pickFile(this, media::MediaPicker::Kind::Video);
    } catch (const std::exception& e) {
        if (self)
            notify(u"فشل في اختيار الفيديو: "_s + ErrorUtils::errorText(e), kToolsFailure);
        co_return;
    }
    if (!self || !video)
        co_return;
    m_mediaFiles.append(*video);
    // The cut keeps the front of the list, so when it is already full the video just appended is
    // the one that drops out.
    m_mediaFiles = m_mediaFiles.mid(0, PublishingRules::kMaxMediaForVideo);
    refreshPreviews();
}

QCoro::Task<> NewSpacePostSheet::_pickPostFile() {
    QPointer self{this};
    media::MediaPicker* picker = m_services.composer.picker;
    if (!picker)
        co_return;
    std::optional<QString> path;
    // The dialog offers only the kinds a post may carry; the choice is checked again below.
    QStringList kinds = PublishingRules::allowedFileExtensions().values();
    // Sorted so that the dialog lists the kinds in the same order each time.
    kinds.sort();
    const QString label = u"الملفات المسموح بها"_s;
    try {
        path = co_await picker->pickFileWithExtensions(this, label, kinds);
    } catch (const std::exception& e) {
        if (self)
            notify(u"فشل في اختيار الملف: "_s + ErrorUtils::errorText(e), kToolsFailure);
        co_return;
    }
    if (!self || !path)
        co_return;
    _acceptPickedFile(*path);
}

void NewSpacePostSheet::_acceptPickedFile(const QString& path) {
    const QFileInfo info(path);
    // Only the size is asked of the file: its contents are read when it is sent.
    if (const auto refusal =
            PublishingRules::fileRefusal(info.fileName(), info.size(), m_services.maxFileBytes)) {
        // A refused file changes nothing: one attached earlier stays attached.
        notify(*refusal, kToolsFailure);
        return;
    }
    // One file at a time: the new one replaces the old, and the address and progress of the
    // earlier upload are cleared because they do not belong to it.
    m_selectedFile = ComposerPreviewPanel::File{info.fileName(), info.size(), path};
    m_uploadedFileUrl.reset();
    m_fileUploadProgress = 0;
    refreshPreviews();
}

// --- voice clip ---------------------------------------------------------------------------

QCoro::Task<> NewSpacePostSheet::_recordAndSendVoice() {
    // A second tap while a recording runs joins it instead of starting another on the same
    // recorder.
    return m_recordFlight.run([this] { return recordRun(); });
}

QCoro::Task<> NewSpacePostSheet::recordRun() {
    QPointer self{this};
    QCoro::Task<VoiceRecordingStep::Outcome> recording = VoiceRecordingStep::record(
        this, m_services.composer.recorder,
        {u"جاري التسجيل..."_s, u"اضغط إيقاف لحفظ التسجيل أو إلغاء للإلغاء"_s,
         PublishingRules::kVoiceLimitSeconds},
        [this] {
            // The flag goes up in the callback handed to the step, not before the call, and comes
            // down below once an outcome that ran is back.
            m_isRecording = true;
            refreshPreviews();
        });
    const VoiceRecordingStep::Outcome outcome = co_await std::move(recording);
    if (!self || !outcome.ran)
        co_return;
    m_isRecording = false;
    // A recording that ended without a clip leaves an earlier clip and its duration as they were.
    if (!outcome.clip) {
        refreshPreviews();
        co_return;
    }
    // The clip is kept wherever the recorder left it.
    _keepVoiceClip(outcome.clip->file(), outcome.clip->seconds);
    notify(u"تم حفظ التسجيل الصوتي"_s);
}

void NewSpacePostSheet::_keepVoiceClip(const QString& path, int seconds) {
    m_recordedAudioPath = path;
    // The recorder counts in seconds and the sheet in milliseconds, so a clip of 7 seconds is
    // stored as 7000.
    m_audioDurationMs = qint64(seconds) * 1000;
    m_audioPositionMs = 0;
    m_isPlayingAudio = false;
    // audioPlayer() is used rather than m_audioPlayer, which is null until the first clip.
    audioPlayer()->setSource(QUrl::fromLocalFile(path));
    refreshPreviews();
}

// Nothing is awaited here, so the body runs to its end within the call and needs no guard for the
// sheet. The m_isPlayingAudio flag, not the player, decides between pause and play.
QCoro::Task<> NewSpacePostSheet::_toggleAudioPlay() {
    if (!m_recordedAudioPath)
        co_return;
    if (m_isPlayingAudio) {
        audioPlayer()->pause();
        m_isPlayingAudio = false;
    } else {
        audioPlayer()->setSource(QUrl::fromLocalFile(*m_recordedAudioPath));
        audioPlayer()->play();
        m_isPlayingAudio = true;
    }
    refreshPreviews();
}

QCoro::Task<> NewSpacePostSheet::_removeAudio() {
    // Deletes the recording from the disk as well, so this has to come before the path is reset.
    if (m_recordedAudioPath)
        QFile::remove(*m_recordedAudioPath);
    // Uses the member directly, so that no player is made just to be stopped.
    if (m_audioPlayer)
        m_audioPlayer->stop();
    m_recordedAudioPath.reset();
    m_audioDurationMs = 0;
    m_audioPositionMs = 0;
    m_isPlayingAudio = false;
    QStringList kept;
    // Media files tied to the voice clip go with it; the other attachments keep their order.
    for (const QString& f : m_mediaFiles)
        if (!PublishingRules::droppedWithVoice(f))
            kept.append(f);
    m_mediaFiles = kept;
    refreshPreviews();
    // Makes this a coroutine, as the return type asks, though nothing in it waits.
    co_return;
}

// --- sticker and live ---------------------------------------------------------------------

QCoro::Task<> NewSpacePostSheet::_openStickerPickerAndPost() {
    QPointer self{this};
    // The local copy keeps the function alive while its picker is open, even if the sheet and its
    // services go away meanwhile.
    const auto pick = m_services.composer.pickSticker;
    if (!pick) {
        notify(u"الملصقات غير متاحة بعد"_s, 0xFFEF6C00);
        co_return;
    }
    const std::optional<StickerModel> sticker = co_await pick(this);
    if (!self || !sticker || sticker->url.isEmpty())
        co_return;
    // The sticker is only stored here; it goes out as the post's media address when the author
    // publishes.
    setSticker(sticker->url);
    notify(u"تم اختيار الملصق — أضف نصاً ثم اضغط نشر"_s);
    activeTextField()->clearFocus();
}

void NewSpacePostSheet::_startLiveStream() {
    ComingSoonOverlay::show(this, u"live_tv"_s,
                            u"ميزة البث المباشر في المساحات قيد التطوير وستكون متاحة قريباً مع "
                            "إمكانية البث لجميع متابعي المساحة."_s,
                            u"البث المباشر في المساحة"_s);
}

// --- feeling and mentions -----------------------------------------------------------------

QCoro::Task<> NewSpacePostSheet::_openReactionPicker() {
    QPointer self{this};
    const auto pick = m_services.composer.pickFeeling;
    if (!pick) {
        notify(u"هذه الأداة غير متاحة بعد"_s, 0xFFEF6C00);
        co_return;
    }
    QCoro::Task<std::optional<FeelingStep>> asking =
        FeelingStep::ask(this, pick, u"اكتب ما يقوم به (مثال: التلفاز، الموسيقى، الكتاب...)"_s,
                         m_isAnonymous, m_services.composer.userName);
    const std::optional<FeelingStep> step = co_await std::move(asking);
    if (!self || !step)
        co_return;
    // The choice is kept twice: as a sentence in the text, and as the entry and label that
    // publishRun sends as the feeling's id and text.
    m_textSection->insertRaw(step->sentence);
    setFeeling(step->entry, step->label);
}

QCoro::Task<> NewSpacePostSheet::_openMentionPicker() {
    // The step calls back only while the sheet is there.
    return MentionStep::ask(
        this, m_services.composer.mutualFollowers, m_mentionedUserIds,
        [this](const PickerUser& user) {
            // The username is preferred and the display name stands in when it is empty. This
            // callback only writes text; the ids that are published come through the second one,
            // which hands over the list as a whole.
            const QString handle = !user.username.isEmpty() ? user.username : user.name;
            m_textSection->insertRaw(ComposerRules::mentionInsertText(handle));
        },
        [this](const QStringList& ids) { setMentionedUserIds(ids); });
}

// --- place --------------------------------------------------------------------------------

QCoro::Task<> NewSpacePostSheet::_openLocationPicker() {
    QPointer self{this};
    auto* sheet = new LocationPickerSheet(m_services.searchLocations, m_services.position);
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    const PageResult shown = showBottomSheet(this, sheet, options);
    const QVariant place = co_await shown;
    if (!self)
        co_return;
    // A sheet dismissed without a choice returns no JSON object, and the place chosen before
    // stays.
    if (place.metaType() == QMetaType::fromType<QJsonObject>())
        setSelectedLocation(place.toJsonObject());
}

// --- links --------------------------------------------------------------------------------

QCoro::Task<std::optional<QStringList>> NewSpacePostSheet::_showLinkComposer() {
    // The fields open with the link and label already held, or empty when there are none.
    auto* sheet =
        new LinkComposerSheet(m_linkLabel.value_or(QString()), m_linkUrl.value_or(QString()),
                              nullptr, u"مثال: صفحة الفعالية"_s);
    sheet->urlField()->setPlaceholderText(u"https://example.com/event"_s);
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    return LinkComposerSheet::ask(this, sheet, options);
}

QCoro::Task<> NewSpacePostSheet::_addLink() {
    QPointer self{this};
    const std::optional<QStringList> link = co_await _showLinkComposer();
    if (!self || !link)
        co_return;
    // The answer is read by position, address first and label second, so the link sheet has to
    // return at least these two.
    const QString url = link->at(0);
    const QString label = link->at(1);
    QPlainTextEdit* field = activeTextField();
    // Taken before the fetch, since the author can move the cursor while it runs. With a
    // selection, its start is used.
    int at = field->textCursor().selectionStart();
    // characterCount() includes the document's closing paragraph separator, so an empty text
    // counts 1 and gives length 0, the one valid position.
    const int length = m_text->characterCount() - 1;
    if (at < 0 || at > length)
        at = length;
    // The label is there from the start, so a link whose page cannot be read still has something
    // to show.
    QJsonObject extra{{u"label"_s, label}};
    LinkDetailsReader* reader = m_services.composer.linkReader;
    if (reader) {
        try {
            // The page has 4 seconds; the reader reads only the start of what it sends.
            auto reading = reader->read(QUrl(url));
            const LinkDetails details =
                co_await withTimeout(std::move(reading), std::chrono::milliseconds(4000));
            // A detail the page lacks is stored as null, so after a good read the three keys are
            // all present. When the read throws, none of them is.
            extra.insert(u"title"_s, details.title ? QJsonValue(*details.title) : QJsonValue());
            extra.insert(u"description"_s,
                         details.description ? QJsonValue(*details.description) : QJsonValue());
            extra.insert(u"image"_s, details.image ? QJsonValue(*details.image) : QJsonValue());
        } catch (const std::exception& e) {
            // Details are optional: a failure is only logged, and the link is added without them.
            qCDebug(lcPublishing) << "link details not read:" << ErrorUtils::errorText(e);
        }
    }
    if (!self)
        co_return;
    // The text is put in after the fetch, where the cursor was when the link was chosen.
    const int position = std::min(at, m_text->characterCount() - 1);
    QTextCursor edit(m_text);
    // The position was limited again because the text may have become shorter during the fetch:
    // with 20 remembered and 12 characters left, the label goes in at 12. The cursor has no
    // selection, so no text is replaced.
    edit.setPosition(position);
    edit.insertText(label);
    QTextCursor after(m_text);
    // Puts the author's cursor just behind the label: one of 4 characters inserted at 5 leaves it
    // at 9.
    after.setPosition(position + int(label.size()));
    activeTextField()->setTextCursor(after);
    // The first link remains the post's address. Later ones reach the post through the metadata,
    // while the label always follows the latest.
    if (!m_linkUrl)
        m_linkUrl = url;
    m_linkLabel = label;
    // Gets the start and end actually used, such as 5 and 9, not the remembered cursor, so that
    // the metadata matches where the label stands in the text.
    m_linkMeta = PublishingRules::buildUpdatedLinkMeta(m_linkMeta, position + int(label.size()),
                                                       label, extra, position, url);
    refreshPreviews();
}

} // namespace halvio
