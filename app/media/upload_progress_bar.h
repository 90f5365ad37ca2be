#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QToolButton;
class QVariantAnimation;

namespace halvio {

// The card a composer shows while it uploads a file: the file kind's pulsing icon, its name, a
// percentage badge coloured from red to green, an animated bar and a cancel button. It holds no
// upload logic: the caller hands it new values with setProgress.
class UploadProgressBar : public QWidget {
    Q_OBJECT
public:
    UploadProgressBar(double progress, const QString& fileName, const QString& fileType,
                      std::function<void()> onCancel, QWidget* parent = nullptr);

    // Animates the shown value from the current one to `progress` over 300 ms.
    void setProgress(double progress);
    void setFileName(const QString& fileName);
    void setFileType(const QString& fileType);

    double progress() const { return m_progress; }
    double displayedProgress() const { return m_shown; }
    QString title() const;
    QString percentText() const { return percentText(m_shown); }
    QColor color() const { return colorFor(m_shown); }
    qreal pulse() const { return m_pulse; }

    static QColor colorFor(double value);
    // value × 100 to the nearest whole number (halves away from zero) and "%".
    static QString percentText(double value);
    // Icon font name for "video", "image", "audio" and anything else.
    static QString iconNameFor(const QString& fileType);
    static QString uploadingText();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF cardRect() const;
    void placeCloseButton();

    double m_progress;
    double m_shown = 0;
    QString m_fileName;
    QString m_fileType;
    std::function<void()> m_onCancel;
    QVariantAnimation* m_progressAnimation;
    QVariantAnimation* m_pulseAnimation;
    qreal m_pulse = 0.8;
    QToolButton* m_close;
};

} // namespace halvio
