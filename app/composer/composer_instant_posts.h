#pragma once

#include "app/composer/composer_services.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

class ComposerAudienceSection;
class ComposerPublishSection;

// The composer's tools that publish at once, past the draft: a story from a picked picture or
// video, a sticker post, a recorded voice post; and the live tool, which leaves for the live
// broadcast setup. It lives in the sheet, opens its pickers over it and closes it after a
// publish; a publish of the sheet that runs keeps these tools off.
class ComposerInstantPosts : public QObject {
    Q_OBJECT
public:
    struct Options {
        ComposerServices services;
        // The sheet's publish step and its author and mentions; both outlive this object.
        ComposerPublishSection* publishing = nullptr;
        ComposerAudienceSection* audience = nullptr;
        // Runs after a sticker post.
        std::function<void()> onPosted;
    };

    // `sheet` is the parent.
    ComposerInstantPosts(Options options, QWidget* sheet);

    QCoro::Task<> _shareStory();
    // "image", "video", or none when the kind sheet was left.
    QCoro::Task<std::optional<QString>> _chooseStoryKind();
    void _startLiveStream();
    QCoro::Task<> _openStickerPickerAndPost();
    QCoro::Task<> _recordAndSendVoice();

    bool _isRecording() const { return m_isRecording; }
    bool _isUploadingStory() const { return m_isUploadingStory; }
    double _storyUploadProgress() const { return m_storyUploadProgress; }

Q_SIGNALS:
    // A tool ("story", "sticker", "voice") ended: the new row's id, or empty after a failure
    // or when nothing was published.
    void toolPublishFinished(const QString& tool, const QString& id);

private:
    bool isPosting() const;
    void setPosting(bool posting);

    Options m_options;
    QWidget* m_sheet;
    bool m_isRecording = false;
    bool m_isUploadingStory = false;
    double m_storyUploadProgress = 0;
};

} // namespace halvio
