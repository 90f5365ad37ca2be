#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace halvio {

class ButtonSpinner;
class ProfileImageCropper;

// What the avatar and cover edit pages share: decode the picked bytes, show the cropper above
// "إلغاء" and "التالي", render the crop and push the confirm page; the page closes with true
// once the confirm page has published.
class ProfileImageEditPage : public QWidget {
    Q_OBJECT
public:
    ~ProfileImageEditPage() override;

    bool isDecoded() const { return !m_image.isNull(); }
    bool isBusy() const { return m_busy; }
    bool hasTransform() const { return m_hasTransform; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* cancelButton() const { return m_cancel; }
    ProfileImageCropper* cropper() const { return m_cropper; }

protected:
    ProfileImageEditPage(QByteArray bytes, const QString& title, QWidget* parent);

    virtual ProfileImageCropper* makeCropper(const QImage& image) = 0;
    // Applies the sizing rule to the free area and remembers the result.
    virtual void sizeCropper(QSizeF freeArea) = 0;
    virtual QCoro::Task<QByteArray> render(QImage image) = 0;
    virtual QWidget* makeConfirmPage(QByteArray output) = 0;

    // The cropper reported a transform.
    void transformReported();
    const QImage& image() const { return m_image; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> decodeBytes();
    QCoro::Task<> _goNext();
    void updateButtons();

    QByteArray m_bytes;
    QImage m_image;
    bool m_busy = false;
    bool m_hasTransform = false;
    QWidget* m_body;
    QStackedLayout* m_stack;
    ProfileImageCropper* m_cropper = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_next;
    ButtonSpinner* m_nextSpinner;
};

} // namespace halvio
