#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

class QImage;

// Small helpers shared by the UI tests: find, click, type, wait, make pictures and save
// screenshots.
namespace halvio::test {

// The first descendant (or `root` itself) with this object name or accessible name.
QWidget* findByName(QWidget* root, const QString& name);

// The first visible descendant whose text (button, label, line edit, group title) equals `text`.
QWidget* findByText(QWidget* root, const QString& text);

template <typename T> T* findByName(QWidget* root, const QString& name) {
    return qobject_cast<T*>(findByName(root, name));
}

// Left click in the middle of the widget.
void click(QWidget* widget);

// Focus the widget and type the text as key events.
void type(QWidget* widget, const QString& text);

// Spin the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
// Once it holds, what the last pass queued is delivered and the condition asked again, so the
// caller sees the widgets as the next frame would (rows just put into a layout shown).
// The default limit is generous (CI runs the suite on two cores, three times slower): it only
// costs time when the condition never comes. A wait for something that must NOT happen names
// its own window (or uses staysTrue).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

// The picture encoded as a file of `format` would hold it ("PNG", "JPEG"; -1: the default quality).
QByteArray encodedImage(const QImage& image, const char* format = "PNG", int quality = -1);

// A PNG of one colour, for servers and stores that need a real picture.
QByteArray filledPng(QSize size, const QColor& color);

// Save `widget->grab()` as <build>/artifacts/<name>.png; returns the file path.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace halvio::test
