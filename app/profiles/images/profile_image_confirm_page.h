#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace halvio {

class ButtonSpinner;
class ProfileImagePreview;

// What the avatar and cover confirm pages share: the rendered picture on a card, "رجوع للتعديل"
// and the publish button; the page closes with true once the picture is published, and keeps
// the error line and "إعادة المحاولة" after a failure.
class ProfileImageConfirmPage : public QWidget {
    Q_OBJECT
public:
    ~ProfileImageConfirmPage() override;

    bool isBusy() const { return m_busy; }
    QString lastError() const { return m_error; }
    QPushButton* publishButton() const { return m_publish; }
    QPushButton* backButton() const { return m_back; }
    QLabel* errorLabel() const { return m_errorLabel; }
    ProfileImagePreview* preview() const { return m_preview; }
    const QByteArray& bytes() const { return m_bytes; }

Q_SIGNALS:
    // A publish attempt ended (for tests and hosts); the page may be closing.
    void publishFinished(bool ok);

protected:
    ProfileImageConfirmPage(QByteArray bytes, const QString& title, bool circle, QWidget* parent);
    virtual QCoro::Task<QString> publishBytes(QByteArray bytes) = 0;
    // The preview's size for the page's width.
    virtual QSize previewSize(int windowWidth) const = 0;

    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _publish();
    void updateState();

    QByteArray m_bytes;
    bool m_busy = false;
    QString m_error;
    ProfileImagePreview* m_preview;
    QLabel* m_errorLabel;
    QPushButton* m_back;
    QPushButton* m_publish;
    ButtonSpinner* m_spinner;
};

} // namespace halvio
