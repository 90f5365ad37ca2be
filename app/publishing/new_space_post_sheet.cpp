/*
 * Gathers the parts of a post in one sheet, keeps them as fields and hands the publishing to
 * SpacePostPublishing. A setter or tool changes a field and then calls refreshChips() or
 * refreshPreviews(), which push the whole state into the widgets and emit stateChanged(). The text
 * lives in one shared QTextDocument, while the background colour and the palette belong to the
 * text section, which the sheet asks when it needs them. A draft is tied to the user and to the
 * target from sheetTarget(): the constructor reads its text and _onCloseRequested() saves or
 * discards it. The widgets are built first and refreshed once at the end of the constructor, since
 * the refreshes use nearly all of them.
 */
#include "app/publishing/new_space_post_sheet.h"

#include "app/composer/composer_chip.h"
#include "app/composer/composer_rules.h"
#include "app/composer/drafts/anonymous_toggle_widget.h"
#include "app/core/app_theme.h"
#include "app/publishing/inline_color_palette.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/publishing_drafts.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/space_composer_text.h"
#include "app/publishing/space_draft_dialog.h"
#include "app/publishing/space_post_publishing.h"
#include "app/publishing/trending_hashtags_row.h"
#include "app/publishing/video_player_sheet.h"
#include "app/reactions/reaction_icon.h"
#include "platform/media/audio_player.h"
#include "platform/store/box.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/kept_text_layouts.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

NewSpacePostSheet::NewSpacePostSheet(QString spaceId, QString spaceName, QString communityId,
                                     QString communityName, PostCallback onPostCreated,
                                     Services services, QWidget* parent)
    : ComposerSheet(Ground::Always, parent)
    , m_spaceId(std::move(spaceId))
    , m_spaceName(std::move(spaceName))
    , m_communityId(std::move(communityId))
    , m_communityName(std::move(communityName))
    , m_onPostCreated(std::move(onPostCreated))
    , m_services(std::move(services))
    , m_text(new QTextDocument(this)) {
    setObjectName(u"newSpacePostSheet"_s);
    // QPlainTextEdit works only with a document that has this layout, so it is set before the text
    // section gets the document.
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    KeptTextLayouts::keep(m_text);
    Box* box = m_services.composer.box;
    // The draft is read before the text section exists, so the section starts with the text
    // already in place. Without a box the text starts empty.
    if (box)
        m_text->setPlainText(PublishingDrafts(*box, userId(), sheetTarget()).text());
    m_publishing = new SpacePostPublishing(
        {{m_services.composer.posts, m_services.composer.media, m_services.composer.uploads},
         m_services.composer.reads,
         m_services.publishing,
         m_services.spacePosts,
         m_services.uploadEvents,
         m_services.createLocation,
         m_services.attachPostLocation,
         m_services.getPostWithLocation},
        this);
    connect(m_publishing, &SpacePostPublishing::warned, this, &NewSpacePostSheet::showPublishError);
    // The address is kept apart from the chosen file, and content() counts either one as an
    // attachment.
    connect(m_publishing, &SpacePostPublishing::fileStored, this,
            [this](const QString& address) { m_uploadedFileUrl = address; });
    connect(m_publishing, &SpacePostPublishing::fileProgress, this,
            [this](bool uploading, double progress) {
                m_isUploadingFile = uploading;
                m_fileUploadProgress = progress;
                refreshPreviews();
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    buildHeader(layout);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"composerBody"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    buildBody(body);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    m_toolbar = new SpaceComposerToolbar;
    connect(m_toolbar, &SpaceComposerToolbar::triggered, this, &NewSpacePostSheet::onTool);
    layout->addWidget(m_toolbar);

    // These calls come last because they reach the chips, previews, toolbar and button made above;
    // moved up, they would use widgets that don't exist yet.
    m_textSection->refresh();
    refreshChips();
    refreshPreviews();
    m_hashtagsRow->refresh();
    refreshPosting();
    // The loads wait for the next turn of the event loop, so the constructor returns first and its
    // caller can connect to paletteLoaded and hashtagsLoaded. With the sheet as context, nothing
    // runs if it is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        spawn(m_textSection->_loadPalette(), u"composer palette"_s);
        spawn(m_hashtagsRow->_load(), u"composer hashtags"_s);
    });
}

media::AudioPlayer* NewSpacePostSheet::audioPlayer() {
    // Made with the first clip: most posts have none, and the player is slow to make.
    if (m_audioPlayer)
        return m_audioPlayer;
    m_audioPlayer = new media::AudioPlayer(this);
    connect(m_audioPlayer, &media::MediaPlayback::durationChanged, this, [this](qint64 ms) {
        // A report of zero doesn't wipe out a length already known: after 4200, a 0 leaves 4200 in
        // the preview.
        if (ms > 0)
            m_audioDurationMs = ms;
        refreshPreviews();
    });
    connect(m_audioPlayer, &media::MediaPlayback::positionChanged, this, [this](qint64 ms) {
        m_audioPositionMs = ms;
        refreshPreviews();
    });
    connect(m_audioPlayer, &media::MediaPlayback::finished, this, [this] {
        m_isPlayingAudio = false;
        // The last position report may fall short of the end, so the position is set to the full
        // length and the preview shows the clip as played through.
        m_audioPositionMs = m_audioDurationMs;
        refreshPreviews();
    });
    return m_audioPlayer;
}

NewSpacePostSheet::~NewSpacePostSheet() {
    // The document is a child of the sheet and is destroyed after this body has run; cutting its
    // connections first keeps a late signal from reaching a half-destroyed sheet.
    disconnect(m_text, nullptr, this, nullptr);
    // Uses the field and not audioPlayer(), which would make a player just to stop it.
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

// The community wins when both ids are set: space "s1" with community "c9" gives the Community
// route and "c9". With neither, the route is Plain with an empty id. Drafts are looked up by this
// result, so a change in the order would make saved ones unreachable.
PublishingRules::Target NewSpacePostSheet::sheetTarget() const {
    if (!m_communityId.isEmpty())
        return {PublishingRules::Route::Community, m_communityId};
    if (!m_spaceId.isEmpty())
        return {PublishingRules::Route::Space, m_spaceId};
    return {PublishingRules::Route::Plain, QString()};
}

const QString& NewSpacePostSheet::publishKey() const {
    return m_publishing->key();
}

const QStringList& NewSpacePostSheet::lastWarnings() const {
    return m_publishing->warnings();
}

QWidget* NewSpacePostSheet::hashtagsRow() const {
    return m_hashtagsRow;
}

// Asked anew on each call, and empty when no function was supplied. The drafts use the id current
// at the moment of reading or saving, while the hashtags row keeps the one it got when built.
QString NewSpacePostSheet::userId() const {
    return m_services.composer.userId ? m_services.composer.userId() : QString();
}

void NewSpacePostSheet::buildHeader(QVBoxLayout* layout) {
    m_anonymous = new AnonymousToggleWidget(false, [this](bool on) {
        m_isAnonymous = on;
        Q_EMIT stateChanged();
    });
    m_next = actionButton(u"التالي"_s, u"nextButton"_s, QColor(0x1B, 0x5E, 0x20).name(),
                          QColor(Qt::white).name(), QColor(0x66, 0xBB, 0x6A).name());
    // _createPost() is a coroutine, so the click returns at once; refreshPosting() is what
    // disables the button while a post is under way.
    connect(m_next, &QPushButton::clicked, this, [this] { spawn(_createPost(), u"publish"_s); });
    layout->addLayout(headerRow({.title = u"إضافة منشور"_s,
                                 .underTitle = m_anonymous,
                                 .action = m_next,
                                 .closeToolTip = u"إغلاق"_s}));
}

void NewSpacePostSheet::buildBody(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    // The section edits the sheet's own document, so text() and the draft code read what the user
    // typed with no copying between them.
    m_textSection = new SpaceComposerText(m_text, m_services.publishing);
    connect(m_textSection, &SpaceComposerText::changed, this, &NewSpacePostSheet::stateChanged);
    connect(m_textSection, &SpaceComposerText::colorApplied, this,
            [this] { notify(u"تم تطبيق اللون"_s); });
    connect(m_textSection, &SpaceComposerText::paletteLoaded, this,
            &NewSpacePostSheet::paletteLoaded);
    layout->addWidget(m_textSection);

    m_hashtagsRow =
        new TrendingHashtagsRow({m_services.popularHashtags, m_services.composer.box, userId()});
    connect(m_hashtagsRow, &TrendingHashtagsRow::tagPicked, this,
            &NewSpacePostSheet::_insertHashtag);
    connect(m_hashtagsRow, &TrendingHashtagsRow::loaded, this, &NewSpacePostSheet::hashtagsLoaded);
    layout->addWidget(m_hashtagsRow);

    const QString border = AppTheme::css(ThemeData::of(this).colors.border);
    // The lambda holds the border by reference, which is fine because it is called only within
    // this function.
    const auto chip = [&border](const QString& name, const QString& icon, QRgb color) {
        return ComposerChip::make(name, {.icon = icon, .iconColor = color, .border = border});
    };
    // The feeling chip gets no icon here, as refreshChips() puts the feeling's own picture at the
    // front of its layout.
    const ComposerChip::Parts feeling = chip(u"feelingChip"_s, QString(), 0);
    const ComposerChip::Parts mentions = chip(u"mentionChip"_s, u"alternate_email"_s, 0xFF3949AB);
    const ComposerChip::Parts place = chip(u"locationChip"_s, u"place"_s, 0xFFFB8C00);
    m_feelingChip = feeling.chip;
    m_feelingLabel = feeling.label;
    m_mentionChip = mentions.chip;
    m_mentionLabel = mentions.label;
    m_locationChip = place.chip;
    m_locationLabel = place.label;
    // The clear marks go through the same setters as the pickers, so the chip hides and
    // stateChanged() goes out without extra code here.
    connect(feeling.clear, &QToolButton::clicked, this, [this] { setFeeling(std::nullopt, {}); });
    connect(mentions.clear, &QToolButton::clicked, this, [this] { setMentionedUserIds({}); });
    connect(place.clear, &QToolButton::clicked, this,
            [this] { setSelectedLocation(std::nullopt); });
    for (QWidget* chip : {m_feelingChip, m_mentionChip, m_locationChip}) {
        auto* row = new QHBoxLayout;
        row->addWidget(chip);
        // The stretch takes up the spare width, so a chip stays as wide as its content.
        row->addStretch(1);
        layout->addLayout(row);
    }

    m_previews = new ComposerPreviewPanel;
    connect(m_previews, &ComposerPreviewPanel::mediaRemoved, this,
            &NewSpacePostSheet::_removeImageByPath);
    connect(m_previews, &ComposerPreviewPanel::videoOpened, this, [this](const QString& path) {
        BottomSheetOptions options;
        options.heightFraction = 0.6;
        options.minDragFraction = 0.3;
        options.maxDragFraction = 0.95;
        // The player sheet gives back nothing the composer needs, so its result is not awaited.
        const PageResult shown = showBottomSheet(this, new VideoPlayerSheet(path), options);
        Q_UNUSED(shown);
    });
    connect(m_previews, &ComposerPreviewPanel::stickerRemoved, this,
            [this] { setSticker(std::nullopt); });
    connect(m_previews, &ComposerPreviewPanel::fileRemoved, this, [this] {
        // Both the chosen file and its stored address have to go: with the address left behind,
        // content() would still report a file.
        m_selectedFile.reset();
        m_uploadedFileUrl.reset();
        m_fileUploadProgress = 0;
        refreshPreviews();
    });
    connect(m_previews, &ComposerPreviewPanel::inlineLinkRemoved, this,
            &NewSpacePostSheet::_removeInlineLink);
    connect(m_previews, &ComposerPreviewPanel::linkCleared, this, [this] { setLinkState({}); });
    connect(m_previews, &ComposerPreviewPanel::audioToggled, this,
            [this] { spawn(_toggleAudioPlay()); });
    connect(m_previews, &ComposerPreviewPanel::audioRemoved, this,
            [this] { spawn(_removeAudio()); });
    layout->addWidget(m_previews);

    // The text section makes the palette, but it is placed here, below the previews; adding it to
    // this layout also makes the body its parent.
    layout->addWidget(m_textSection->palette());
    layout->addStretch(1);
}

QString NewSpacePostSheet::text() const {
    return m_text->toPlainText();
}

void NewSpacePostSheet::setText(const QString& text) {
    m_text->setPlainText(text);
    // Replacing the text sends cursors to the start, so a new one is moved to the end. It is made
    // on the shared document because a text field accepts only cursors of its own document.
    QTextCursor end(m_text);
    end.movePosition(QTextCursor::End);
    activeTextField()->setTextCursor(end);
}

QPlainTextEdit* NewSpacePostSheet::activeTextField() const {
    return m_textSection->activeField();
}

void NewSpacePostSheet::notify(const QString& text, QRgb color) {
    SnackBarOptions options;
    // Zero means the snack bar's default colours. Other values need their alpha byte: 0xFFEF6C00
    // is solid orange, while 0x00EF6C00 would be fully transparent.
    if (color) {
        options.background = QColor::fromRgba(color);
        options.textColor = Qt::white;
    }
    showSnackBar(this, text, options);
}

void NewSpacePostSheet::showPublishError(const QString& text) {
    SnackBarOptions options;
    options.background = QColor(0xD3, 0x2F, 0x2F);
    options.textColor = Qt::white;
    options.durationMs = 5000;
    showSnackBar(this, text, options);
}

// Built from the fields at each call, so it can't go stale. The text goes in untrimmed, and
// mentions and the feeling are left out.
PublishingRules::Content NewSpacePostSheet::content() const {
    PublishingRules::Content c;
    c.text = text();
    c.media = !m_mediaFiles.isEmpty();
    c.voice = m_recordedAudioPath.has_value();
    c.link = m_linkUrl.has_value();
    c.file = m_selectedFile.has_value() || m_uploadedFileUrl.has_value();
    c.sticker = m_stickerUrl.has_value();
    c.background = _backgroundColorHex().has_value();
    c.location = m_selectedLocation.has_value();
    return c;
}

// --- state changes ------------------------------------------------------------------------

void NewSpacePostSheet::setMediaFiles(const QStringList& files) {
    // The list is taken as given; the count shows up in refreshPreviews(), which switches the
    // image tool off once the limit is reached.
    m_mediaFiles = files;
    refreshPreviews();
}

void NewSpacePostSheet::setMentionedUserIds(const QStringList& ids) {
    m_mentionedUserIds = ids;
    refreshChips();
}

void NewSpacePostSheet::setSelectedLocation(const std::optional<QJsonObject>& place) {
    m_selectedLocation = place;
    refreshChips();
}

void NewSpacePostSheet::setFeeling(const std::optional<ReactionModel>& feeling,
                                   const QString& title) {
    m_selectedFeeling = feeling;
    // Clearing the feeling drops its title too, whatever was passed. The chip doesn't use this
    // title: it shows the one inside the feeling.
    m_selectedFeelingTitle = feeling ? title : QString();
    refreshChips();
}

void NewSpacePostSheet::setLinkState(const PublishingRules::LinkState& state) {
    // The address, its details and its label are replaced together because they are read back as
    // one LinkState. An empty state therefore clears the link.
    m_linkUrl = state.url;
    m_linkMeta = state.meta;
    m_linkLabel = state.label;
    refreshPreviews();
}

void NewSpacePostSheet::setSticker(const std::optional<QString>& url) {
    m_stickerUrl = url;
    refreshPreviews();
}

void NewSpacePostSheet::_removeImageByPath(const QString& path) {
    // Removal is by path and takes repeats along: "a.jpg", "b.jpg", "a.jpg" without "a.jpg" leaves
    // just "b.jpg".
    m_mediaFiles.removeAll(path);
    refreshPreviews();
}

void NewSpacePostSheet::_removeInlineLink(int index) {
    // The three fields are packed into a state, the rules work out what is left without that link,
    // and setLinkState() stores the answer, so the fields can't drift apart.
    setLinkState(PublishingRules::removeInlineLink({m_linkUrl, m_linkMeta, m_linkLabel}, index));
}

// --- refreshes ----------------------------------------------------------------------------

void NewSpacePostSheet::refreshChips() {
    if (m_selectedFeeling) {
        m_feelingLabel->setText(m_selectedFeeling->title);
        // The feeling's own icon before its title, made again only for another feeling.
        if (!m_feelingIcon ||
            m_feelingIcon->property("feelingId").toInt() != m_selectedFeeling->id) {
            // Deleting null does nothing, so the first feeling takes this path too. When a feeling
            // is cleared the icon stays in the hidden chip, and choosing the same id again uses it
            // once more.
            delete m_feelingIcon;
            m_feelingIcon = new ReactionIcon(m_selectedFeeling->icon, m_selectedFeeling->title, 18);
            m_feelingIcon->setObjectName(u"feelingChipIcon"_s);
            m_feelingIcon->setProperty("feelingId", m_selectedFeeling->id);
            static_cast<QHBoxLayout*>(m_feelingChip->layout())->insertWidget(0, m_feelingIcon);
        }
        m_feelingChip->show();
    } else {
        m_feelingChip->hide();
    }
    // The label is written even for zero mentions, since the next line hides the chip in that
    // case.
    m_mentionLabel->setText(u"ذكرت "_s + QString::number(m_mentionedUserIds.size()) + u" شخص"_s);
    m_mentionChip->setVisible(!m_mentionedUserIds.isEmpty());
    m_locationLabel->setText(u"في "_s + (m_selectedLocation
                                             ? m_selectedLocation->value(u"name"_s).toString()
                                             : QString()));
    m_locationChip->setVisible(m_selectedLocation.has_value());
    Q_EMIT stateChanged();
}

// Passes on the full state, whichever part changed, so a caller needs to know only that something
// did. The player's position reports come through here as well, so slots of stateChanged() run
// often during playback and should be quick.
void NewSpacePostSheet::refreshPreviews() {
    m_previews->setMedia(m_mediaFiles, m_beforeAfterMode, m_stickerUrl);
    m_previews->setFile(m_selectedFile, m_isUploadingFile, m_fileUploadProgress);
    m_previews->setLinks({m_linkUrl, m_linkMeta, m_linkLabel});
    m_previews->setAudio(m_recordedAudioPath.has_value(), m_isPlayingAudio, m_audioPositionMs,
                         m_audioDurationMs);
    // The toolbar is made after the body, so a refresh before that point has none to update.
    if (m_toolbar) {
        // The test is strict: with exactly kMaxMediaForVideo files the image tool is already off.
        m_toolbar->setToolEnabled(SpaceComposerToolbar::Tool::Image,
                                  m_mediaFiles.size() < PublishingRules::kMaxMediaForVideo);
        m_toolbar->setBeforeAfter(m_beforeAfterMode);
        m_toolbar->setRecording(m_isRecording);
    }
    Q_EMIT stateChanged();
}

// The button follows m_isPosting only when this runs, so call it after changing the flag.
// Disabled, it takes no second click that would start another _createPost().
void NewSpacePostSheet::refreshPosting() {
    m_next->setEnabled(!m_isPosting);
    m_next->setText(m_isPosting ? u"…"_s : u"التالي"_s);
}

// --- text ---------------------------------------------------------------------------------

void NewSpacePostSheet::_insertHashtag(const QString& tag) {
    // Cleaning can leave nothing, and then no lone "#" is inserted.
    const QString clean = PublishingRules::cleanTag(tag);
    if (clean.isEmpty())
        return;
    // The closing space ends the tag, so the next typed word doesn't join it: "news" goes in as
    // "#news ".
    m_textSection->insertAtCursor(u'#' + clean + u' ');
}

// --- colour -------------------------------------------------------------------------------

void NewSpacePostSheet::_pickColor() {
    m_textSection->togglePalette();
}

void NewSpacePostSheet::_selectInlineColor(const QColor& color) {
    m_textSection->selectColor(color);
}

void NewSpacePostSheet::_applyPendingColor() {
    m_textSection->applyPendingColor();
}

void NewSpacePostSheet::_clearBackground() {
    m_textSection->clearBackground();
}

// A reference into the text section, which owns the value; copy it if it has to outlast a colour
// change.
const std::optional<QString>& NewSpacePostSheet::_backgroundColorHex() const {
    return m_textSection->backgroundHex();
}

const std::optional<QColor>& NewSpacePostSheet::_pendingColor() const {
    return m_textSection->pendingColor();
}

bool NewSpacePostSheet::_showColorPalette() const {
    return m_textSection->paletteShown();
}

const QList<QColor>& NewSpacePostSheet::_paletteColors() const {
    return m_textSection->paletteColors();
}

InlineColorPalette* NewSpacePostSheet::palette() const {
    return m_textSection->palette();
}

// --- closing ------------------------------------------------------------------------------

QCoro::Task<bool> NewSpacePostSheet::_onCloseRequested() {
    // Returning true lets the sheet close and false keeps it from being closed by the request.
    // During publishing the answer is false, so the sheet stays while the post is on its way.
    if (m_isPosting) {
        notify(u"جارٍ نشر المنشور، انتظر حتى يكتمل"_s, 0xFFEF6C00);
        co_return false;
    }
    // Blanks alone count as no text: with "  " and no media, link or background, the sheet closes
    // without a question.
    const bool hasText = !text().trimmed().isEmpty();
    if (!hasText && m_mediaFiles.isEmpty() && !m_linkUrl && !_backgroundColorHex())
        co_return true;

    // The target and name are worked out before the wait, so the dialog and the draft written
    // afterwards speak of the same place.
    const PublishingRules::Target target = sheetTarget();
    const QString name = target.route == PublishingRules::Route::Space       ? m_spaceName
                         : target.route == PublishingRules::Route::Community ? m_communityName
                                                                             : QString();
    QPointer self{this};
    const PageResult shown =
        SpaceDraftDialog::ask(this, target.route, name, hasText || !m_mediaFiles.isEmpty());
    const QVariant answer = co_await shown;
    // The sheet can be destroyed while the dialog is open; from here on its fields may be touched
    // only if it still exists.
    if (!self)
        co_return false;
    // A dialog closed without an answer gives an empty string, which matches neither word and
    // leads to the last branch, where the composer stays open with its content.
    const QString choice = answer.toString();
    Box* box = m_services.composer.box;
    if (choice == u"save") {
        // The draft takes the text, the place's name and the background colour; the chosen media
        // are not part of it. Without a box nothing is written, and the sheet closes all the same.
        if (box)
            PublishingDrafts(*box, userId(), target).save(text(), name, _backgroundColorHex());
    } else if (choice == u"discard") {
        if (box)
            PublishingDrafts(*box, userId(), target).discard();
    } else {
        co_return false;
    }
    closeSheet(this);
    // The sheet has just been closed by the line above, so the request itself has nothing left to
    // close.
    co_return false;
}

// --- tools --------------------------------------------------------------------------------

void NewSpacePostSheet::onTool(SpaceComposerToolbar::Tool tool) {
    using T = SpaceComposerToolbar::Tool;
    // There is no default case, so compilers that warn about unhandled enum values will point here
    // when a tool is added. Most tools are coroutines and go through spawn() with a label; the
    // colour and live tools are plain calls.
    switch (tool) {
    case T::Image:
        spawn(_pickImages(), u"composer images"_s);
        break;
    case T::Video:
        spawn(_pickVideo(), u"composer video"_s);
        break;
    case T::Voice:
        spawn(_recordAndSendVoice(), u"composer voice"_s);
        break;
    case T::Feeling:
        spawn(_openReactionPicker(), u"composer feeling"_s);
        break;
    case T::Mention:
        spawn(_openMentionPicker(), u"composer mentions"_s);
        break;
    case T::Location:
        spawn(_openLocationPicker(), u"composer place"_s);
        break;
    case T::Link:
        spawn(_addLink(), u"composer link"_s);
        break;
    case T::Sticker:
        spawn(_openStickerPickerAndPost(), u"composer sticker"_s);
        break;
    case T::Color:
        _pickColor();
        break;
    case T::File:
        spawn(_pickPostFile(), u"composer file"_s);
        break;
    case T::BeforeAfter:
        spawn(_toggleBeforeAfter(), u"composer before/after"_s);
        break;
    case T::Live:
        _startLiveStream();
        break;
    }
}

QCoro::Task<> NewSpacePostSheet::_toggleBeforeAfter() {
    QPointer self{this};
    m_beforeAfterMode = !m_beforeAfterMode;
    // Before/after works on a pair, so the first two files stay in their order: a, b, c becomes a,
    // b. Switching the mode off doesn't bring c back.
    if (m_beforeAfterMode && m_mediaFiles.size() > 2)
        m_mediaFiles = m_mediaFiles.mid(0, 2);
    // Refreshed before the picker opens, so the toolbar already shows the new mode while the user
    // is choosing.
    refreshPreviews();
    if (m_beforeAfterMode && m_mediaFiles.isEmpty()) {
        co_await _pickImages();
        // Picking waits on the user, and the sheet may be gone when it ends; notify() needs it
        // alive.
        if (!self)
            co_return;
    }
    notify(m_beforeAfterMode ? u"وضع قبل/بعد مُفعل — اختر صورتين: قبل وبعد"_s
                             : u"وضع قبل/بعد مُعطّل"_s);
}

PageResult openNewSpacePostSheet(QWidget* context, QString spaceId, QString spaceName,
                                 QString communityId, QString communityName,
                                 NewSpacePostSheet::PostCallback onPostCreated,
                                 NewSpacePostSheet::Services services) {
    BottomSheetOptions options;
    // A plain dismissal would pass by the draft question in _onCloseRequested(), so it is turned
    // off.
    options.dismissible = false;
    options.maxHeightFraction = 1.0;
    // The sheet opens at 92 percent of the height, 736 of 800 for example, and may grow to the
    // whole of it.
    options.heightFraction = 0.92;
    auto* sheet = new NewSpacePostSheet(std::move(spaceId), std::move(spaceName),
                                        std::move(communityId), std::move(communityName),
                                        std::move(onPostCreated), std::move(services));
    return showBottomSheet(context, sheet, options);
}

} // namespace halvio
