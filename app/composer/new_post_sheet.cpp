/*
 * Builds the post composer sheet out of its sections and ties them together. A tool press goes
 * through one dispatcher to the section that handles it. A publish gathers the text, attachment
 * and audience content into one post and gives it to the publish section, whose posting flag
 * drives the header button and the tools. The long steps are coroutines and the sheet can be
 * destroyed while one waits, so they take a QPointer to it first and look at that pointer before
 * touching members again.
 */
#include "app/composer/new_post_sheet.h"

#include "app/composer/background_picker.h"
#include "app/composer/composer_attachments_section.h"
#include "app/composer/composer_audience_section.h"
#include "app/composer/composer_instant_posts.h"
#include "app/composer/composer_publish_section.h"
#include "app/composer/composer_publisher.h"
#include "app/composer/composer_rules.h"
#include "app/composer/composer_snack.h"
#include "app/composer/composer_text_section.h"
#include "app/composer/draft_close_dialog.h"
#include "app/core/app_theme.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/spawn.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The initialisers run in the order the header declares the members, and that order matters: the
// audience section takes the text section, and the instant posts take the publish and audience
// sections. Moving a declaration in the header could hand one of them an unset pointer. The body
// then adds the widget sections to the column from top to bottom, which gives them their parent.
NewPostSheet::NewPostSheet(std::function<void()> onPosted, ComposerServices services,
                           QWidget* parent)
    : ComposerSheet(Ground::DarkOnly, parent)
    , m_onPosted(std::move(onPosted))
    , m_services(std::move(services))
    , m_textSection(new ComposerTextSection({m_services.box,
                                             m_services.userId ? m_services.userId() : QString(),
                                             m_services.mentionSearch}))
    , m_attachments(new ComposerAttachmentsSection({m_services.picker, m_services.linkReader}))
    , m_audience(new ComposerAudienceSection(
          {m_textSection, m_services.userName, m_services.mutualFollowers, m_services.pickFeeling}))
    , m_publishing(
          new ComposerPublishSection({m_services.posts, m_services.media, m_services.uploads}))
    , m_instantPosts(
          new ComposerInstantPosts({m_services, m_publishing, m_audience, m_onPosted}, this)) {
    setObjectName(u"newPostSheet"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);
    buildHeader(layout);

    layout->addWidget(m_publishing);

    layout->addWidget(m_textSection);

    m_tools = new ComposerTools;
    m_tools->setObjectName(u"composerTools"_s);
    connect(m_tools, &ComposerTools::triggered, this, &NewPostSheet::onTool);
    // A press on the colour tool opens the background picker through onTool; a long press toggles
    // the text section's palette instead, and on the other tools it does nothing here.
    connect(m_tools, &ComposerTools::longPressed, this, [this](ComposerTools::Tool tool) {
        if (tool == ComposerTools::Tool::Color)
            m_textSection->_togglePalette();
    });
    layout->addWidget(m_tools);

    layout->addWidget(m_audience);

    connect(m_attachments, &ComposerAttachmentsSection::beforeAfterChanged, m_tools,
            &ComposerTools::setBeforeAfter);
    connect(m_attachments, &ComposerAttachmentsSection::previewsChanged, this,
            [this] { adjustSize(); });
    layout->addWidget(m_attachments);
    layout->addStretch(1);

    connect(m_publishing, &ComposerPublishSection::postingChanged, this,
            &NewPostSheet::refreshPosting);
    connect(m_publishing, &ComposerPublishSection::publishStarted, this,
            &NewPostSheet::publishStarted);
    connect(m_instantPosts, &ComposerInstantPosts::toolPublishFinished, this,
            &NewPostSheet::toolPublishFinished);
    // Needs both the publish button and the tools, so it comes after the two are built; it sets
    // their first state without waiting for a postingChanged signal.
    refreshPosting();
}

NewPostSheet::~NewPostSheet() = default;

void NewPostSheet::buildHeader(QVBoxLayout* layout) {
    auto* handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setAttribute(Qt::WA_StyledBackground);
    handle->setStyleSheet(
        u"background:%1;border-radius:2px;"_s.arg(AppTheme::css(this, u"handleFill"_s)));
    auto* handleRow = new QHBoxLayout;
    handleRow->addStretch(1);
    handleRow->addWidget(handle);
    handleRow->addStretch(1);
    layout->addLayout(handleRow);

    m_publish =
        actionButton(u"نشر"_s, u"publishButton"_s, AppTheme::css(this, u"publishFill"_s),
                     AppTheme::css(this, u"onBadge"_s), AppTheme::css(this, u"publishDisabled"_s));
    connect(m_publish, &QPushButton::clicked, this, [this] { spawn(_submit()); });
    // The anonymous toggle belongs to the audience section but sits under the title, so that
    // section has to exist before the header is built.
    layout->addLayout(headerRow({.title = u"إضافة منشور"_s,
                                 .underTitle = m_audience->anonymousToggle(),
                                 .action = m_publish,
                                 .closeToolTip = QString()}));
}

QString NewPostSheet::text() const {
    return m_textSection->text();
}

void NewPostSheet::setText(const QString& text) {
    m_textSection->setText(text);
}

// The tools run as spawned coroutines, so this can return while a tool's work is still going on;
// only the live tool is a plain call. There is no default case, so a compiler that warns about
// unhandled enumerators can point out a new tool left out here.
void NewPostSheet::onTool(ComposerTools::Tool tool) {
    using T = ComposerTools::Tool;
    switch (tool) {
    case T::Image:
        spawn(m_attachments->_pickImage(), u"composer image pick"_s);
        break;
    case T::BeforeAfter:
        spawn(m_attachments->_toggleBeforeAfter(), u"composer before/after"_s);
        break;
    case T::Video:
        spawn(m_attachments->_pickVideo(), u"composer video pick"_s);
        break;
    case T::Audio:
        spawn(m_attachments->_pickAudio(), u"composer audio pick"_s);
        break;
    case T::Link:
        spawn(m_attachments->_addLink(), u"composer link"_s);
        break;
    case T::Slider:
        spawn(m_attachments->_pickSliderImages(), u"composer slider pick"_s);
        break;
    case T::Color:
        spawn(_showBackgroundPicker(), u"composer background"_s);
        break;
    case T::Article:
        spawn(openArticle(), u"composer article"_s);
        break;
    case T::Voice:
        spawn(m_instantPosts->_recordAndSendVoice(), u"composer voice post"_s);
        break;
    case T::Feeling:
        spawn(m_audience->_openReactionPicker(), u"composer feeling"_s);
        break;
    case T::Mention:
        spawn(m_audience->_openMentionPicker(), u"composer mentions"_s);
        break;
    case T::Sticker:
        spawn(m_instantPosts->_openStickerPickerAndPost(), u"composer sticker post"_s);
        break;
    case T::Live:
        m_instantPosts->_startLiveStream();
        break;
    case T::Story:
        spawn(m_instantPosts->_shareStory(), u"composer story"_s);
        break;
    }
}

// --- closing -----------------------------------------------------------------------------

QCoro::Task<bool> NewPostSheet::_onCloseRequested() {
    if (m_publishing->_isPosting()) {
        // The publish needs the sheet's answer; it closes itself when the post is out.
        ComposerSnack::show(this, u"جارٍ نشر المنشور، انتظر حتى يكتمل"_s, ComposerSnack::kRefusal);
        co_return false;
    }
    // When the rule finds nothing to ask about, true leaves the closing to the caller. It is given
    // the text and whether media, a link or a background colour is set, so the audience choices do
    // not count.
    if (!ComposerRules::needsCloseDialog(text(), !m_attachments->_selectedMedia().isEmpty(),
                                         m_attachments->_linkUrl().has_value(),
                                         m_textSection->_bgColorHex().has_value()))
        co_return true;

    QPointer self{this};
    const PageResult shown = DraftCloseDialog::ask(this);
    const QVariant answer = co_await shown;
    if (!self)
        co_return false;
    const QString choice = answer.toString();
    if (choice == u"save") {
        m_textSection->saveDraft();
    } else if (choice == u"discard") {
        m_textSection->discardDraft();
    } else {
        co_return false;
    }
    // The sheet closes itself here so that the choice travels as its result; the answer is then
    // false because the caller has nothing left to close.
    closeSheet(this, choice);
    co_return false;
}

// --- publishing --------------------------------------------------------------------------

ComposerPost NewPostSheet::currentPost() const {
    // The three sections write their own shares into the same post, so a new section with content
    // must be added here or a publish goes out without it.
    ComposerPost post;
    m_textSection->fillPost(post);
    m_attachments->fillPost(post);
    m_audience->fillPost(post);
    return post;
}

// Validates, starts the job and waits for its end, by which time the sheet may be gone. A failure
// keeps the sheet open for another try; a success empties the draft text and closes the sheet.
QCoro::Task<> NewPostSheet::_submit() {
    if (m_publishing->_isPosting())
        co_return;
    const std::optional<QString> refusal = ComposerRules::validate(
        text(), !m_attachments->_selectedMedia().isEmpty(), m_attachments->_linkUrl().has_value(),
        m_textSection->_bgColorHex().has_value());
    if (refusal) {
        ComposerSnack::show(this, *refusal, ComposerSnack::kRefusal);
        co_return;
    }
    // Set before the job starts, as this flag is what stops a second _submit and a close.
    m_publishing->setPosting(true);
    const OneShot<QString> done = m_publishing->publish(currentPost());

    // What the end of the publish needs, kept apart from the sheet, which may be gone by then.
    QPointer self{this};
    QPointer<QWidget> window = this->window();
    ComposerDraft draft = m_textSection->draft();
    const std::function<void()> onPosted = m_onPosted;
    const ComposerServices services = m_services;
    QString postId;
    std::exception_ptr failure;
    try {
        postId = co_await done;
    } catch (...) {
        failure = std::current_exception();
    }
    // The error sound sits outside the check on self, so it plays even when the sheet has gone;
    // the message needs the sheet and is skipped then.
    if (failure) {
        if (services.playErrorSound)
            services.playErrorSound();
        if (self) {
            ComposerSnack::show(this, ComposerPublisher::failureText(failure, u"فشل النشر"_s),
                                ComposerSnack::kFailure);
            m_publishing->setPosting(false);
            Q_EMIT publishFinished(QString());
        }
        co_return;
    }
    // Comes after the failure branch and before the check on self: a failed publish keeps the
    // draft, and a finished one empties it even if the sheet is gone.
    draft.setText(QString());
    if (!self)
        co_return;
    m_publishing->setPosting(false);
    Q_EMIT publishFinished(postId);
    closeSheet(this, true);
    if (services.playSuccessSound)
        services.playSuccessSound();
    // Shown over the window taken earlier, because the sheet is closing and could take the message
    // with it.
    ComposerSnack::show(window, u"تم نشر المنشور"_s, ComposerSnack::kSuccess);
    if (onPosted)
        onPosted();
}

// The publish section's flag is the one source for the state here: while it is set, the button is
// disabled and reads as an ellipsis; once it clears, the same call brings the label back.
void NewPostSheet::refreshPosting() {
    const bool posting = m_publishing->_isPosting();
    m_publish->setEnabled(!posting);
    m_publish->setText(posting ? u"…"_s : u"نشر"_s);
    m_tools->setPublishing(posting);
}

// The editor reports only whether an article was published. True runs the posted callback and
// closes this sheet; false leaves the composer as it was.
QCoro::Task<> NewPostSheet::openArticle() {
    if (!m_services.openArticleEditor) {
        ComposerSnack::unavailable(this);
        co_return;
    }
    QPointer self{this};
    const std::function<void()> onPosted = m_onPosted;
    const bool published = co_await m_services.openArticleEditor(this);
    if (!self || !published)
        co_return;
    if (onPosted)
        onPosted();
    closeSheet(this, true);
}

// --- backgrounds -------------------------------------------------------------------------

QCoro::Task<> NewPostSheet::_showBackgroundPicker() {
    ComposerTextSection* textSection = m_textSection;
    // The picker's callbacks change the text section while the picker is still open, so the colour
    // and gradient are read first; they are what a refused warning goes back to.
    const std::optional<QColor> colorBefore = textSection->_selectedColor();
    const std::optional<QList<QColor>> gradientBefore = textSection->_selectedGradient();
    BackgroundPicker::State state{text(), colorBefore, textSection->_fontFamily(),
                                  textSection->_fontWeight()};
    QPointer self{this};
    // The callbacks hold a guarded pointer of their own, so a call after the text section is gone
    // does nothing.
    QPointer<ComposerTextSection> section{textSection};
    BackgroundPicker::Callbacks callbacks{
        [section](const QColor& c) {
            if (section)
                section->_applySolidBackground(c);
        },
        [section](const QString& family) {
            if (section)
                section->setFontFamily(family);
        },
        [section](int weight) {
            if (section)
                section->setFontWeight(weight);
        },
    };
    BottomSheetOptions options;
    options.heightFraction = 0.8;
    const PageResult shown = showBottomSheet(this, new BackgroundPicker(state, callbacks), options);
    const QVariant result = co_await shown;
    if (!self || !result.toBool())
        co_return;
    // Without a chosen colour the post stays as it was: nothing attached is removed.
    if (!textSection->_selectedColor())
        co_return;
    // The warning is only for a post that would lose something; with nothing attached, control
    // goes straight on to dropForBackground.
    if (!m_attachments->_selectedMedia().isEmpty() || m_attachments->_linkUrl()) {
        ConfirmOptions ask;
        ask.title = u"إزالة المرفقات؟"_s;
        ask.message =
            u"منشور الخلفية الملونة لا يحمل صوراً أو روابط: ستُزال الوسائط والرابط المرفقة."_s;
        ask.confirmText = u"تطبيق الخلفية"_s;
        ask.objectName = u"backgroundRemovesAttachments"_s;
        ask.confirmObjectName = u"backgroundRemoveConfirm"_s;
        ask.cancelObjectName = u"backgroundRemoveCancel"_s;
        const bool remove = co_await confirm(this, ask);
        if (!self)
            co_return;
        if (!remove) {
            // Back to the background from before the picker; the attachments stay.
            if (gradientBefore)
                textSection->_applyGradientBackground(*gradientBefore);
            else if (colorBefore)
                textSection->_applySolidBackground(*colorBefore);
            else
                textSection->_clearColorSelection();
            co_return;
        }
    }
    m_attachments->dropForBackground();
}

// The sheet is created without a parent and passed to showBottomSheet, whose page result goes back
// to the caller to wait on. The limit of 1.0 lets the content grow to the full height.
PageResult openNewPostSheet(QWidget* context, std::function<void()> onPosted,
                            ComposerServices services) {
    BottomSheetOptions options;
    options.dismissible = false;
    options.maxHeightFraction = 1.0;
    // The sheet draws its own handle.
    options.showDragHandle = false;
    return showBottomSheet(context, new NewPostSheet(std::move(onPosted), std::move(services)),
                           options);
}

} // namespace halvio
