#pragma once

#include "app/composer/stickers/sticker_model.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace halvio {

namespace stickers {
class GifServiceClient;
}

// One sticker drawn to fit its box: the picture, or the animation for animated stickers,
// fetched through the size-limited client. What cannot be fetched or read shows a grey box
// with a broken-image glyph. Taps and long presses are reported; the cell decides nothing.
class StickerCell : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Broken };

    StickerCell(StickerModel sticker, stickers::GifServiceClient* downloads, int cornerRadius,
                QWidget* parent = nullptr);
    ~StickerCell() override;

    const StickerModel& sticker() const { return m_sticker; }
    State state() const { return m_state; }

Q_SIGNALS:
    void tapped(const halvio::StickerModel& sticker);
    void longPressed(const halvio::StickerModel& sticker);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> load();
    void setState(State state);

    StickerModel m_sticker;
    QPointer<stickers::GifServiceClient> m_downloads;
    int m_radius;
    State m_state = State::Loading;
    QPixmap m_picture;
    QWidget* m_animation = nullptr;
    QString m_animationFile;
    qint64 m_pressedAt = -1;
};

} // namespace halvio
