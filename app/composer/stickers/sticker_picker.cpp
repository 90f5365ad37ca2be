/*
 * Lets the user browse stickers by category, preview one and hand it to a callback. At start the
 * categories are loaded, the first is selected, and its stickers are fetched page by page into a
 * four-column grid. Choosing a category or retrying goes through _resetAndLoadStickers(), which
 * drops the list and makes pages in flight stale through m_pages. The load methods change the
 * shared state (_stickers, _page, _hasMore, _isLoading, _error) and refresh() then shows the
 * matching view. pick() wraps the picker in a bottom sheet and returns the choice.
 */
#include "app/composer/stickers/sticker_picker.h"

#include "app/composer/stickers/sticker_cell.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "platform/async/one_shot.h"
#include "platform/stickers/gif_service_client.h"
#include "platform/stickers/gif_service_settings.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcStickerPicker, "halvio.stickers.picker")

namespace {

constexpr int kPickerHeight = 360;
constexpr int kGridSpacing = 12;

stickers::GifServiceSettings stickerDownloadSettings() {
    // Only the download limits are used: sticker files come from the catalogue's addresses.
    stickers::GifServiceSettings settings;
    settings.maxDownloadBytes = 2 * 1024 * 1024;
    settings.timeoutMs = 15000;
    return settings;
}

// Builds one entry of the category bar without a parent; adding it to the row's layout gives it an
// owner. The inner widgets ignore the mouse so that clicks land on the button itself.
QWidget* stickerCategoryItem(const StickerCategory& category, bool selected) {
    auto* item = new QToolButton;
    item->setObjectName(u"stickerCategory_"_s + category.id);
    item->setAutoRaise(true);
    item->setFixedWidth(72);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* circle = new QWidget;
    circle->setFixedSize(48, 48);
    circle->setAttribute(Qt::WA_StyledBackground);
    circle->setStyleSheet(u"background:%1;border-radius:24px;"_s.arg(
        AppTheme::css(circle, selected ? u"linkText"_s : u"softEdge"_s)));
    auto* circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    if (category.iconUrl && !category.iconUrl->isEmpty()) {
        auto* icon = new NetworkImage(QUrl(*category.iconUrl));
        icon->setCircle(true);
        icon->setFixedSize(48, 48);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        circleLayout->addWidget(icon);
    } else {
        auto* glyph = new QLabel;
        glyph->setPixmap(
            Icons::pixmap(u"label"_s, selected ? QColor(Qt::white) : QColor(0x61, 0x61, 0x61), 24));
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        circleLayout->addWidget(glyph);
    }
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto* name = new QLabel;
    name->setAlignment(Qt::AlignCenter);
    QFont f = name->font();
    f.setPixelSize(12);
    name->setFont(f);
    // Measured after setFont(), since the cut depends on the final font; 72 is the fixed width of
    // the item.
    name->setText(name->fontMetrics().elidedText(category.name, Qt::ElideRight, 72));
    name->setStyleSheet(
        u"color:%1;"_s.arg(selected ? AppTheme::css(name, u"linkText"_s)
                                    : AppTheme::css(ThemeData::of(name).colors.textPrimary)));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    // Circle, spacing and name: a name 14 pixels high gives 68, which with the row's margins of 8
    // above and below fills the bar's 84.
    item->setFixedHeight(48 + 6 + name->sizeHint().height());
    return item;
}

} // namespace

StickerPicker::StickerPicker(OnSelected onStickerSelected, supabase::SupabaseClient& client,
                             QWidget* parent)
    : QWidget(parent)
    , m_onStickerSelected(std::move(onStickerSelected))
    , m_api(client)
    , m_downloads(std::make_unique<stickers::GifServiceClient>(stickerDownloadSettings())) {
    setObjectName(u"stickerPicker"_s);
    setFixedHeight(kPickerHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_categoryBar = new QScrollArea;
    auto* bar = static_cast<QScrollArea*>(m_categoryBar);
    bar->setObjectName(u"stickerCategoryBar"_s);
    bar->setFixedHeight(68 + 16);
    bar->setFrameShape(QFrame::NoFrame);
    bar->setWidgetResizable(true);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categoryRow = new QWidget;
    bar->setWidget(m_categoryRow);
    auto* row = new QHBoxLayout(m_categoryRow);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    // Hidden until _buildCategoryBar() has categories to show.
    bar->hide();
    layout->addWidget(bar);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(divider, u"placeholderFill"_s)));
    layout->addWidget(divider);

    // refresh() picks a view by index, so the three views must be added in this order.
    m_body = new QStackedWidget;
    // 0: error view
    auto* errorView = new QWidget;
    errorView->setObjectName(u"stickerErrorView"_s);
    auto* errorLayout = new QVBoxLayout(errorView);
    errorLayout->addStretch(1);
    auto* errorIcon = new QLabel;
    errorIcon->setPixmap(Icons::pixmap(u"error_outline"_s, QColor(0xE5, 0x39, 0x35), 40));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon);
    auto* errorTitle = new QLabel(u"حدث خطأ أثناء جلب الملصقات"_s);
    errorTitle->setAlignment(Qt::AlignCenter);
    errorTitle->setStyleSheet(u"color:%1;font-weight:bold;"_s.arg(
        AppTheme::css(ThemeData::of(errorTitle).colors.primary)));
    errorLayout->addWidget(errorTitle);
    m_errorText = new QLabel;
    m_errorText->setObjectName(u"stickerErrorText"_s);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorLayout->addWidget(m_errorText);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s);
    retry->setObjectName(u"stickerRetry"_s);
    // Starts again from the first page of the selected category; the categories are not fetched
    // again.
    connect(retry, &QPushButton::clicked, this, [this] { _resetAndLoadStickers(); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    m_body->addWidget(errorView);
    // 1: first page loading
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    // 2: preview pane and grid
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_previewPane = new QWidget;
    m_previewPane->setObjectName(u"stickerPreviewPane"_s);
    m_previewPane->setAttribute(Qt::WA_StyledBackground);
    m_previewPane->setStyleSheet(u"#stickerPreviewPane{background:%1;border-radius:12px;}"_s.arg(
        AppTheme::css(m_previewPane, u"subtleFill"_s)));
    m_previewPane->setFixedHeight(140);
    // refresh() fills the pane through this layout, so it must exist before the first refresh.
    new QVBoxLayout(m_previewPane);
    auto* paneBox = new QHBoxLayout;
    paneBox->setContentsMargins(12, 8, 12, 8);
    paneBox->addWidget(m_previewPane);
    contentLayout->addLayout(paneBox);
    m_grid = new LazyList(LazyList::Mode::Vertical);
    m_grid->setObjectName(u"stickerGrid"_s);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setNearEndThreshold(300);
    // While more pages may follow, the grid has one cell beyond the stickers: with 120 loaded it
    // counts 121, and index 120 becomes the loading cell in buildCell().
    m_grid->setGridDelegate(
        4, [this] { return int(_stickers.size()) + (_hasMore ? 1 : 0); },
        [this](int index) { return buildCell(index); }, kGridSpacing);
    connect(m_grid, &LazyList::nearEnd, this, [this] { _loadMoreStickersIfNeeded(); });
    auto* gridBox = new QHBoxLayout;
    gridBox->setContentsMargins(12, 6, 12, 6);
    gridBox->addWidget(m_grid);
    contentLayout->addLayout(gridBox, 1);
    m_body->addWidget(content);
    layout->addWidget(m_body, 1);

    // Both calls come last because they use the widgets built above. The task runs at once up to
    // its first wait, so it may touch them before the constructor returns.
    refresh();
    spawn(start(), u"sticker picker start"_s);
}

StickerPicker::~StickerPicker() {
    // Pages in flight become stale. m_downloads is destroyed with the members, before QWidget
    // deletes the child cells, which is why a cell holds it by QPointer and not by a plain
    // pointer.
    m_pages.invalidate();
}

QCoro::Task<> StickerPicker::start() {
    QPointer self{this};
    // Categories come first because the first page is filtered by the first of them. A failure
    // does not end the start: with no category selected, the stickers load unfiltered.
    co_await _loadCategories();
    if (!self)
        co_return;
    _selectInitialCategory();
}

QCoro::Task<> StickerPicker::_loadCategories() {
    QPointer self{this};
    _error.reset();
    QList<StickerCategory> categories;
    // The exception is carried out of the catch block so that the check on self comes before any
    // member is used.
    std::exception_ptr failure;
    try {
        categories = co_await m_api.fetchCategories();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCDebug(lcStickerPicker) << "Failed loading categories:" << ErrorUtils::errorText(failure);
        _error = ErrorUtils::userFriendlyMessage(
            failure, u"حدث خطأ أثناء جلب أصناف الملصقات. تحقق من اتصالك وحاول مرة أخرى."_s);
        // No categories hides the bar. categoriesLoaded is emitted after a failure too, so it
        // means the attempt has ended.
        categories.clear();
    }
    _categories = categories;
    // After a fresh category load, "category_id" is tried first again.
    _useLegacyCategoryColumn = false;
    _buildCategoryBar();
    refresh();
    Q_EMIT categoriesLoaded();
}

void StickerPicker::_selectInitialCategory() {
    if (!_categories.isEmpty())
        _selectedCategoryId = _categories.first().id;
    // The bar was built while nothing was selected, so it is built again to highlight the first
    // category.
    _buildCategoryBar();
    _resetAndLoadStickers();
}

void StickerPicker::_selectCategory(const QString& id) {
    // id refers to the copy held by the tapped item's click handler. That item must survive this
    // call, which is why _buildCategoryBar() defers deleting the old items.
    _selectedCategoryId = id;
    _buildCategoryBar();
    _resetAndLoadStickers();
}

void StickerPicker::_resetAndLoadStickers() {
    // Pages still on their way belong to the list before this one.
    m_pages.invalidate();
    _stickers.clear();
    _page = 0;
    _hasMore = true;
    // A page made stale above returns at its ticket check without clearing this flag, so it is
    // cleared here. _loadMoreStickers() sets it again for the new page.
    _isLoading = false;
    // Comes after the list is emptied, so the grid counts just the loading cell.
    m_grid->reset();
    refresh();
    spawn(_loadMoreStickers(), u"sticker page"_s);
}

void StickerPicker::_loadMoreStickersIfNeeded() {
    // The grid's nearEnd and the loading cell can both ask for the same page; the flag lets one
    // request through.
    if (_hasMore && !_isLoading)
        spawn(_loadMoreStickers(), u"sticker page"_s);
}

QCoro::Task<> StickerPicker::_loadMoreStickers() {
    QPointer self{this};
    // The ticket ties this run to the current list. Once a reset makes it stale, the result is
    // discarded.
    const Generation::Ticket ticket = m_pages.next();
    _isLoading = true;
    _error.reset();
    refresh();
    // Copied before waiting, because the members can change meanwhile; the retry below must ask
    // for the same page and category as the first try.
    const int page = _page;
    const QString category = _selectedCategoryId.value_or(QString());
    const bool legacy = _useLegacyCategoryColumn;
    QList<StickerModel> rows;
    std::exception_ptr failure;
    try {
        rows = co_await m_api.fetchStickers(category, legacy, page);
    } catch (...) {
        failure = std::current_exception();
    }
    // A stale run leaves without touching _isLoading or _error, which by then belong to the newer
    // run.
    if (!self || !ticket.isCurrent())
        co_return;
    bool usedLegacy = false;
    if (failure) {
        qCDebug(lcStickerPicker) << "Failed loading stickers:" << ErrorUtils::errorText(failure);
        // The older column is tried when the first request filtered on "category_id" and the error
        // text names that column. Other errors, and requests without a category, go straight to
        // the error handling. The second wait is outside the catch block because C++ forbids
        // co_await inside a handler.
        if (!legacy && !category.isEmpty() &&
            ErrorUtils::errorText(failure).contains(u"category_id"_s)) {
            std::exception_ptr second;
            try {
                rows = co_await m_api.fetchStickers(category, true, page);
            } catch (...) {
                second = std::current_exception();
            }
            if (!self || !ticket.isCurrent())
                co_return;
            if (second)
                qCDebug(lcStickerPicker) << "Retry using legacy category column also failed:"
                                         << ErrorUtils::errorText(second);
            // A retry that worked leaves this null, so the code below takes the success path. If
            // both tries failed, the user sees the error of the second.
            failure = second;
            usedLegacy = !second;
        }
    }
    // A failure leaves _page, _hasMore and the loaded stickers alone, so the next request asks for
    // the same page again.
    if (failure) {
        _error = ErrorUtils::userFriendlyMessage(
            failure, u"حدث خطأ أثناء جلب الملصقات. تحقق من اتصالك وحاول مرة أخرى."_s);
    } else {
        // Remembered after a success, so later pages go to the older column without a failing
        // first try.
        if (usedLegacy)
            _useLegacyCategoryColumn = true;
        _stickers.append(rows);
        _page = page + 1;
        // A full page of 120 means there may be more, and 119 ends the list. When the total is
        // exactly 120, one further request returns no rows and ends it.
        _hasMore = rows.size() >= StickerApi::kPageSize;
        // Grid rows are rebuilt after a page; the reader stays where they were.
        const int offset = m_grid->scrollOffset();
        m_grid->reset();
        m_grid->setScrollOffset(offset);
    }
    // Cleared after the grid is rebuilt, so a nearEnd raised by the rebuild itself does not start
    // another load.
    _isLoading = false;
    refresh();
    Q_EMIT pageFinished(!failure);
}

void StickerPicker::refresh() {
    // An error takes over the view when there is nothing to show; when a later page fails, the
    // stickers already loaded stay visible. An empty category without an error falls through to
    // the empty grid.
    if (_error && _stickers.isEmpty()) {
        m_errorText->setText(*_error);
        m_body->setCurrentIndex(0);
    } else if (_stickers.isEmpty() && _isLoading) {
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(2);
    }
    // Preview pane.
    QLayout* pane = m_previewPane->layout();
    // takeAt() hands over the item, and an item does not own its widget, so both are deleted, the
    // widget first while the item can still name it. Deleting at once works because no signal of
    // the pane's widgets is connected to the picker.
    while (QLayoutItem* item = pane->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_previewSticker) {
        auto* cell = new StickerCell(*_previewSticker, m_downloads.get(), 8);
        cell->setFixedSize(120, 120);
        pane->addWidget(cell);
        pane->setAlignment(cell, Qt::AlignCenter);
    } else {
        auto* hint = new QLabel(u"اختر ملصقا للمعاينة"_s);
        hint->setObjectName(u"stickerPreviewHint"_s);
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(hint, u"faintText"_s)));
        pane->addWidget(hint);
    }
}

void StickerPicker::_buildCategoryBar() {
    auto* bar = static_cast<QScrollArea*>(m_categoryBar);
    bar->setVisible(!_categories.isEmpty());
    QLayout* row = m_categoryRow->layout();
    // Rebuilt from a tap on one of its own items.
    LayoutClearing::clearLater(row);
    for (const StickerCategory& category : std::as_const(_categories)) {
        // An unset selection equals no id, so nothing is highlighted before the first choice.
        QWidget* item = stickerCategoryItem(category, _selectedCategoryId == category.id);
        const QString id = category.id;
        connect(static_cast<QToolButton*>(item), &QToolButton::clicked, this,
                [this, id] { _selectCategory(id); });
        row->addWidget(item);
    }
    // Keeps a short row of categories at its start instead of spreading it over the bar. The
    // stretch is a layout item as well and goes when the row is cleared.
    static_cast<QHBoxLayout*>(row)->addStretch(1);
}

QWidget* StickerPicker::buildCell(int index) {
    // Four columns leave three gaps: a viewport 396 wide gives (396 - 36) / 4 = 90. The floor of
    // 40 also covers a viewport too narrow or not yet laid out.
    const int side = qMax(40, (m_grid->viewport()->width() - 3 * kGridSpacing) / 4);
    if (index >= _stickers.size()) {
        // The extra last cell asks for the next page when it comes into view.
        auto* more = new QWidget;
        more->setObjectName(u"stickerMoreCell"_s);
        more->setFixedHeight(side);
        auto* layout = new QVBoxLayout(more);
        layout->addWidget(new LoadingSpinner(20), 0, Qt::AlignCenter);
        QPointer self{this};
        // Waits for the event loop because the cell can be built inside the grid reset of
        // _loadMoreStickers(), where _isLoading is still true and a direct call would be ignored.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->_loadMoreStickersIfNeeded();
        });
        return more;
    }
    auto* card = new QWidget;
    card->setObjectName(u"stickerCard"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(u"#stickerCard{background:%1;border-radius:10px;}"_s.arg(
        AppTheme::css(ThemeData::of(card).colors.card)));
    card->setFixedHeight(side);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 8));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(4);
    card->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* cell = new StickerCell(_stickers.at(index), m_downloads.get(), 10);
    layout->addWidget(cell);
    // A tap opens the preview, while a long press selects the sticker right away without one.
    connect(cell, &StickerCell::tapped, this, [this](const StickerModel& sticker) {
        spawn(_showStickerPreview(sticker), u"sticker preview"_s);
    });
    connect(cell, &StickerCell::longPressed, this, [this](const StickerModel& sticker) {
        if (m_onStickerSelected)
            m_onStickerSelected(sticker);
    });
    return card;
}

QCoro::Task<> StickerPicker::_showStickerPreview(StickerModel sticker) {
    QPointer self{this};
    // The sticker also fills the preview pane while the dialog is open. The parameter is a copy in
    // the coroutine, so it outlives the cell that sent the signal.
    _previewSticker = sticker;
    refresh();
    auto* content = new QWidget;
    content->setObjectName(u"stickerPreviewDialog"_s);
    auto* layout = new QVBoxLayout(content);
    auto* cell = new StickerCell(sticker, m_downloads.get(), 12);
    cell->setFixedSize(260, 260);
    layout->addWidget(cell, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(u"إغلاق"_s);
    close->setObjectName(u"stickerPreviewClose"_s);
    auto* send = new QPushButton(u"إرسال"_s);
    send->setObjectName(u"stickerPreviewSend"_s);
    connect(close, &QPushButton::clicked, content, [content] { closeSheet(content, false); });
    connect(send, &QPushButton::clicked, content, [content] { closeSheet(content, true); });
    buttons->addWidget(close);
    buttons->addWidget(send);
    layout->addLayout(buttons);
    DialogOptions options;
    options.margin = 24;
    const PageResult shown = showDialog(this, content, options);
    // The value given to closeSheet() arrives here: true from the send button, false from the
    // close button. A result without a value also reads as false, so nothing is sent.
    const QVariant sent = co_await shown;
    if (!self)
        co_return;
    _previewSticker.reset();
    refresh();
    // Runs last and uses the coroutine's own copy, because the callback may close the sheet that
    // holds this picker.
    if (sent.toBool() && m_onStickerSelected)
        m_onStickerSelected(sticker);
}

// Ends when the sheet has closed, with no value if nothing was selected. The picker keeps a
// reference to client, so client must outlive the sheet.
QCoro::Task<std::optional<StickerModel>> StickerPicker::pick(QWidget* context,
                                                             supabase::SupabaseClient& client) {
    // Shared by this coroutine and the picker's callback, so the choice can still be read after
    // the picker is gone.
    auto chosen = std::make_shared<std::optional<StickerModel>>();
    auto* holder = new QWidget;
    holder->setObjectName(u"stickerPickerSheet"_s);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QWidget> sheet = holder;
    auto* picker = new StickerPicker(
        [chosen, sheet](const StickerModel& sticker) {
            // Only the first pick counts; the sheet is already on its way out after it.
            if (chosen->has_value() || !sheet)
                return;
            *chosen = sticker;
            // The choice is stored before closing, because closing is what lets the waiting
            // coroutine go on and read it.
            closeSheet(sheet, true);
        },
        client);
    // Makes the picker a child of the holder, so it is deleted together with the sheet's content.
    layout->addWidget(picker);
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    const PageResult shown = showBottomSheet(context, holder, options);
    co_await shown;
    co_return *chosen;
}

} // namespace halvio
