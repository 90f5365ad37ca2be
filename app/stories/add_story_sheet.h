#pragma once

#include "app/stories/stories_api.h"
#include "app/stories/story.h"
#include "platform/async/single_flight.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace halvio {

class StoryTextEditor;
class StoryVideoPreview;
struct StoriesContext;

namespace media {
class VideoPlayer;
} // namespace media

// The sheet in which the reader composes one story and publishes it: a text card with its
// colours, size, weight and font; a picture with an effect and a caption and link laid over it
// where the reader drags them; or a video. It may open filled from a post. An unfinished story
// is offered to be kept as a draft when the sheet is closed.
class AddStorySheet : public QWidget {
    Q_OBJECT
public:
    struct Prefill {
        std::optional<StoryType> initialType;
        QString initialText;
        QString initialOverlayText;
        QString initialMediaUrl;
    };

    static constexpr int kMaxImageSide = 8000;
    static constexpr int kMaxVideoSeconds = 180;

    AddStorySheet(StoriesContext& context, Prefill prefill, QWidget* parent = nullptr);
    ~AddStorySheet() override;

    // Shows the sheet over `from`.
    static void open(QWidget* from, StoriesContext& context, Prefill prefill);

    // The 40 colours offered for the background and the caption.
    static const QList<QColor>& palette();

    StoryType storyType() const { return _storyType; }
    QString mediaPath() const { return _mediaPath; }
    QString effect() const { return _effect; }
    double fontSize() const;
    double overlayX() const { return _overlayX; }
    double overlayY() const { return _overlayY; }
    QColor backgroundColor() const;
    bool isSubmitting() const { return m_publishing.isRunning(); }
    QWidget* imageEditor() const { return m_imageEditor; }
    // The picked video's player in the preview; null before it is prepared and after release.
    media::VideoPlayer* videoController() const;
    bool isMuted() const;

    QColor _autoStoryTextColor() const;
    QColor _autoStoryHintColor() const;
    QFont _getTextStyle() const;
    void setBackgroundColor(const QColor& colour);
    void stepFontSize(double delta);
    void cycleEffect();
    void setOverlayText(const QString& text);
    void setOverlayLink(const QString& link);
    // Moves the caption by a drag of (dx, dy) pixels over the picture.
    void dragOverlay(double dx, double dy);
    // What a publication would send now, without media.
    StoriesApi::NewStory outgoing() const;
    // A local picture or video as the story's media; false with a message when it cannot be.
    QCoro::Task<bool> useMedia(QString path, bool video);

    QCoro::Task<> _prepareInitialMedia(QString address);
    QCoro::Task<> _pickMedia(bool video);
    QCoro::Task<bool> _onCloseRequested();
    QCoro::Task<> _submit();

Q_SIGNALS:
    void published();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildImageEditor();
    void refresh();
    void placeOverlay();
    void paintImageEditor(QWidget* editor);
    QRectF overlayBox() const;
    void closeSelf();
    QCoro::Task<> requestClose();
    QCoro::Task<> publish();

    StoriesContext& m_context;
    StoryType _storyType = StoryType::text;
    QString _mediaPath;
    QString m_prefillFile;
    QString _overlayText;
    QString _overlayLink;
    QString _effect = QStringLiteral("none");
    QImage m_picture;
    QImage m_filtered;
    SingleFlight<> m_publishing;
    bool _editingOverlayText = false;
    bool _editingOverlayLink = false;
    double _overlayX = 0.5;
    double _overlayY = 0.5;
    QColor _overlayTextColor = QColor(Qt::white);
    bool _showOverlayPalette = false;
    bool m_dragging = false;
    bool m_dragMoved = false;
    QPointF m_dragFrom;
    bool m_closed = false;

    StoryTextEditor* m_text = nullptr;
    QWidget* m_imageEditor = nullptr;
    QWidget* m_overlayPalette = nullptr;
    QLineEdit* _overlayTextController = nullptr;
    QLineEdit* _overlayLinkController = nullptr;
    QPushButton* m_linkText = nullptr;
    StoryVideoPreview* m_video = nullptr;
    QPushButton* m_publish = nullptr;
};

} // namespace halvio
