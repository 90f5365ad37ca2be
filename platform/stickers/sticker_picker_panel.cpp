/*
 * Shows a searchable grid of stickers and reports the one clicked. Typed text goes through a timer
 * to the StickerSearch, whose result, loading and failure signals all lead to rebuild(). That adds
 * the missing rows, starts their preview downloads and sets the status line. Scrolling near the
 * end asks the search for another page, and a click emits the stored address and closes the sheet
 * with it.
 */
#include "platform/stickers/sticker_picker_panel.h"

#include "platform/stickers/gif_service_client.h"
#include "platform/stickers/gif_service_error.h"
#include "platform/stickers/sticker_search.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace halvio::stickers {

namespace {

// Side of a preview in pixels. The grid step, the minimum height and the scroll margin follow from
// it: three rows need 3 * (96 + 12) = 324.
constexpr int kCell = 96;
// Rows carry their address and id under these roles, above Qt::UserRole to stay clear of Qt's own.
constexpr int kUrlRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

} // namespace

StickerPickerPanel::StickerPickerPanel(GifServiceClient& client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_search(new StickerSearch(client, this))
    , m_field(new QLineEdit(this))
    , m_grid(new QListWidget(this))
    , m_status(new QLabel(this))
    , m_debounce(new QTimer(this)) {
    setObjectName(QStringLiteral("stickerPickerPanel"));
    const auto& theme = ThemeData::of(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 12);
    auto* title = new QLabel(QStringLiteral("ملصقات"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_field->setObjectName(QStringLiteral("stickerSearchField"));
    m_field->setPlaceholderText(QStringLiteral("ابحث عن ملصق"));
    m_field->setClearButtonEnabled(true);
    layout->addWidget(m_field);

    m_grid->setObjectName(QStringLiteral("stickerGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setIconSize(QSize(kCell, kCell));
    m_grid->setGridSize(QSize(kCell + 12, kCell + 12));
    m_grid->setUniformItemSizes(true);
    m_grid->setSpacing(4);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setMinimumHeight(3 * (kCell + 12));
    layout->addWidget(m_grid, 1);

    m_status->setObjectName(QStringLiteral("stickerStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, theme.colors.textSecondary);
    m_status->setPalette(pal);
    layout->addWidget(m_status);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(350);
    // Each change restarts the single-shot timer, so a search begins 350 ms after the last one and
    // not at every key.
    connect(m_field, &QLineEdit::textChanged, m_debounce, qOverload<>(&QTimer::start));
    connect(m_debounce, &QTimer::timeout, this, [this] {
        // With "cat" as the current query, adding a space starts no new search.
        if (m_field->text().trimmed() != m_search->query())
            m_search->setQuery(m_field->text());
    });
    connect(m_search, &StickerSearch::resultsChanged, this, &StickerPickerPanel::rebuild);
    connect(m_search, &StickerSearch::loadingChanged, this, &StickerPickerPanel::rebuild);
    connect(m_search, &StickerSearch::failed, this, &StickerPickerPanel::rebuild);
    connect(m_grid, &QListWidget::itemClicked, this, &StickerPickerPanel::choose);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StickerPickerPanel::maybeLoadMore);

    // Comes after the connections, so that signals raised by this first search reach rebuild().
    // The empty query asks for the trending stickers.
    m_search->setQuery({});
}

void StickerPickerPanel::rebuild() {
    const auto& results = m_search->results();
    // Old rows are dropped when a rebuild sees empty results. The hash is emptied with them:
    // clear() deletes the items it points to, and a late preview would otherwise use a dangling
    // pointer.
    if (results.isEmpty() && m_grid->count() > 0) {
        m_grid->clear();
        m_items.clear();
    }
    // Pages only append, so the rows already built stay as they are.
    const auto placeholder =
        Icons::icon(QStringLiteral("image"), ThemeData::of(this).colors.hint, kCell / 2);
    // Starts at the number of rows present: with 24 rows and 48 results, indexes 24 to 47 are
    // added. A rebuild caused by a loading change alone adds none and starts no download twice.
    for (qsizetype i = m_grid->count(); i < results.size(); ++i) {
        const GifSticker& s = results[i];
        // Passing the grid as parent also appends the row, which is what moves count() forward for
        // the next rebuild.
        auto* item = new QListWidgetItem(placeholder, QString(), m_grid);
        item->setData(kUrlRole, s.pickUrl());
        item->setData(kIdRole, s.id);
        item->setToolTip(s.title);
        item->setSizeHint(QSize(kCell + 8, kCell + 8));
        // Must come before loadPreview(), which finds its row through this hash.
        m_items.insert(s.id, item);
        spawn(loadPreview(s.id, s.previewUrl()), QStringLiteral("sticker preview"));
    }
    // An error wins over loading, and loading over the empty notice. With rows present and neither
    // of the first two, the text is empty and the label is hidden.
    QString status;
    if (!m_search->errorText().isEmpty())
        status = QStringLiteral("تعذر تحميل الملصقات");
    else if (m_search->isLoading())
        status = QStringLiteral("جاري التحميل...");
    else if (results.isEmpty())
        status = QStringLiteral("لا توجد ملصقات");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    // A first page shorter than the grid gives no scrolling to ask for more.
    QTimer::singleShot(0, this, &StickerPickerPanel::maybeLoadMore);
}

// The id and address are taken by value, since the coroutine outlives the call that started it. It
// keeps the id rather than the row, because the row may be deleted during the download.
QCoro::Task<> StickerPickerPanel::loadPreview(QString id, QUrl url) {
    QPointer self{this};
    QImage image;
    try {
        const QByteArray bytes = co_await m_client.download(url);
        image = QImage::fromData(bytes);
    } catch (const GifServiceError&) {
        // Too large or unreachable: the placeholder stays.
    }
    // The panel may be gone after the wait, so self is tested before any member is read. A null
    // image covers both a failed download and bytes that are not a picture.
    if (!self || image.isNull())
        co_return;
    // The lookup gives null for a row cleared in the meantime, and the late preview is dropped.
    if (auto* item = m_items.value(id))
        item->setIcon(QIcon(QPixmap::fromImage(
            image.scaled(kCell, kCell, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
}

void StickerPickerPanel::choose(QListWidgetItem* item) {
    // The address comes from the row itself, as rebuild() stored it, so a click does not depend on
    // the current results. A null item or a row without an address does nothing.
    const QString url = item ? item->data(kUrlRole).toString() : QString();
    if (url.isEmpty())
        return;
    Q_EMIT chosen(url);
    closeSheet(this, url);
}

void StickerPickerPanel::maybeLoadMore() {
    const QScrollBar* bar = m_grid->verticalScrollBar();
    // True within one cell, 96 pixels, of the end. A grid too short to scroll has maximum and
    // value both 0, so 0 <= 96 holds and another page is asked for.
    if (bar->maximum() - bar->value() <= kCell)
        m_search->loadMore();
}

} // namespace halvio::stickers
