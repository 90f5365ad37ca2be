#pragma once

#include "app/composer/composer_services.h"
#include "app/composer/composer_sheet.h"
#include "app/posts/post.h"
#include "app/publishing/composer_preview_panel.h"
#include "app/publishing/location_picker_sheet.h"
#include "app/publishing/post_publish_options.h"
#include "app/publishing/post_settings_screen.h"
#include "app/publishing/publishing_rules.h"
#include "app/publishing/space_composer_toolbar.h"
#include "platform/async/single_flight.h"
#include "platform/ui/page_result.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextDocument;
class QVBoxLayout;

namespace halvio {

class AnonymousToggleWidget;
class InlineColorPalette;
class PositionSource;
class PublishingApi;
class SpaceComposerText;
class SpacePostPublishing;
class SpacePostsService;
class TrendingHashtagsRow;
class UploadTracker;
namespace media {
class AudioPlayer;
}

// The main composer: a bottom sheet that writes one post into the home feed, a space or a
// community, with its media, voice clip, file, sticker, links, feeling, mentions, place and
// background. Its draft belongs to its target and its user; the publish runs as a job that
// outlives the sheet, and the post's insert is the point after which nothing is undone.
class NewSpacePostSheet : public ComposerSheet {
    Q_OBJECT
public:
    struct Services {
        ComposerServices composer;
        PublishingApi* publishing = nullptr;
        SpacePostsService* spacePosts = nullptr;
        // The root's upload events, which the post cards show (null: none told).
        UploadTracker* uploadEvents = nullptr;
        // The signed-in user's settings ("comment_permission", "post_visibility").
        std::function<QCoro::Task<QJsonObject>()> fetchSettings;
        PostSettingsScreen::Services settings;
        // The place library.
        LocationPickerSheet::Search searchLocations;
        std::function<QCoro::Task<std::optional<QString>>(QString name, double latitude,
                                                          double longitude)>
            createLocation;
        std::function<QCoro::Task<bool>(QString locationId, QString postId)> attachPostLocation;
        std::function<QCoro::Task<std::optional<Post>>(QString postId)> getPostWithLocation;
        PositionSource* position = nullptr;
        // Trending hashtags from the backend, ranked; empty when every source failed.
        std::function<QCoro::Task<QList<TrendingHashtag>>()> popularHashtags;
        // The storage's upload limit for an attached file.
        qint64 maxFileBytes = qint64(50) * 1024 * 1024;
    };
    using PostCallback = std::function<void(const Post&)>;

    NewSpacePostSheet(QString spaceId, QString spaceName, QString communityId,
                      QString communityName, PostCallback onPostCreated, Services services,
                      QWidget* parent = nullptr);
    ~NewSpacePostSheet() override;

    QCoro::Task<bool> _onCloseRequested() override;

    // Publishing.
    // One publish at a time: a tap while one runs joins it.
    QCoro::Task<> _createPost();
    QCoro::Task<> _publishPostWithOptions(PostPublishOptions options);
    QCoro::Task<> _reportMissingPublishedLocation(std::optional<Post> post, QString stage);

    // Tools.
    QCoro::Task<> _pickImages();
    QCoro::Task<> _pickVideo();
    QCoro::Task<> _pickPostFile();
    // The attached file as if the picker gave it (the picker's result handling).
    void _acceptPickedFile(const QString& path);
    QCoro::Task<> _recordAndSendVoice();
    QCoro::Task<> _openStickerPickerAndPost();
    void _startLiveStream();
    QCoro::Task<> _openReactionPicker();
    QCoro::Task<> _openMentionPicker();
    QCoro::Task<> _openLocationPicker();
    QCoro::Task<> _addLink();
    QCoro::Task<std::optional<QStringList>> _showLinkComposer();
    QCoro::Task<> _toggleBeforeAfter();
    void _pickColor();
    void _selectInlineColor(const QColor& color);
    void _applyPendingColor();
    void _clearBackground();
    void _insertHashtag(const QString& tag);
    void _removeImageByPath(const QString& path);
    QCoro::Task<> _toggleAudioPlay();
    QCoro::Task<> _removeAudio();
    void _removeInlineLink(int index);
    // The clip a recording kept (also the recording dialog's result handling).
    void _keepVoiceClip(const QString& path, int seconds);

    // State, for the screen and its tests.
    PublishingRules::Target sheetTarget() const;
    QString text() const;
    void setText(const QString& text);
    QTextDocument* _textController() const { return m_text; }
    QPlainTextEdit* activeTextField() const;
    const QStringList& _mediaFiles() const { return m_mediaFiles; }
    void setMediaFiles(const QStringList& files);
    bool _beforeAfterMode() const { return m_beforeAfterMode; }
    const std::optional<QString>& _stickerUrl() const { return m_stickerUrl; }
    const std::optional<ComposerPreviewPanel::File>& _selectedFile() const {
        return m_selectedFile;
    }
    const std::optional<QString>& _uploadedFileUrl() const { return m_uploadedFileUrl; }
    const std::optional<QString>& _linkUrl() const { return m_linkUrl; }
    const std::optional<QJsonObject>& _linkMeta() const { return m_linkMeta; }
    const std::optional<QString>& _linkLabel() const { return m_linkLabel; }
    const std::optional<QString>& _backgroundColorHex() const;
    const std::optional<QColor>& _pendingColor() const;
    bool _showColorPalette() const;
    const QList<QColor>& _paletteColors() const;
    const std::optional<QString>& _recordedAudioPath() const { return m_recordedAudioPath; }
    qint64 _audioDurationMs() const { return m_audioDurationMs; }
    bool _isPosting() const { return m_isPosting; }
    bool _isRecording() const { return m_isRecording; }
    const std::optional<ReactionModel>& _selectedFeeling() const { return m_selectedFeeling; }
    const QString& _selectedFeelingTitle() const { return m_selectedFeelingTitle; }
    const QStringList& _mentionedUserIds() const { return m_mentionedUserIds; }
    void setMentionedUserIds(const QStringList& ids);
    const std::optional<QJsonObject>& _selectedLocation() const { return m_selectedLocation; }
    void setSelectedLocation(const std::optional<QJsonObject>& place);
    bool _isAnonymous() const { return m_isAnonymous; }
    void setFeeling(const std::optional<ReactionModel>& feeling, const QString& title);
    void setLinkState(const PublishingRules::LinkState& state);
    void setSticker(const std::optional<QString>& url);
    SpaceComposerToolbar* toolbar() const { return m_toolbar; }
    ComposerPreviewPanel* previews() const { return m_previews; }
    InlineColorPalette* palette() const;
    QPushButton* nextButton() const { return m_next; }
    QWidget* hashtagsRow() const;
    QWidget* feelingChip() const { return m_feelingChip; }
    QWidget* mentionChip() const { return m_mentionChip; }
    QWidget* locationChip() const { return m_locationChip; }
    QLabel* locationChipLabel() const { return m_locationLabel; }
    QLabel* mentionChipLabel() const { return m_mentionLabel; }
    // The publish's retry key (kept until a publish succeeds).
    const QString& publishKey() const;
    // Warnings of the last publish (file, place), for the author.
    const QStringList& lastWarnings() const;

Q_SIGNALS:
    void stateChanged();
    // A publish ended: the post's id, or empty when it failed.
    void publishFinished(const QString& postId);
    void hashtagsLoaded();
    void paletteLoaded();

private:
    QCoro::Task<> createPostRun();
    QCoro::Task<> publishRun(PostPublishOptions options);
    QCoro::Task<> recordRun();
    void buildHeader(QVBoxLayout* layout);
    void buildBody(QWidget* body);
    void onTool(SpaceComposerToolbar::Tool tool);
    void refreshChips();
    void refreshPreviews();
    void refreshPosting();
    void notify(const QString& text, QRgb color = 0);
    void showPublishError(const QString& text);
    PublishingRules::Content content() const;
    QString userId() const;

    const QString m_spaceId;
    const QString m_spaceName;
    const QString m_communityId;
    const QString m_communityName;
    PostCallback m_onPostCreated;
    Services m_services;

    QTextDocument* m_text;
    media::AudioPlayer* audioPlayer();
    media::AudioPlayer* m_audioPlayer = nullptr; // made with the first clip
    qint64 m_audioDurationMs = 0;
    qint64 m_audioPositionMs = 0;
    bool m_isPlayingAudio = false;
    bool m_isPosting = false;
    bool m_isRecording = false;
    bool m_beforeAfterMode = false;
    QStringList m_mediaFiles;
    std::optional<QString> m_stickerUrl;
    std::optional<ComposerPreviewPanel::File> m_selectedFile;
    bool m_isUploadingFile = false;
    double m_fileUploadProgress = 0;
    std::optional<QString> m_uploadedFileUrl;
    std::optional<QString> m_linkUrl;
    std::optional<QJsonObject> m_linkMeta;
    std::optional<QString> m_linkLabel;
    std::optional<QString> m_recordedAudioPath;
    std::optional<ReactionModel> m_selectedFeeling;
    QString m_selectedFeelingTitle;
    QStringList m_mentionedUserIds;
    std::optional<QJsonObject> m_selectedLocation;
    bool m_isAnonymous = false;

    SingleFlight<> m_publishFlight;
    SingleFlight<> m_recordFlight;
    SpacePostPublishing* m_publishing = nullptr;

    QPushButton* m_next = nullptr;
    AnonymousToggleWidget* m_anonymous = nullptr;
    SpaceComposerText* m_textSection = nullptr;
    TrendingHashtagsRow* m_hashtagsRow = nullptr;
    QWidget* m_feelingChip = nullptr;
    QLabel* m_feelingLabel = nullptr;
    QPointer<QWidget> m_feelingIcon;
    QWidget* m_mentionChip = nullptr;
    QLabel* m_mentionLabel = nullptr;
    QWidget* m_locationChip = nullptr;
    QLabel* m_locationLabel = nullptr;
    ComposerPreviewPanel* m_previews = nullptr;
    SpaceComposerToolbar* m_toolbar = nullptr;
};

// Shows the main composer as a bottom sheet over the window of `context`.
PageResult openNewSpacePostSheet(QWidget* context, QString spaceId, QString spaceName,
                                 QString communityId, QString communityName,
                                 NewSpacePostSheet::PostCallback onPostCreated,
                                 NewSpacePostSheet::Services services);

} // namespace halvio
