#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace halvio::stickers {

class GifServiceClient;
class StickerSearch;

// The sticker library panel: a search field over a grid of stickers (trending while the field
// is empty), read page by page as the grid scrolls. A tap closes the sheet or dialog that holds
// the panel with the sticker's address (`chosen` is emitted first).
class StickerPickerPanel : public QWidget {
    Q_OBJECT
public:
    StickerPickerPanel(GifServiceClient& client, QWidget* parent = nullptr);

    StickerSearch& search() const { return *m_search; }

Q_SIGNALS:
    void chosen(const QString& url);

private:
    void rebuild();
    void choose(QListWidgetItem* item);
    void maybeLoadMore();
    QCoro::Task<> loadPreview(QString id, QUrl url);

    GifServiceClient& m_client;
    StickerSearch* m_search;
    QLineEdit* m_field;
    QListWidget* m_grid;
    QLabel* m_status;
    QTimer* m_debounce;
    QHash<QString, QListWidgetItem*> m_items; // by sticker id, for previews that arrive later
};

} // namespace halvio::stickers
