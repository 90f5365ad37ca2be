/*
 * Lets the user compose a text, image or video story and publish it. User actions and prefilled
 * values change the state fields, and refresh() then brings the widgets in line with them. Picked
 * and downloaded files both pass through useMedia(), which adopts a file only after its checks.
 * Publishing takes a snapshot from outgoing(), adds the file's bytes and sends it through the
 * context's api. The work is done in coroutines that can outlast the sheet, so they check a
 * QPointer after waiting and before touching members again.
 */
#include "app/stories/add_story_sheet.h"

#include "app/core/error_utils.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_logging.h"
#include "app/stories/story_look.h"
#include "app/stories/story_style.h"
#include "app/stories/story_text_editor.h"
#include "app/stories/story_video_preview.h"
#include "platform/media/media_picker.h"
#include "platform/media/media_tools.h"
#include "platform/store/box.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <QCoroNetworkReply>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The constructor reads this key and the close dialog writes it. Renaming it would leave drafts
// already stored under the old name unread.
const QString kDraftKey = u"draft_story_text"_s;

// Reading and writing the draft both go through here, so they use the same box whether or not the
// context supplies one.
Box& boxOf(StoriesContext& context) {
    return context.box ? *context.box : Box::open(u"cache"_s);
}

QString extensionOf(const QString& path) {
    const int dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// The extension a downloaded file is saved with, from what the server said it is; none for
// anything that is not a picture or a video.
QString extensionForType(const QString& contentType) {
    // Parameters and letter case are dropped before the lookup: "Image/PNG; charset=binary"
    // becomes "image/png" and gives "png".
    const QString t = contentType.section(u';', 0, 0).trimmed().toLower();
    static const QHash<QString, QString> table = {
        {u"image/jpeg"_s, u"jpg"_s},      {u"image/jpg"_s, u"jpg"_s},   {u"image/png"_s, u"png"_s},
        {u"image/webp"_s, u"webp"_s},     {u"image/gif"_s, u"gif"_s},   {u"video/mp4"_s, u"mp4"_s},
        {u"video/quicktime"_s, u"mov"_s}, {u"video/webm"_s, u"webm"_s},
    };
    return table.value(t);
}

QToolButton* toolButton(const QString& name, const QString& icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(icon, QColor(0, 0, 0, 222), 22));
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(StoryLook::toolCircle());
    return b;
}

} // namespace

const QList<QColor>& AddStorySheet::palette() {
    return StoryTextEditor::palette();
}

// Builds the widgets first and applies the draft and the prefill afterwards, because the prefill
// setters call refresh(), which uses the editors, the palette and the publish button.
AddStorySheet::AddStorySheet(StoriesContext& context, Prefill prefill, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(u"addStorySheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(u"إنشاء قصة"_s, this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    head->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"addStoryClose"_s);
    close->setIcon(Icons::icon(u"close"_s, {}, 22));
    close->setAutoRaise(true);
    close->setToolTip(u"إغلاق"_s);
    head->addWidget(close);
    column->addLayout(head);
    connect(close, &QToolButton::clicked, this,
            [this] { spawn(requestClose(), u"story sheet close"_s); });

    // refresh() reaches widgets that are created further down, so nothing may emit styleChanged
    // until the constructor has built them.
    m_text = new StoryTextEditor(this);
    connect(m_text, &StoryTextEditor::styleChanged, this, [this] { refresh(); });
    buildImageEditor();
    m_video = new StoryVideoPreview(this);
    connect(m_video, &StoryVideoPreview::changed, this, [this] { refresh(); });
    column->addWidget(m_text);
    column->addWidget(m_imageEditor);
    column->addWidget(m_video);

    auto* types = new QHBoxLayout;
    auto typeButton = [this, types](const QString& name, const QString& icon, const QString& text) {
        auto* b = new QPushButton(Icons::icon(icon, {}, 20), text, this);
        b->setObjectName(name);
        b->setFlat(true);
        types->addWidget(b);
        return b;
    };
    QPushButton* textType = typeButton(u"storyTypeText"_s, u"text_fields"_s, u"نص"_s);
    QPushButton* imageType = typeButton(u"storyTypeImage"_s, u"image"_s, u"صورة"_s);
    QPushButton* videoType = typeButton(u"storyTypeVideo"_s, u"videocam"_s, u"فيديو"_s);
    column->addLayout(types);
    // Text takes effect at once. The image and video buttons leave the type alone until useMedia()
    // accepts a file, so a cancelled or refused pick keeps the current story.
    connect(textType, &QPushButton::clicked, this, [this] {
        _storyType = StoryType::text;
        refresh();
    });
    connect(imageType, &QPushButton::clicked, this,
            [this] { spawn(_pickMedia(false), u"story pick"_s); });
    connect(videoType, &QPushButton::clicked, this,
            [this] { spawn(_pickMedia(true), u"story pick"_s); });

    m_publish = new QPushButton(u"نشر"_s, this);
    m_publish->setObjectName(u"storyPublish"_s);
    m_publish->setFixedHeight(45);
    m_publish->setCursor(Qt::PointingHandCursor);
    m_publish->setStyleSheet(StoryLook::publishButton());
    column->addWidget(m_publish);
    connect(m_publish, &QPushButton::clicked, this,
            [this] { spawn(_submit(), u"story publish"_s); });

    // Opening: the draft, then what the opener gave.
    m_text->setText(boxOf(m_context).get(kDraftKey).toString());
    // The type is settled first because it decides where initialText goes: into the overlay for an
    // image or video, or into the text editor, replacing the draft shown there.
    if (prefill.initialType)
        _storyType = *prefill.initialType;
    if (!prefill.initialText.isEmpty()) {
        if (_storyType != StoryType::text)
            setOverlayText(prefill.initialText);
        else
            m_text->setText(prefill.initialText);
    }
    // Applied after initialText, so when both would fill the overlay this one wins.
    if (!prefill.initialOverlayText.isEmpty())
        setOverlayText(prefill.initialOverlayText);
    refresh();
    // The download starts from the event loop, after the constructor has returned. The address is
    // copied because prefill is gone by then, and the timer is dropped if the sheet is destroyed
    // first.
    if (!prefill.initialMediaUrl.isEmpty()) {
        const QString address = prefill.initialMediaUrl;
        QTimer::singleShot(
            0, this, [this, address] { spawn(_prepareInitialMedia(address), u"story prefill"_s); });
    }
}

// The preview is released before the downloaded file is deleted, since that file may be the one it
// shows. A file picked by the user is never deleted here, because m_prefillFile names only a
// download.
AddStorySheet::~AddStorySheet() {
    m_video->release();
    if (!m_prefillFile.isEmpty())
        QFile::remove(m_prefillFile);
}

// The sheet is made non-dismissible so that leaving it goes through requestClose(), which can ask
// about the draft. The text gets focus after the sheet has been shown.
void AddStorySheet::open(QWidget* from, StoriesContext& context, Prefill prefill) {
    auto* sheet = new AddStorySheet(context, std::move(prefill));
    BottomSheetOptions options;
    options.dismissible = false;
    options.cornerRadius = 25;
    options.maxHeightFraction = 0.95;
    showBottomSheet(from, sheet, options);
    sheet->m_text->focusText();
}

void AddStorySheet::buildImageEditor() {
    m_imageEditor = new QWidget(this);
    m_imageEditor->setObjectName(u"storyImageEditor"_s);
    m_imageEditor->setFixedHeight(420);
    // The editor is a plain QWidget, so its painting, resizing and dragging are handled in
    // eventFilter(). The tools, palette and input fields are its children and appear above the
    // painted picture.
    m_imageEditor->installEventFilter(this);
    m_imageEditor->setMouseTracking(false);
    auto* tools = new QWidget(m_imageEditor);
    tools->setObjectName(u"storyImageTools"_s);
    auto* column = new QVBoxLayout(tools);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QToolButton* text = toolButton(u"storyToolText"_s, u"text_fields"_s, tools);
    QToolButton* minus = toolButton(u"storyToolSmaller"_s, u"remove"_s, tools);
    QToolButton* plus = toolButton(u"storyToolBigger"_s, u"add"_s, tools);
    QToolButton* colour = toolButton(u"storyToolColour"_s, u"color_lens"_s, tools);
    QToolButton* link = toolButton(u"storyToolLink"_s, u"link"_s, tools);
    QToolButton* effect = toolButton(u"storyToolEffect"_s, u"image"_s, tools);
    for (QToolButton* b : {text, minus, plus, colour, link, effect})
        column->addWidget(b);
    tools->move(8, 16);
    tools->adjustSize();

    m_overlayPalette = new QScrollArea(m_imageEditor);
    m_overlayPalette->setObjectName(u"storyOverlayPalette"_s);
    m_overlayPalette->setStyleSheet(StoryLook::overlayPalette());
    m_overlayPalette->setFixedSize(176, 52);
    auto* swatches = new QWidget;
    auto* row = new QHBoxLayout(swatches);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    for (const QColor& c : palette()) {
        auto* b = new QToolButton(swatches);
        b->setFixedSize(22, 22);
        b->setStyleSheet(StoryLook::swatch(c, false, 22));
        // The colour is captured by value, because the loop reference does not last until the
        // click. Choosing a swatch also closes the palette.
        connect(b, &QToolButton::clicked, this, [this, c] {
            _overlayTextColor = c;
            _showOverlayPalette = false;
            refresh();
        });
        row->addWidget(b);
    }
    static_cast<QScrollArea*>(m_overlayPalette)->setWidget(swatches);
    // Puts the palette beside the colour button. Each tool takes 44 pixels plus 8 of spacing, so
    // the fourth starts at 16 + 3 * 52 = 172. The tools end at x = 8 + 44 = 52, which leaves a gap
    // of 8. Changing the button size, the spacing or the order of the tools means changing this
    // too.
    m_overlayPalette->move(60, 16 + 3 * 52);
    m_overlayPalette->hide();

    _overlayTextController = new QLineEdit(m_imageEditor);
    _overlayTextController->setObjectName(u"storyOverlayTextField"_s);
    _overlayTextController->setPlaceholderText(u"أضف نصاً..."_s);
    _overlayTextController->setAlignment(Qt::AlignCenter);
    _overlayTextController->setFrame(false);
    // The same limit as in setOverlayText(), so typed and prefilled text are cut alike. The link
    // field and setOverlayLink() share 2048 in the same way.
    _overlayTextController->setMaxLength(1000);
    _overlayTextController->hide();
    _overlayLinkController = new QLineEdit(m_imageEditor);
    _overlayLinkController->setObjectName(u"storyOverlayLinkField"_s);
    _overlayLinkController->setPlaceholderText(u"أضف رابطاً..."_s);
    _overlayLinkController->setAlignment(Qt::AlignCenter);
    _overlayLinkController->setFrame(false);
    _overlayLinkController->setMaxLength(2048);
    _overlayLinkController->hide();
    m_linkText = new QPushButton(m_imageEditor);
    m_linkText->setObjectName(u"storyOverlayLink"_s);
    m_linkText->setFlat(true);
    m_linkText->setStyleSheet(StoryLook::whiteLink());
    m_linkText->hide();

    // Text and link editing exclude each other, so each tool clears the other's flag. refresh()
    // comes before setFocus() so that the field is shown before it takes the focus.
    connect(text, &QToolButton::clicked, this, [this] {
        _editingOverlayText = true;
        _editingOverlayLink = false;
        refresh();
        _overlayTextController->setFocus();
    });
    // Steps the size held by the text editor, which the overlay also uses; there is no separate
    // overlay size.
    connect(minus, &QToolButton::clicked, this, [this] { stepFontSize(-2); });
    connect(plus, &QToolButton::clicked, this, [this] { stepFontSize(2); });
    connect(colour, &QToolButton::clicked, this, [this] {
        _showOverlayPalette = !_showOverlayPalette;
        refresh();
    });
    connect(link, &QToolButton::clicked, this, [this] {
        _editingOverlayLink = true;
        _editingOverlayText = false;
        _overlayLinkController->setText(_overlayLink);
        _overlayLinkController->setCursorPosition(int(_overlayLink.size()));
        refresh();
        _overlayLinkController->setFocus();
    });
    connect(effect, &QToolButton::clicked, this, &AddStorySheet::cycleEffect);
    // textEdited fires for typing but not for setText(), so filling the field from code does not
    // write back into _overlayText.
    connect(_overlayTextController, &QLineEdit::textEdited, this,
            [this](const QString& t) { _overlayText = t; });
    connect(_overlayTextController, &QLineEdit::returnPressed, this, [this] {
        _overlayText = _overlayTextController->text();
        _editingOverlayText = false;
        _overlayTextController->clearFocus();
        refresh();
    });
    connect(_overlayLinkController, &QLineEdit::textEdited, this,
            [this](const QString& t) { _overlayLink = t; });
    // The link was already stored while it was typed, so Enter only has to end the editing.
    connect(_overlayLinkController, &QLineEdit::returnPressed, this, [this] {
        _editingOverlayLink = false;
        _overlayLinkController->clearFocus();
        refresh();
    });
    connect(m_linkText, &QPushButton::clicked, this, [this] {
        if (m_context.api)
            spawn(m_context.api->trackLinkClick(_overlayLink), u"story link click"_s);
    });
}

media::VideoPlayer* AddStorySheet::videoController() const {
    return m_video->player();
}

bool AddStorySheet::isMuted() const {
    return m_video->isMuted();
}

// The text style lives in m_text and the sheet keeps no copy. These accessors pass straight
// through, and the overlay drawing reads its size from the same place.
double AddStorySheet::fontSize() const {
    return m_text->fontSize();
}

QColor AddStorySheet::backgroundColor() const {
    return m_text->backgroundColor();
}

QColor AddStorySheet::_autoStoryTextColor() const {
    return m_text->autoTextColor();
}

QColor AddStorySheet::_autoStoryHintColor() const {
    return m_text->autoHintColor();
}

QFont AddStorySheet::_getTextStyle() const {
    return m_text->textStyle();
}

void AddStorySheet::setBackgroundColor(const QColor& colour) {
    m_text->setBackgroundColor(colour);
}

void AddStorySheet::stepFontSize(double delta) {
    m_text->stepFontSize(delta);
}

// Steps through none, grayscale, sepia and saturate, then back to none. Any other value also
// returns to none.
void AddStorySheet::cycleEffect() {
    if (_effect == u"none"_s)
        _effect = u"grayscale"_s;
    else if (_effect == u"grayscale"_s)
        _effect = u"sepia"_s;
    else if (_effect == u"sepia"_s)
        _effect = u"saturate"_s;
    else
        _effect = u"none"_s;
    // Filtered from m_picture and not from the last result, so effects replace each other and do
    // not build up.
    m_filtered = StoryStyle::filtered(m_picture, _effect);
    refresh();
}

// Updates the stored text and the field together, since the painter reads the first and the inline
// editor shows the second. Text beyond 1000 UTF-16 units is cut.
void AddStorySheet::setOverlayText(const QString& text) {
    _overlayText = text.left(1000);
    _overlayTextController->setText(_overlayText);
    refresh();
}

void AddStorySheet::setOverlayLink(const QString& link) {
    _overlayLink = link.left(2048);
    _overlayLinkController->setText(_overlayLink);
    refresh();
}

// Turns a pixel distance into a fraction of the editor, so the position survives a resize. In an
// editor 400 wide, dx = 40 moves _overlayX from 0.5 to 0.6. The clamp keeps the anchor between 5%
// and 95%, and the minimum of 1 prevents a division by zero.
void AddStorySheet::dragOverlay(double dx, double dy) {
    const double w = std::max(1, m_imageEditor->width());
    const double h = std::max(1, m_imageEditor->height());
    _overlayX = std::clamp(_overlayX + dx / w, 0.05, 0.95);
    _overlayY = std::clamp(_overlayY + dy / h, 0.05, 0.95);
    placeOverlay();
    m_imageEditor->update();
}

// Shows the current state in the widgets and can be called at any time after construction. The
// image and video editors appear only once there is a file for them. Both styleChanged and changed
// are connected to this method, so the refresh() calls made on the children must not emit them, or
// the calls would never end.
void AddStorySheet::refresh() {
    const bool text = _storyType == StoryType::text;
    m_text->setVisible(text);
    m_imageEditor->setVisible(_storyType == StoryType::image && !_mediaPath.isEmpty());
    m_video->setVisible(_storyType == StoryType::video && !_mediaPath.isEmpty());
    m_text->refresh();
    m_overlayPalette->setVisible(_showOverlayPalette);
    m_video->refresh();
    // Disabled while a publish runs. publish() therefore has to cause another refresh after a
    // failure to bring the button back.
    m_publish->setEnabled(!m_publishing.isRunning());
    m_publish->setText(m_publishing.isRunning() ? u"…"_s : u"نشر"_s);
    // Has to follow the visibility changes above, because placeOverlay() asks whether the image
    // editor is visible.
    placeOverlay();
    m_imageEditor->update();
}

// The overlay's area in editor pixels, used for placing the fields, painting the text and testing
// for a press. It is 60% of the width, centred on _overlayX, and starts 24 pixels above _overlayY.
// In a 400 by 420 editor with both at 0.5, it starts at (80, 186) and is 240 wide.
QRectF AddStorySheet::overlayBox() const {
    const double w = m_imageEditor->width();
    const double h = m_imageEditor->height();
    QFont f = font();
    f.setPixelSize(int(m_text->fontSize()));
    const double textHeight = _overlayText.isEmpty() ? 0 : QFontMetricsF(f).height() * 1.3 + 6;
    const double linkHeight = _overlayLink.trimmed().isEmpty() && !_editingOverlayLink ? 0 : 28;
    // A font height of 20 gives 20 * 1.3 + 6 = 32 for the text, and a link adds 28, making 60.
    // Without the link the minimum of 48 applies, which also leaves an area to press when there is
    // no text.
    const double height = std::max(48.0, textHeight + linkHeight);
    return QRectF(_overlayX * w - 0.3 * w, _overlayY * h - 24, 0.6 * w, height);
}

// Shows at most one of the text field, the link field and the link button, and moves it to the
// overlay's place. Text editing takes precedence over link editing, and the link button needs both
// to be off and a link that is not blank.
void AddStorySheet::placeOverlay() {
    const QRectF box = overlayBox();
    const QString colour = _overlayTextColor.name();
    _overlayTextController->setVisible(_editingOverlayText && m_imageEditor->isVisible());
    if (_editingOverlayText) {
        QFont f = font();
        f.setPixelSize(int(m_text->fontSize()));
        _overlayTextController->setFont(f);
        _overlayTextController->setStyleSheet(StoryLook::overlayField(_overlayTextColor));
        // Large type gets a taller field: at size 32 the bottom moves down by 12 pixels, while at
        // 20 or below nothing is added.
        _overlayTextController->setGeometry(
            box.toRect().adjusted(0, 0, 0, std::max(0, int(m_text->fontSize()) - 20)));
    }
    const bool showLinkField = !_editingOverlayText && _editingOverlayLink;
    _overlayLinkController->setVisible(showLinkField && m_imageEditor->isVisible());
    const double textHeight =
        _overlayText.isEmpty() || _editingOverlayText
            ? 0
            : QFontMetricsF(_overlayTextController->font()).height() * 1.3 + 6;
    // The link row sits under the painted text, or at the top of the box when there is none. With
    // the box at y = 186 and a text height of 32, it starts at y = 218.
    const QRect linkRect(int(box.left()), int(box.top() + textHeight), int(box.width()), 28);
    if (showLinkField) {
        _overlayLinkController->setStyleSheet(StoryLook::linkField());
        _overlayLinkController->setGeometry(linkRect);
    }
    const bool showLink =
        !_editingOverlayText && !_editingOverlayLink && !_overlayLink.trimmed().isEmpty();
    m_linkText->setVisible(showLink && m_imageEditor->isVisible());
    if (showLink) {
        m_linkText->setText(_overlayLink.trimmed());
        m_linkText->setGeometry(linkRect);
    }
}

// Draws the picture and then the overlay text, clipped to rounded corners. It must run while the
// editor's paint event is being handled, since Qt allows painting on a widget only then.
void AddStorySheet::paintImageEditor(QWidget* editor) {
    QPainter p(editor);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(editor->rect()), 12, 12);
    p.setClipPath(clip);
    p.fillRect(editor->rect(), QColor(0xEEEEEE));
    // A null filter result falls back to the plain picture.
    const QImage& shown = m_filtered.isNull() ? m_picture : m_filtered;
    if (!shown.isNull()) {
        const QSizeF fitted =
            QSizeF(shown.size()).scaled(QSizeF(editor->size()), Qt::KeepAspectRatio);
        // The whole picture is fitted and centred, with bands where the shapes differ. A 1600 by
        // 900 picture in a 420 by 420 editor becomes 420 by 236.25, starting 91.875 pixels down.
        const QRectF target(
            QPointF(editor->width() - fitted.width(), editor->height() - fitted.height()) / 2,
            fitted);
        p.drawImage(target, shown);
    }
    // Skipped while the text is being edited, as the input field shows it then and it would appear
    // twice.
    if (!_overlayText.isEmpty() && !_editingOverlayText) {
        QFont f = font();
        f.setPixelSize(int(m_text->fontSize()));
        p.setFont(f);
        const QRectF box = overlayBox();
        const QRectF textBox(box.left(), box.top(), box.width(), QFontMetricsF(f).height() * 1.3);
        // A translucent dark copy one pixel down and to the right goes underneath, so that light
        // text stays readable on a light picture.
        p.setPen(QColor(0, 0, 0, 120));
        p.drawText(textBox.translated(1, 1), Qt::AlignCenter, _overlayText);
        p.setPen(_overlayTextColor);
        p.drawText(textBox, Qt::AlignCenter, _overlayText);
    }
}

// Stands in for the editor's own event handlers. A press inside the overlay box begins a drag,
// moves shift the overlay, and a release that counted no movement opens the text for editing.
bool AddStorySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_imageEditor)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paintImageEditor(m_imageEditor);
        // Returning true stops the editor's own paint handler from running after this drawing.
        return true;
    case QEvent::Resize:
        // The overlay is stored as fractions, so its widgets need new pixel positions after a
        // resize. The event then carries on to the editor.
        placeOverlay();
        return false;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (overlayBox().contains(m->position())) {
            m_dragging = true;
            m_dragMoved = false;
            m_dragFrom = m->position();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!m_dragging)
            return false;
        const QPointF d = m->position() - m_dragFrom;
        if (d.manhattanLength() > 2)
            m_dragMoved = true;
        // Each move passes on just the distance since the last one. Measuring from the original
        // press point would add the earlier distance again every time.
        m_dragFrom = m->position();
        dragOverlay(d.x(), d.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging && !m_dragMoved) {
            _editingOverlayText = true;
            _editingOverlayLink = false;
            // The field is filled from the stored text before it is shown, with the cursor placed
            // at the end.
            _overlayTextController->setText(_overlayText);
            _overlayTextController->setCursorPosition(int(_overlayText.size()));
            refresh();
            _overlayTextController->setFocus();
        }
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

void AddStorySheet::keyPressEvent(QKeyEvent* event) {
    // Escape follows the same path as the close button, so it also leads to the draft question,
    // and it is not passed on to the base class.
    if (event->key() == Qt::Key_Escape) {
        spawn(requestClose(), u"story sheet close"_s);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Checks a file and makes it the story's media. True means it was adopted. On false a message has
// been shown, unless the sheet is gone, and the former media and type are untouched, because the
// state is set only after the last check.
QCoro::Task<bool> AddStorySheet::useMedia(QString path, bool video) {
    QPointer self{this};
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        showSnackBar(this, u"تعذّر قراءة الملف"_s);
        co_return false;
    }
    if (video) {
        if (info.size() > StoriesApi::kMaxVideoBytes) {
            // The shift turns bytes into whole mebibytes for the message: 52428800 >> 20 is 50.
            showSnackBar(this,
                         u"حجم الفيديو يتجاوز %1 ميغابايت"_s.arg(StoriesApi::kMaxVideoBytes >> 20));
            co_return false;
        }
        // The length can be checked only where the media tools are available; elsewhere the size
        // limit is the only bound on a video.
        if (media::MediaTools::available()) {
            try {
                const media::MediaInfo probed = co_await media::MediaTools::probe(path);
                if (!self)
                    co_return false;
                // Multiplied as qint64 and compared in milliseconds. A video of exactly the
                // maximum length is accepted.
                if (probed.durationMs > qint64(kMaxVideoSeconds) * 1000) {
                    showSnackBar(this, u"مدة الفيديو تتجاوز %1 ثانية"_s.arg(kMaxVideoSeconds));
                    co_return false;
                }
            } catch (const std::exception& e) {
                // A failed probe can also arrive after the sheet is gone, so this path needs its
                // own check before showing a message.
                if (!self)
                    co_return false;
                qCDebug(lcStories) << "story video unreadable:" << e.what();
                showSnackBar(this, u"تعذّر قراءة الفيديو"_s);
                co_return false;
            }
        }
        _mediaPath = path;
        _storyType = StoryType::video;
        // The type and path are shown before the preview is prepared, so the preview widget is
        // already visible while it works. No member is used after the wait, hence no further
        // check.
        refresh();
        co_await m_video->prepare(path);
        co_return true;
    }
    if (info.size() > StoriesApi::kMaxImageBytes) {
        showSnackBar(this,
                     u"حجم الصورة يتجاوز %1 ميغابايت"_s.arg(StoriesApi::kMaxImageBytes >> 20));
        co_return false;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    // A reader that cannot report a size is refused too, since the side limit below would have
    // nothing to measure.
    if (!reader.canRead() || !size.isValid()) {
        showSnackBar(this, u"تعذّر قراءة الصورة"_s);
        co_return false;
    }
    // Measured before decoding: a huge picture is refused, not decoded.
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
        showSnackBar(this, u"أبعاد الصورة كبيرة جدًا"_s);
        co_return false;
    }
    // Applies the orientation stored in the file, such as that of a phone photo, and must be set
    // before read(). The side limit is the same for both directions, so a quarter turn does not
    // affect the check above.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        showSnackBar(this, u"تعذّر قراءة الصورة"_s);
        co_return false;
    }
    m_video->release();
    // Reduces only the copy used on screen: 3200 by 2400 becomes 1600 by 1200. publish() reads the
    // file itself, so the upload has neither this scaling nor the effect, which is sent by name.
    m_picture = image.width() > 1600 ? image.scaledToWidth(1600, Qt::SmoothTransformation) : image;
    m_filtered = StoryStyle::filtered(m_picture, _effect);
    _mediaPath = path;
    _storyType = StoryType::image;
    refresh();
    co_return true;
}

QCoro::Task<> AddStorySheet::_pickMedia(bool video) {
    QPointer self{this};
    if (!m_context.picker) {
        showSnackBar(this, u"اختيار الملفات غير متاح"_s);
        co_return;
    }
    const auto kind = video ? media::MediaPicker::Kind::Video : media::MediaPicker::Kind::Image;
    const std::optional<QString> picked = co_await m_context.picker->pickFile(this, kind);
    // An empty result means nothing was picked, and the current story stays as it is.
    if (!self || !picked)
        co_return;
    co_await useMedia(*picked, video);
}

// Downloads the given address into a temporary file and passes it to useMedia() as if it had been
// picked. Addresses other than http and https are ignored. The manager, the reply's buffer and the
// flag live in the coroutine's frame, so they last through the wait even if the sheet does not.
QCoro::Task<> AddStorySheet::_prepareInitialMedia(QString address) {
    QPointer self{this};
    const QUrl url(address);
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        co_return;
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Redirects are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.get(request);
    // Copied up front so that the handler below does not reach into the sheet, which may be gone
    // while data still arrives.
    const qint64 cap = m_context.maxPrefillBytes;
    QByteArray body;
    bool tooBig = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &tooBig, cap] {
        body += reply->readAll();
        // Checked as the data arrives, so an oversized file is stopped early and not held in
        // memory to its end.
        if (body.size() > cap) {
            tooBig = true;
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished();
    // Collects what is still buffered after the last readyRead. The total can grow here, which is
    // why the cap is tested again below.
    body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    reply->deleteLater();
    if (!self)
        co_return;
    // A request that got no HTTP answer has status 0 and is turned away here as well.
    if (tooBig || status != 200 || body.size() > cap) {
        qCDebug(lcStories) << "Failed to download initial media for story: status" << status
                           << (tooBig ? "too large" : "");
        co_return;
    }
    const QString extension = extensionForType(type);
    if (extension.isEmpty()) {
        qCDebug(lcStories) << "Failed to download initial media for story: not a picture or video";
        showSnackBar(this, u"الملف المشارك ليس صورة أو فيديو"_s);
        co_return;
    }
    // The name carries the extension because publish() later takes mediaExtension from the path.
    // The random id keeps downloads of different sheets apart.
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(u"story_prefill_"_s + QUuid::createUuid().toString(QUuid::Id128) + u"."_s +
                      extension);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
        qCDebug(lcStories) << "Failed to download initial media for story: not written";
        co_return;
    }
    // Closing flushes the buffered bytes. useMedia() looks at the size on disk, which could
    // otherwise still be short or zero.
    file.close();
    if (!m_prefillFile.isEmpty())
        QFile::remove(m_prefillFile);
    // Remembered so that the destructor can delete it. It has to stay on disk until then, because
    // publish() reads the file again.
    m_prefillFile = path;
    const bool video = type.startsWith(u"video/"_s);
    co_await useMedia(path, video);
}

// Decides whether the caller may close the sheet. True comes back only when there is nothing to
// lose; in the other cases the user is asked, and saving or discarding closes the sheet from here,
// so the result is still false.
QCoro::Task<bool> AddStorySheet::_onCloseRequested() {
    QPointer self{this};
    // A restored draft counts as text, so the question comes up even if it was not changed.
    if (m_text->text().trimmed().isEmpty() && _mediaPath.isEmpty())
        co_return true;
    auto* content = new QWidget;
    content->setObjectName(u"storyDraftDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(u"<b>حفظ القصة كمسودة؟</b>"_s, content));
    auto* message =
        new QLabel(u"يمكن حفظ المسودة والرجوع إليها لاحقاً لإتمام نشر القصة."_s, content);
    message->setWordWrap(true);
    column->addWidget(message);
    auto answer = [content, column](const QString& name, const QString& text, const QString& result,
                                    bool red) {
        auto* b = new QPushButton(text, content);
        b->setObjectName(name);
        b->setFlat(true);
        if (red)
            b->setStyleSheet(StoryLook::dangerText());
        QObject::connect(b, &QPushButton::clicked, content,
                         [content, result] { closeDialog(content, result); });
        column->addWidget(b);
    };
    answer(u"storyDraftSave"_s, u"حفظ كمسودة"_s, u"save"_s, false);
    answer(u"storyDraftDiscard"_s, u"تجاهل القصة"_s, u"discard"_s, true);
    answer(u"storyDraftBack"_s, u"العودة للتحرير"_s, u"cancel"_s, false);
    const PageResult dialog = showDialog(this, content);
    const QVariant chosen = co_await dialog;
    if (!self)
        co_return false;
    // A dialog that ends without a value gives an empty string, which matches neither branch and
    // leaves the sheet open, just like going back to editing.
    const QString choice = chosen.toString();
    if (choice == u"save"_s) {
        boxOf(m_context).put(kDraftKey, m_text->text());
        closeSelf();
    } else if (choice == u"discard"_s) {
        // Discarding overwrites the stored draft with an empty string, so the next sheet opens
        // without the old text.
        boxOf(m_context).put(kDraftKey, QString());
        closeSelf();
    }
    co_return false;
}

QCoro::Task<> AddStorySheet::requestClose() {
    QPointer self{this};
    const bool mayClose = co_await _onCloseRequested();
    // The sheet can be destroyed while the question is open, so it is checked before it is closed.
    if (self && mayClose)
        closeSelf();
}

// Can be reached more than once, for example when a publish finishes while the draft dialog is
// open; m_closed lets only the first call through. If closeSheet() returns false, the widget
// schedules its own deletion.
void AddStorySheet::closeSelf() {
    if (m_closed)
        return;
    m_closed = true;
    if (!closeSheet(this))
        deleteLater();
}

// Collects the current values into a story without its file, which publish() adds. Only fields
// that belong to the type are filled; a video carries its type alone.
StoriesApi::NewStory AddStorySheet::outgoing() const {
    StoriesApi::NewStory s;
    s.type = _storyType;
    const QString overlay = _overlayText.trimmed();
    const QString link = _overlayLink.trimmed();
    switch (_storyType) {
    case StoryType::text:
        s.text = m_text->text().trimmed();
        s.bgColor = StoryStyle::colourText(m_text->backgroundColor());
        s.textColor = StoryStyle::colourText(_autoStoryTextColor());
        s.fontFamily = m_text->fontFamily();
        // A weight of 700 is written as "FontWeight.w700".
        s.fontWeight = u"FontWeight.w%1"_s.arg(m_text->fontWeight());
        s.fontSize = m_text->fontSize();
        break;
    case StoryType::image:
        s.textColor = StoryStyle::colourText(_overlayTextColor);
        // The size is sent only along with text that is not blank; an image without overlay text
        // leaves both fields at their defaults.
        if (!overlay.isEmpty()) {
            s.fontSize = m_text->fontSize();
            s.overlayText = overlay;
        }
        if (!link.isEmpty())
            s.overlayLink = link;
        // The position is sent twice: as a value derived from the height alone and as the exact
        // fractions.
        s.overlayPosition = StoryStyle::overlayPosition(_overlayY);
        s.overlayX = _overlayX;
        s.overlayY = _overlayY;
        if (_effect != u"none"_s)
            s.effect = _effect;
        break;
    case StoryType::video:
        break;
    }
    return s;
}

QCoro::Task<> AddStorySheet::_submit() {
    // A second press while one runs joins it.
    return m_publishing.run([this] { return publish(); });
}

// Sends the story and closes the sheet on success. It returns silently when there is no api, no
// text for a text story or no file for the other types. A failure shows a message and leaves the
// sheet open with its content, so the user can try again.
QCoro::Task<> AddStorySheet::publish() {
    QPointer self{this};
    if (!m_context.api)
        co_return;
    if (_storyType == StoryType::text && m_text->text().trimmed().isEmpty())
        co_return;
    if (_storyType != StoryType::text && _mediaPath.isEmpty())
        co_return;
    // Taken before the wait, so edits made during the upload do not change what is sent.
    StoriesApi::NewStory story = outgoing();
    // A text story carries no picture, even one picked before switching to text.
    if (_storyType != StoryType::text) {
        QFile file(_mediaPath);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcStories) << "story file not readable:" << file.errorString();
            showSnackBar(this, u"فشل نشر القصة: تعذّرت قراءة الملف المختار"_s);
            co_return;
        }
        story.mediaBytes = file.readAll();
        story.mediaExtension = extensionOf(_mediaPath);
    }
    // Shows the button as busy. The early returns above come before this call, so they have no
    // button to restore.
    refresh();
    try {
        qCDebug(lcStories) << "story publish:" << Story::toString(story.type) << "overlay at"
                           << QString::number(_overlayX, 'f', 3)
                           << QString::number(_overlayY, 'f', 3) << "size" << m_text->fontSize();
        co_await m_context.api->createStory(story);
        // After a successful upload the sheet may already be gone, in which case there is neither
        // a signal to send nor a sheet to close.
        if (!self)
            co_return;
        Q_EMIT published();
        closeSelf();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Done once this returns: the button comes back then.
        QTimer::singleShot(0, this, [this] { refresh(); });
        showSnackBar(this, u"فشل نشر القصة: "_s + ErrorUtils::errorText(e));
    }
}

} // namespace halvio
