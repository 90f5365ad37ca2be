#pragma once

#include <QWidget>

namespace halvio {

// The application icon with a title and a line below it, at the top of the account screens.
class AuthBrandHeader : public QWidget {
    Q_OBJECT

public:
    AuthBrandHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    // The icon of the asset bundle, or a drawn stand-in when the bundle has none.
    static QPixmap appIcon(int size);
    // The bundled icon cut to `size` with rounded corners; null when the bundle has none. At
    // the header's size appIcon() shows the same picture saved ahead in the bundle.
    static QImage roundedFromBundle(int size);
    // Starts reading the bundled icon at the header's size on a thread of its own, for the
    // first header to take; once per process.
    static void prepareIcon();
};

} // namespace halvio
