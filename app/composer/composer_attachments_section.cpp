/*
 * Holds the picked media, the slider and the link as plain fields, and after each change hands
 * them all to the previews through refreshAttachments. The pickers are coroutines that wait for
 * the user, check that the section still exists, and only then write the fields. The previews'
 * remove buttons return as signals that clear the fields by the same route. A link is shown as
 * soon as it is entered, and its details follow once its page has been read. fillPost copies the
 * result into the post.
 */
#include "app/composer/composer_attachments_section.h"

#include "app/composer/composer_attachments.h"
#include "app/composer/composer_logging.h"
#include "app/composer/composer_rules.h"
#include "app/composer/composer_snack.h"
#include "app/composer/link_composer_sheet.h"
#include "app/core/error_utils.h"
#include "platform/device/link_details_reader.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The picker in the options is used without a null check, so it must be set before any pick
// starts; the link reader may be null.
ComposerAttachmentsSection::ComposerAttachmentsSection(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options)
    , m_previews(new ComposerAttachments) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_previews);
    connect(m_previews, &ComposerAttachments::videoRemoved, this,
            &ComposerAttachmentsSection::_removeVideo);
    connect(m_previews, &ComposerAttachments::sliderRemoved, this,
            &ComposerAttachmentsSection::_removeSlider);
}

void ComposerAttachmentsSection::fillPost(ComposerPost& post) const {
    post.media = m_selectedMedia;
    // The type goes out only together with files. After a removal the field holds Text with an
    // empty list, and the post then gets no media type.
    post.mediaType = m_selectedMedia.isEmpty() ? std::nullopt : m_mediaType;
    post.sliderImages = m_sliderImages;
    post.isSlider = m_isSlider;
    post.linkUrl = m_linkUrl;
    // The label has no field of its own in the post; it travels inside these details under
    // "label".
    post.linkMeta = m_linkMeta;
    post.isBeforeAfter = m_isBeforeAfter;
}

QCoro::Task<> ComposerAttachmentsSection::_pickImage() {
    // The section can be destroyed while the picker is open. The guard is taken before the wait,
    // and no member may be touched after it until the guard has been checked.
    QPointer self{this};
    media::MediaPicker* picker = m_options.picker;
    QStringList picked;
    try {
        picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    } catch (const std::exception& e) {
        // A failure leaves the list empty, so it ends like a cancelled pick: what was attached
        // before stays.
        qCDebug(lcComposer) << "image picker failed:" << ErrorUtils::errorText(e);
    }
    if (!self || picked.isEmpty())
        co_return;
    // The mode is read after the wait, so the one in force when the picker closes applies. With 5
    // pictures picked in before/after mode, the first 2 are kept and the user is told.
    if (m_isBeforeAfter) {
        m_selectedMedia = picked.mid(0, 2);
        m_mediaType = PostType::Image;
        if (picked.size() > 2)
            ComposerSnack::show(this, u"تم اقتطاع التحديد إلى أول صورتين لوضع قبل / بعد"_s,
                                ComposerSnack::kRefusal);
    } else {
        m_selectedMedia = picked.mid(0, ComposerRules::kMaxImages);
        m_mediaType = PostType::Image;
    }
    refreshAttachments();
}

QCoro::Task<> ComposerAttachmentsSection::_toggleBeforeAfter() {
    QPointer self{this};
    // Flipped first, so that the signal, the refresh and _pickImage below all work with the new
    // mode.
    m_isBeforeAfter = !m_isBeforeAfter;
    if (m_isBeforeAfter && m_selectedMedia.size() > 2)
        m_selectedMedia = m_selectedMedia.mid(0, 2);
    Q_EMIT beforeAfterChanged(m_isBeforeAfter);
    refreshAttachments();
    // The picker opens only when the mode goes on with nothing attached; media already there is
    // kept, cut to its first two files.
    if (m_isBeforeAfter && m_selectedMedia.isEmpty())
        co_await _pickImage();
    // The nested pick may have outlived the section, so the guard is needed again before the
    // message.
    if (!self)
        co_return;
    ComposerSnack::show(this,
                        m_isBeforeAfter ? u"وضع قبل/بعد مُفعل — اختر صورتين: قبل وبعد"_s
                                        : u"وضع قبل/بعد مُعطّل"_s,
                        ComposerSnack::kRefusal);
}

QCoro::Task<> ComposerAttachmentsSection::_pickVideo() {
    co_await _pickSingleMedia(media::MediaPicker::Kind::Video, PostType::Video);
}

QCoro::Task<> ComposerAttachmentsSection::_pickAudio() {
    co_await _pickSingleMedia(media::MediaPicker::Kind::Audio, PostType::Audio);
}

// One file of one kind replaces whatever media was attached.
QCoro::Task<> ComposerAttachmentsSection::_pickSingleMedia(media::MediaPicker::Kind kind,
                                                           PostType type) {
    QPointer self{this};
    media::MediaPicker* picker = m_options.picker;
    std::optional<QString> picked;
    try {
        picked = co_await picker->pickFile(this, kind);
    } catch (const std::exception& e) {
        qCDebug(lcComposer) << "media picker failed:" << ErrorUtils::errorText(e);
    }
    // A cancelled or failed pick keeps the earlier media, since the fields are written only below.
    if (!self || !picked)
        co_return;
    m_selectedMedia = {*picked};
    m_mediaType = type;
    refreshAttachments();
}

QCoro::Task<> ComposerAttachmentsSection::_pickSliderImages() {
    QPointer self{this};
    media::MediaPicker* picker = m_options.picker;
    QStringList picked;
    try {
        picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    } catch (const std::exception& e) {
        // Unlike the other pickers, a failure here is shown to the user, which needs a living
        // section as the message's context.
        if (self)
            ComposerSnack::show(this, u"خطأ في اختيار صور السلايدر: "_s + ErrorUtils::errorText(e),
                                ComposerSnack::kFailure);
        co_return;
    }
    if (!self || picked.isEmpty())
        co_return;
    // Files that aren't slider images are filtered out before counting: two pictures and a video
    // pass as 2, one picture and a video are refused as 1. A refusal leaves the earlier slider
    // untouched.
    QStringList images;
    for (const QString& path : picked)
        if (ComposerRules::isSliderImage(path))
            images.append(path);
    if (images.isEmpty()) {
        ComposerSnack::show(this, u"يرجى اختيار صور فقط (بدون فيديوهات)"_s,
                            ComposerSnack::kRefusal);
        co_return;
    }
    if (images.size() < 2) {
        ComposerSnack::show(this, u"يرجى اختيار 2-10 صور على الأقل"_s, ComposerSnack::kRefusal);
        co_return;
    }
    m_sliderImages = images.mid(0, ComposerRules::kMaxSliderImages);
    m_isSlider = true;
    refreshAttachments();
    // The local list is still uncut here, so its size tells whether anything was left out.
    if (images.size() > ComposerRules::kMaxSliderImages)
        ComposerSnack::show(this, u"تم تحديد أول 10 صور"_s, ComposerSnack::kRefusal);
}

// The sheet opens with the current label and address, so adding a link again edits the present
// one.
QCoro::Task<std::optional<QStringList>> ComposerAttachmentsSection::_showLinkComposer() {
    return LinkComposerSheet::ask(this, new LinkComposerSheet(m_linkLabel.value_or(QString()),
                                                              m_linkUrl.value_or(QString())));
}

QCoro::Task<> ComposerAttachmentsSection::_addLink() {
    QPointer self{this};
    const std::optional<QStringList> result = co_await _showLinkComposer();
    if (!self || !result)
        co_return;
    // The answer must hold two entries, the address first and the label second.
    const QString url = result->at(0);
    const QString label = result->at(1);
    m_linkUrl = url;
    m_linkLabel = label;
    // The old details belong to the previous address; without the reset they would show beside the
    // new one until its page is read.
    m_linkMeta.reset();
    refreshAttachments();

    // Only the answer for the link shown now is kept.
    const Generation::Ticket ticket = m_linkFetches.next();
    // Starts with the label, so the details hold at least that when there is no reader or the
    // reading fails.
    QJsonObject meta{{u"label"_s, label}};
    LinkDetailsReader* reader = m_options.linkReader;
    if (reader) {
        try {
            const QUrl address(url);
            const LinkDetails details = co_await reader->read(address);
            // A value the page lacks is stored as JSON null, so after a successful read all three
            // keys are present.
            const auto put = [&meta](const QString& key, const std::optional<QString>& value) {
                meta.insert(key, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
            };
            put(u"title"_s, details.title);
            put(u"description"_s, details.description);
            put(u"image"_s, details.image);
        } catch (const std::exception& e) {
            qCDebug(lcComposer) << "link details not read:" << ErrorUtils::errorText(e);
        }
    }
    // If link B is entered while A is still being read, A's answer finds another address and is
    // dropped. The ticket covers what the address can't tell apart, such as the same link entered
    // twice.
    if (!self || !ticket.isCurrent() || m_linkUrl != url)
        co_return;
    m_linkMeta = meta;
    refreshAttachments();
}

void ComposerAttachmentsSection::_removeVideo() {
    m_selectedMedia.clear();
    m_mediaType = PostType::Text;
    refreshAttachments();
}

void ComposerAttachmentsSection::_removeSlider() {
    m_sliderImages.clear();
    m_isSlider = false;
    refreshAttachments();
}

void ComposerAttachmentsSection::dropForBackground() {
    m_selectedMedia.clear();
    m_mediaType = PostType::Text;
    m_linkUrl.reset();
    m_linkMeta.reset();
    m_linkLabel.reset();
    // Without this, a reading still under way could count as current after its link was dropped.
    m_linkFetches.invalidate();
    refreshAttachments();
}

// Every change of the fields has to end here, or the previews show old values. The signal comes
// last, when the previews already hold their new content and listeners can measure them.
void ComposerAttachmentsSection::refreshAttachments() {
    m_previews->setMedia(m_selectedMedia, m_mediaType);
    m_previews->setSlider(m_sliderImages, m_isSlider);
    m_previews->setLink(m_linkUrl, m_linkMeta, m_linkLabel);
    Q_EMIT previewsChanged();
}

} // namespace halvio
