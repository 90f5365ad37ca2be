#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace halvio::test {

QWidget* findByName(QWidget* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name || root->accessibleName() == name)
        return root;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->objectName() == name || w->accessibleName() == name)
            return w;
    }
    return nullptr;
}

static QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->toPlainText();
    return {};
}

QWidget* findByText(QWidget* root, const QString& text) {
    if (!root)
        return nullptr;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->isVisibleTo(root) && textOf(w) == text)
            return w;
    }
    return nullptr;
}

void click(QWidget* widget) {
    if (!widget)
        return;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void type(QWidget* widget, const QString& text) {
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(widget, text);
}

// The limits grow in the address-sanitizer build, where everything runs about three times
// slower; the normal build keeps them as written.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kWaitScale = 3;
#else
constexpr int kWaitScale = 1;
#endif

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    if (condition())
        return true;
    QDeadlineTimer deadline(qint64(timeoutMs) * kWaitScale);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
        if (!condition())
            continue;
        // The pass that made the condition true may have ended with what it posted still queued:
        // widgets a page has just put into a visible layout are shown by a queued call, so they
        // are hidden until it runs, though no frame ever shows them so. Deliver that, then ask
        // again, since it may also have undone the condition (a list building a row again).
        QCoreApplication::sendPostedEvents();
        if (condition())
            return true;
    }
    return false;
}

QByteArray encodedImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QByteArray filledPng(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return encodedImage(image);
}

QString saveScreenshot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("HALVIO_ARTIFACTS_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(HALVIO_DEFAULT_ARTIFACTS_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (widget)
        widget->grab().save(path);
    return path;
}

} // namespace halvio::test
