#pragma once

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace halvio {

class Shimmer;

// A picture from an http(s) address: a shimmer while it loads, an error icon when it fails,
// drawn to cover or fit the widget, optionally with rounded corners or as a circle. Loads go
// through ImageLoader (shared network manager, disk cache, memory cache).
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };
    enum class State { Empty, Loading, Ready, Error };

    explicit NetworkImage(QWidget* parent = nullptr);
    explicit NetworkImage(const QUrl& url, QWidget* parent = nullptr);
    ~NetworkImage() override;

    QUrl url() const { return m_url; }
    // An empty address shows nothing; another address than http(s) shows the error state.
    void setUrl(const QUrl& url);
    void setFit(Fit fit);
    void setCornerRadius(qreal radius);
    void setCircle(bool circle);
    // Width / height; when set, the widget's height follows its width.
    void setAspectRatio(qreal ratio);
    // The placeholder fades in, then out under the arriving picture, which fades in; a new
    // address keeps the old picture until its own has loaded.
    void setFades(bool fades);

    State state() const { return m_state; }
    QImage image() const { return m_image; }
    QString errorText() const { return m_error; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return m_aspect > 0; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void stateChanged(halvio::NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(State state);
    void startFades(State state);
    QPainterPath clipPath() const;

    QUrl m_url;
    Fit m_fit = Fit::Cover;
    qreal m_radius = 0;
    bool m_circle = false;
    qreal m_aspect = 0;
    State m_state = State::Empty;
    QImage m_image;
    QString m_error;
    QPixmap m_scaled; // the image scaled for the current size and fit
    Shimmer* m_shimmer;
    quint64 m_generation = 0;
    bool m_fades = false;
    QPixmap m_previous; // the old picture, kept while a new address loads
    qreal m_imageOpacity = 1;
    QVariantAnimation* m_imageFade = nullptr;
    QVariantAnimation* m_shimmerFade = nullptr;
    QGraphicsOpacityEffect* m_shimmerOpacity = nullptr;
};

} // namespace halvio
