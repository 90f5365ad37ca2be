#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvio {

// The shared "coming soon" card: what a feature will offer once it exists. It keeps the same
// light look in both themes.
class ComingSoonOverlay : public QWidget {
    Q_OBJECT
public:
    // `icon` is an icon-font name ("live_tv", "videocam").
    ComingSoonOverlay(const QString& icon, const QString& title, const QString& message,
                      const QColor& accent, QWidget* parent = nullptr);

    // Shows the card centred over the window of `from`, accent red; returns at once. The dark
    // layer absorbs taps: the card closes through its button.
    static ComingSoonOverlay* show(QWidget* from, const QString& icon, const QString& message,
                                   const QString& title);
    static ComingSoonOverlay* showLiveStream(QWidget* from);

    static QString noteText();
};

} // namespace halvio
