/*
 * Edits an article as a column of text and picture blocks and publishes it as a post. _blocks
 * keeps the order and kind of the blocks, _controllers one text document per block at the same
 * index; typed text lives in the documents until blocks() copies it out. Adding or removing a
 * block changes both lists and then rebuilds the tiles, so the index held by a tile's buttons
 * stays right. _publish works on a copy of the blocks, swaps local picture paths for uploaded
 * addresses and sends the result as JSON.
 */
#include "app/post_views/article/article_post_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/media/media_api.h"
#include "app/post_card/body/article_content.h"
#include "app/posts/post_create_api.h"
#include "platform/media/media_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcArticleEditor, "halvio.post_views.article")

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kArticlePublishFailed = u"فشل في النشر"_s;
const QString kArticleImageMissing =
    u"صورة في المقال لم تعد موجودة على الجهاز، أزلها أو اخترها من جديد"_s;

// Thrown inside the publish for a picture that cannot go up; its text is shown as it is.
struct ArticleImageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool articleIsWebAddress(const QString& path) {
    const QUrl url(path);
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s) &&
           !url.host().isEmpty();
}

// A local picture as JPEG at quality 85, the form its ".jpg" name promises.
QByteArray articleJpegBytes(const QString& path) {
    QImageReader reader(path);
    // Turns the picture as its stored orientation says. The encoded copy is not given that
    // orientation, so without this a photo taken sideways would go up sideways.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A file that cannot be decoded gives a null image; throwing here ends the publish before a
    // post is created.
    if (image.isNull())
        throw ArticleImageError("picture cannot be read");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is first brought to a format without one.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 85))
        throw ArticleImageError("picture cannot be encoded");
    return bytes;
}

QToolButton* articleToolButton(const QString& name, const QString& icon, const QString& tip,
                               QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, QColor(0x616161), 22));
    button->setIconSize({22, 22});
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

// A picked local picture, cut to cover its box.
class ArticleLocalPicture : public QWidget {
public:
    ArticleLocalPicture(const QString& path, QWidget* parent)
        : QWidget(parent) {
        // Decoded once and kept at full size, so painting does not touch the disk. The publish
        // does not use this image: it reads the file again.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        m_image = reader.read();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_image.isNull()) {
            // A picture that could not be read leaves a grey box, so the block can still be seen
            // and removed.
            painter.fillRect(rect(), QColor(0xEEEEEE));
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales to cover the box with the proportions kept, then centres it. A 400x300 picture in
        // a 600x200 box becomes 600x450 and is drawn at y = (200 - 450) / 2 = -125, so 125 pixels
        // are cut at the top and at the bottom.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.setClipRect(rect());
        painter.drawImage(QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                                scaled.width(), scaled.height()),
                          m_image);
    }

private:
    QImage m_image;
};

media::MediaPicker& articleDesktopPicker() {
    // Made on first use and never deleted, so the reference stays valid for a coroutine that is
    // still waiting on the dialog after its page is gone.
    static auto* picker = new media::DesktopMediaPicker();
    return *picker;
}

} // namespace

// The services are kept as plain pointers and are not deleted by the page, so they must outlive
// it.
ArticlePostPage::ArticlePostPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(u"articlePostPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"articleAppBar"_s);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(8, 6, 12, 6);
    // The page runs from right to left, so going back points to the right.
    auto* back = articleToolButton(u"articleBack"_s, u"arrow_forward"_s, QString(), bar);
    connect(back, &QToolButton::clicked, this, [this] {
        // Pops only while this page is the current one, so the click cannot close another page.
        if (Navigator* navigator = Navigator::maybeOf(this);
            navigator && navigator->currentPage() == this)
            navigator->pop();
    });
    barLine->addWidget(back);
    auto* title = new QLabel(u"كتابة مقال"_s, bar);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    barLine->addWidget(title, 1);
    m_publish = new QPushButton(u"نشر"_s, bar);
    m_publish->setObjectName(u"articlePublish"_s);
    m_publish->setMinimumWidth(64);
    // The spinner lies in a layout inside the button and so takes the place of the label, which
    // setPublishing empties.
    auto* publishLayout = new QHBoxLayout(m_publish);
    publishLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new LoadingSpinner(16, palette().buttonText().color(), 2, m_publish);
    m_spinner->hide();
    publishLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_publish, &QPushButton::clicked, this,
            [this] { spawn(_publish(), u"article publish"_s); });
    barLine->addWidget(m_publish);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"articleBlocks"_s);
    // Lets the list follow the width of the viewport; otherwise it would keep a size of its own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(16, 12, 16, 12);
    m_list->setSpacing(8);
    // Keeps a few tiles together at the top instead of spreading them over the whole height.
    m_list->setAlignment(Qt::AlignTop);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* bottom = new QWidget(this);
    auto* bottomLine = new QHBoxLayout(bottom);
    bottomLine->setContentsMargins(12, 6, 12, 10);
    auto* addText = articleToolButton(u"articleAddText"_s, u"add_comment"_s, QString(), bottom);
    connect(addText, &QToolButton::clicked, this, [this] { _addTextBlock(); });
    bottomLine->addWidget(addText);
    auto* addImage = articleToolButton(u"articleAddImage"_s, u"image"_s, QString(), bottom);
    connect(addImage, &QToolButton::clicked, this,
            [this] { spawn(_addImageBlock(), u"article image"_s); });
    bottomLine->addWidget(addImage);
    bottomLine->addStretch(1);
    column->addWidget(bottom);

    // Needs m_list, so it comes after the scroll area is built. The article starts with one empty
    // paragraph.
    _addTextBlock();
}

ArticlePostPage::~ArticlePostPage() = default;

PageResult ArticlePostPage::open(QWidget* from, Services services) {
    return Navigator::of(from).push(new ArticlePostPage(services));
}

QString ArticlePostPage::imageStoragePath(qint64 ms, int index) {
    // For 1700000000000 and 2 this gives "articles/1700000000000_2.jpg". The index keeps two
    // pictures of one article apart even within the same millisecond.
    return u"articles/"_s + QString::number(ms) + u'_' + QString::number(index) + u".jpg"_s;
}

QTextDocument* ArticlePostPage::newController(const QString& text) {
    auto* document = new QTextDocument(this);
    // QPlainTextEdit accepts only a document with this layout, so it is set before an editor gets
    // the document. The page is the parent, not the editor, so the text survives when rebuildList
    // deletes the tiles.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setPlainText(text);
    return document;
}

QList<ArticleBlock> ArticlePostPage::blocks() const {
    // Works on a copy: the texts in _blocks may be behind what was typed, because the editors
    // write only to the documents. Picture blocks pass through unchanged.
    QList<ArticleBlock> blocks = _blocks;
    for (int i = 0; i < blocks.size() && i < _controllers.size(); ++i)
        if (blocks[i].type == ArticleBlockType::Text)
            blocks[i].text = _controllers[i]->toPlainText();
    return blocks;
}

QPlainTextEdit* ArticlePostPage::editorAt(int index) const {
    // Searches by the name that _buildBlockTile gave the editor. A picture block or an index out
    // of range has no such child and gives null.
    return findChild<QPlainTextEdit*>(u"articleText_"_s + QString::number(index));
}

void ArticlePostPage::_addTextBlock(std::optional<int> index) {
    // Without an index the paragraph goes to the end. A given one is held within 0 and the size:
    // with 3 blocks, 7 becomes 3.
    const int at = index ? qBound(0, *index, int(_blocks.size())) : int(_blocks.size());
    _blocks.insert(at, ArticleBlock{ArticleBlockType::Text, QString(), std::nullopt});
    _controllers.insert(at, newController());
    rebuildList();
    // The editor comes into being only in the rebuild, so the focus is set last.
    if (QPlainTextEdit* editor = editorAt(at))
        editor->setFocus();
}

QCoro::Task<> ArticlePostPage::_addImageBlock(std::optional<int> index) {
    // The page may be destroyed while the picker is open, so this guard is tested before a member
    // is touched again.
    QPointer self{this};
    media::MediaPicker& picker = m_services.picker ? *m_services.picker : articleDesktopPicker();
    const media::MediaPicker::Kind kind = media::MediaPicker::Kind::Image;
    QWidget* parent = window();
    const std::optional<QString> picked = co_await picker.pickFile(parent, kind);
    if (!self || !picked || picked->isEmpty())
        co_return;
    // Worked out after the wait, since blocks may have come or gone while the picker was open; the
    // index from the click is fitted to the present size.
    const int at = index ? qBound(0, *index, int(_blocks.size())) : int(_blocks.size());
    _blocks.insert(at, ArticleBlock{ArticleBlockType::Image, std::nullopt, *picked});
    // Without this entry the paragraphs after the picture would be paired with the wrong
    // documents.
    _controllers.insert(at, newController());
    rebuildList();
}

void ArticlePostPage::_removeBlock(int index) {
    if (index < 0 || index >= _blocks.size())
        return;
    _blocks.removeAt(index);
    // The document belongs to the page and would otherwise stay until the page closes. Taking it
    // out at the same index keeps the later blocks paired.
    if (index < _controllers.size())
        delete _controllers.takeAt(index);
    rebuildList();
}

// Replaces the tiles with new ones in block order, which makes names and captured indexes match
// the positions again. Call it after both lists have been changed.
void ArticlePostPage::rebuildList() {
    // The tiles go later: this runs from a click on a button inside one of them, and the button
    // still handles its release after the click returns. Taken off the page now, so nothing
    // finds them meanwhile.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* tile = item->widget()) {
            tile->hide();
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete its
        // widget, so the two are released separately.
        delete item;
    }
    for (int i = 0; i < _blocks.size(); ++i)
        m_list->addWidget(_buildBlockTile(i));
}

// Returns a tile without a parent; adding it to m_list gives it one. The index is valid only until
// the next rebuild.
QWidget* ArticlePostPage::_buildBlockTile(int index) {
    auto* tile = new QWidget;
    tile->setObjectName(u"articleBlock_"_s + QString::number(index));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const ArticleBlock& block = _blocks[index];
    if (block.type == ArticleBlockType::Text) {
        auto* editor = new QPlainTextEdit(tile);
        editor->setObjectName(u"articleText_"_s + QString::number(index));
        // Makes up a missing document. Tiles are built in rising order, so the appended one lands
        // at this index.
        if (index >= _controllers.size())
            _controllers.append(newController(block.text.value_or(QString())));
        editor->setDocument(_controllers[index]);
        // A plain text editor starts its lines at the left whatever the direction.
        QTextOption option = _controllers[index]->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight);
        // defaultTextOption returns a copy, so the change takes effect only when it is set back.
        _controllers[index]->setDefaultTextOption(option);
        editor->setPlaceholderText(u"نص الفقرة..."_s);
        editor->setMinimumHeight(96);
        column->addWidget(editor);
    } else {
        const QString path = block.path.value_or(QString());
        QWidget* picture = nullptr;
        // Decided at each rebuild by whether the file exists; the block itself does not record
        // where its picture comes from.
        if (QFileInfo(path).isFile()) {
            picture = new ArticleLocalPicture(path, tile);
        } else {
            auto* image = new NetworkImage(QUrl(path), tile);
            image->setFit(NetworkImage::Fit::Cover);
            picture = image;
        }
        picture->setObjectName(u"articleImage_"_s + QString::number(index));
        picture->setFixedHeight(200);
        column->addWidget(picture);
        auto* deleteRow = new QHBoxLayout;
        deleteRow->addStretch(1);
        auto* remove = articleToolButton(u"articleRemove_"_s + QString::number(index),
                                         u"delete_outline"_s, QString(), tile);
        connect(remove, &QToolButton::clicked, this, [this, index] { _removeBlock(index); });
        deleteRow->addWidget(remove);
        column->addLayout(deleteRow);
    }
    auto* actions = new QHBoxLayout;
    auto* addText = articleToolButton(u"articleAddTextAfter_"_s + QString::number(index),
                                      u"add_comment"_s, u"أضف فقرة نصية بعد هذه الفقرة"_s, tile);
    // index + 1 is the place just below this tile; for the last of 3 blocks that is 3, the end of
    // the list.
    connect(addText, &QToolButton::clicked, this, [this, index] { _addTextBlock(index + 1); });
    actions->addWidget(addText);
    auto* addImage = articleToolButton(u"articleAddImageAfter_"_s + QString::number(index),
                                       u"image"_s, u"أضف صورة بعد هذه الفقرة"_s, tile);
    connect(addImage, &QToolButton::clicked, this,
            [this, index] { spawn(_addImageBlock(index + 1), u"article image"_s); });
    actions->addWidget(addImage);
    actions->addWidget(articleToolButton(u"articleMove_"_s + QString::number(index),
                                         u"drag_handle"_s, u"نقل"_s, tile));
    actions->addStretch(1);
    column->addLayout(actions);
    auto* divider = new QFrame(tile);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(divider, u"placeholderFill"_s)));
    column->addWidget(divider);
    return tile;
}

// Changes the flag and the look of the button together. The flag also holds back a _publish that
// is called without the button.
void ArticlePostPage::setPublishing(bool publishing) {
    _publishing = publishing;
    m_publish->setEnabled(!publishing);
    m_publish->setText(publishing ? QString() : u"نشر"_s);
    m_spinner->setVisible(publishing);
}

QCoro::Task<> ArticlePostPage::_publish() {
    // Returns without a message when a publish is running or a needed service is absent.
    if (_publishing || !m_services.posts || !m_services.media)
        co_return;
    QPointer self{this};
    setPublishing(true);
    // Copied into locals because the coroutine may go on after the page is gone, when m_services
    // can no longer be read.
    PostCreateApi* posts = m_services.posts;
    MediaApi* media = m_services.media;
    // The text is fixed here; what is typed during the upload is not part of this publish.
    const QList<ArticleBlock> written = blocks();
    _blocks = written;
    // Starts as the general failure text, so an exception leaves the right message in place; only
    // a missing file changes it.
    QString message = kArticlePublishFailed;
    bool done = false;
    try {
        // The uploaded addresses go into this copy. _blocks keeps the local paths, so a new try
        // after a failure starts from the files again.
        QList<ArticleBlock> stored = written;
        QStringList addresses;
        bool missing = false;
        for (int i = 0; i < stored.size(); ++i) {
            if (stored[i].type != ArticleBlockType::Image)
                continue;
            const QString path = stored[i].path.value_or(QString());
            if (articleIsWebAddress(path))
                continue;
            // Anything but a web address is a file on this machine: it goes up or the
            // article does not go out.
            if (!QFileInfo(path).isFile()) {
                message = kArticleImageMissing;
                missing = true;
                qCDebug(lcArticleEditor) << "article not published:"
                                         << "picture file is gone";
                // Leaves only the loop; the flag then keeps the post from being created.
                break;
            }
            const QByteArray bytes = articleJpegBytes(path);
            // i counts blocks, not pictures: with a paragraph at 0 and a picture at 1, the first
            // name ends in "_1.jpg".
            const QString storage = imageStoragePath(QDateTime::currentMSecsSinceEpoch(), i);
            // Waiting here sends the pictures one at a time, in block order.
            const QString address = co_await media->uploadMedia(bytes, storage);
            stored[i].path = address;
            addresses.append(address);
        }
        if (!missing) {
            const QString content = ArticleContent::toJson(stored);
            // An article that uploaded no picture passes no list at all rather than an empty one.
            const std::optional<QStringList> mediaUrls =
                addresses.isEmpty() ? std::nullopt : std::optional(addresses);
            const std::optional<QString> noSingleMedia;
            co_await posts->createPost(content, PostType::Text, noSingleMedia, mediaUrls);
            // Reached only when createPost did not throw.
            done = true;
        }
    } catch (const std::exception& error) {
        // The text of the exception goes to the log only; the user sees message.
        qCDebug(lcArticleEditor) << "article not published:" << error.what();
    }
    // From here on members are used again, so a page that was destroyed during the waits ends
    // here. Its uploads and post have still run to their end.
    if (!self)
        co_return;
    setPublishing(false);
    if (!done) {
        SnackBarOptions options;
        options.durationMs = 4000;
        showSnackBar(this, message, options);
        Q_EMIT publishFailed(message);
        co_return;
    }
    Q_EMIT published();
    // The signal goes out in any case; the page closes with true only if it is still the current
    // one.
    if (Navigator* navigator = Navigator::maybeOf(this);
        navigator && navigator->currentPage() == this)
        navigator->pop(true);
}

} // namespace halvio
