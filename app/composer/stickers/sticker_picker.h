#pragma once

#include "app/composer/stickers/sticker_api.h"
#include "app/composer/stickers/sticker_category.h"
#include "app/composer/stickers/sticker_model.h"
#include "platform/async/generation.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace halvio {

class LazyList;
namespace stickers {
class GifServiceClient;
}
namespace supabase {
class SupabaseClient;
}

// A panel 360 pixels high: the sticker categories as a bar and the stickers of the chosen one
// as a grid read 120 at a time. A tap opens a preview with a send button, a long press picks at
// once; the picked sticker goes to `onStickerSelected` and the panel never closes itself. A
// page that arrives after the category changed (or the list was started again) is dropped.
class StickerPicker : public QWidget {
    Q_OBJECT
public:
    using OnSelected = std::function<void(const StickerModel&)>;

    StickerPicker(OnSelected onStickerSelected, supabase::SupabaseClient& client,
                  QWidget* parent = nullptr);
    ~StickerPicker() override;

    // Opens the panel in a bottom sheet over `context` and closes it with the first sticker
    // picked; none when the sheet was closed without a pick.
    static QCoro::Task<std::optional<StickerModel>> pick(QWidget* context,
                                                         supabase::SupabaseClient& client);

    // State, for the panel and its tests.
    const QList<StickerCategory>& categories() const { return _categories; }
    const std::optional<QString>& selectedCategoryId() const { return _selectedCategoryId; }
    bool useLegacyCategoryColumn() const { return _useLegacyCategoryColumn; }
    const QList<StickerModel>& stickers() const { return _stickers; }
    bool isLoading() const { return _isLoading; }
    bool hasMore() const { return _hasMore; }
    int page() const { return _page; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<StickerModel>& previewSticker() const { return _previewSticker; }
    LazyList* grid() const { return m_grid; }

    void _selectCategory(const QString& id);
    void _resetAndLoadStickers();
    void _loadMoreStickersIfNeeded();
    QCoro::Task<> _showStickerPreview(StickerModel sticker);

Q_SIGNALS:
    void categoriesLoaded();
    // A page was taken into the list (or failed: `ok` false).
    void pageFinished(bool ok);

private:
    QCoro::Task<> start();
    QCoro::Task<> _loadCategories();
    void _selectInitialCategory();
    QCoro::Task<> _loadMoreStickers();
    void _buildCategoryBar();
    void refresh();
    QWidget* buildCell(int index);

    OnSelected m_onStickerSelected;
    StickerApi m_api;
    std::unique_ptr<stickers::GifServiceClient> m_downloads;
    Generation m_pages;

    QList<StickerCategory> _categories;
    std::optional<QString> _selectedCategoryId;
    bool _useLegacyCategoryColumn = false;
    QList<StickerModel> _stickers;
    bool _isLoading = false;
    bool _hasMore = true;
    int _page = 0;
    std::optional<QString> _error;
    std::optional<StickerModel> _previewSticker;

    QWidget* m_categoryBar = nullptr;
    QWidget* m_categoryRow = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_previewPane = nullptr;
    LazyList* m_grid = nullptr;
};

} // namespace halvio
