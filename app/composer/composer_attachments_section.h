#pragma once

#include "app/composer/composer_post.h"
#include "app/posts/post_type.h"
#include "platform/async/generation.h"
#include "platform/media/media_picker.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace halvio {

class ComposerAttachments;
class LinkDetailsReader;

// What the post carries besides its text: the picked media (two pictures in before/after
// mode), the image slider and the link with the details read from its page, shown in the
// previews under the tools.
class ComposerAttachmentsSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        media::MediaPicker* picker = nullptr;
        // None: a link is kept without its page's details.
        LinkDetailsReader* linkReader = nullptr;
    };

    explicit ComposerAttachmentsSection(Options options, QWidget* parent = nullptr);

    QCoro::Task<> _pickImage();
    QCoro::Task<> _toggleBeforeAfter();
    QCoro::Task<> _pickVideo();
    QCoro::Task<> _pickAudio();
    QCoro::Task<> _pickSingleMedia(media::MediaPicker::Kind kind, PostType type);
    QCoro::Task<> _pickSliderImages();
    QCoro::Task<> _addLink();
    // {address, label}, or none when the author left the sheet.
    QCoro::Task<std::optional<QStringList>> _showLinkComposer();
    void _removeVideo();
    void _removeSlider();
    // A post on a coloured background carries no media and no link.
    void dropForBackground();

    const QStringList& _selectedMedia() const { return m_selectedMedia; }
    std::optional<PostType> _mediaType() const { return m_mediaType; }
    const QStringList& _sliderImages() const { return m_sliderImages; }
    bool _isSlider() const { return m_isSlider; }
    bool _isBeforeAfter() const { return m_isBeforeAfter; }
    const std::optional<QString>& _linkUrl() const { return m_linkUrl; }
    const std::optional<QString>& _linkLabel() const { return m_linkLabel; }
    const std::optional<QJsonObject>& _linkMeta() const { return m_linkMeta; }
    ComposerAttachments* previews() const { return m_previews; }

    // The media, the slider and the link of a publish.
    void fillPost(ComposerPost& post) const;

Q_SIGNALS:
    void beforeAfterChanged(bool on);
    // The previews changed what they show, and so their height.
    void previewsChanged();

private:
    void refreshAttachments();

    Options m_options;
    Generation m_linkFetches;
    QStringList m_selectedMedia;
    std::optional<PostType> m_mediaType;
    QStringList m_sliderImages;
    bool m_isSlider = false;
    bool m_isBeforeAfter = false;
    std::optional<QString> m_linkUrl;
    std::optional<QJsonObject> m_linkMeta;
    std::optional<QString> m_linkLabel;
    ComposerAttachments* m_previews;
};

} // namespace halvio
