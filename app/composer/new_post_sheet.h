#pragma once

#include "app/composer/composer_draft.h"
#include "app/composer/composer_post.h"
#include "app/composer/composer_services.h"
#include "app/composer/composer_tools.h"
#include "platform/async/generation.h"
#include "platform/media/media_picker.h"
#include "platform/ui/page_result.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextDocument;
class QToolButton;

namespace halvio {

class ComposerPublisher;
class ComposerAttachmentsSection;
class ComposerAudienceSection;
class ComposerTextSection;
class UploadProgressBar;

// The draft composer: a bottom sheet over the home feed that reopens the main draft, with its
// tools, background, attachments and a publish into the home feed (under the user's name or
// anonymously). The draft text is written on every change; the publish runs as a job of its
// own and the sheet does not close while it runs.
class NewPostSheet : public QWidget {
    Q_OBJECT
public:
    NewPostSheet(std::function<void()> onPosted, ComposerServices services,
                 QWidget* parent = nullptr);
    ~NewPostSheet() override;

    // True when the sheet may close at once; after "save" or "discard" it closes itself and
    // gives false.
    QCoro::Task<bool> _onCloseRequested();
    QCoro::Task<> _submit();

    // The background picker: a colour applied there drops the media and the link, after
    // a warning.
    QCoro::Task<> _showBackgroundPicker();
    // Pickers that fill the post, and tools that publish at once.
    QCoro::Task<> _shareStory();
    void _startLiveStream();
    QCoro::Task<> _openStickerPickerAndPost();
    QCoro::Task<> _recordAndSendVoice();
    // "image", "video", or none when the kind sheet was left.
    QCoro::Task<std::optional<QString>> _chooseStoryKind();

    // State, for the screen and its tests.
    QString text() const;
    void setText(const QString& text);
    bool _isPosting() const { return m_isPosting; }
    bool _isUploading() const { return m_isUploading; }
    double _uploadProgress() const { return m_uploadProgress; }
    bool _isRecording() const { return m_isRecording; }
    bool _isUploadingStory() const { return m_isUploadingStory; }
    double _storyUploadProgress() const { return m_storyUploadProgress; }
    ComposerTools* tools() const { return m_tools; }
    ComposerAttachmentsSection* attachments() const { return m_attachments; }
    QPushButton* publishButton() const { return m_publish; }
    ComposerTextSection* textSection() const { return m_textSection; }
    ComposerAudienceSection* audience() const { return m_audience; }

    // The content a publish would send now.
    ComposerPost currentPost() const;

Q_SIGNALS:
    void publishStarted(halvio::ComposerPublisher* job);
    // A publish ended: the new post's id, or empty after a failure.
    void publishFinished(const QString& postId);
    // A tool that publishes at once ("story", "sticker", "voice") ended: the new row's id, or
    // empty after a failure or when nothing was published.
    void toolPublishFinished(const QString& tool, const QString& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QLayout* layout);
    void onTool(ComposerTools::Tool tool);
    QCoro::Task<> requestClose();
    QCoro::Task<> openArticle();
    void refreshPosting();
    void hideUploadBar();
    void notify(const QString& text, QRgb color);
    QCoro::Task<QString> publishAtOnce(ComposerPost post);
    void unavailable();

    std::function<void()> m_onPosted;
    ComposerServices m_services;

    bool m_isUploading = false;
    double m_uploadProgress = 0;
    std::optional<QString> m_uploadFileName;
    std::optional<QString> m_uploadFileType;
    bool m_isPosting = false;
    bool m_isRecording = false;
    bool m_isUploadingStory = false;
    double m_storyUploadProgress = 0;

    QToolButton* m_close = nullptr;
    QPushButton* m_publish = nullptr;
    UploadProgressBar* m_uploadBar = nullptr;
    ComposerTextSection* m_textSection = nullptr;
    ComposerTools* m_tools = nullptr;
    ComposerAttachmentsSection* m_attachments;
    ComposerAudienceSection* m_audience;
};

// Shows the draft composer as a bottom sheet over the window of `context`; `onPosted` runs
// after a publish from it.
PageResult openNewPostSheet(QWidget* context, std::function<void()> onPosted,
                            ComposerServices services);

} // namespace halvio
