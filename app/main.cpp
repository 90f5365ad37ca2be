/*
 * Sets the right-to-left direction before the main window is built, shows the window and runs the
 * event loop until it ends.
 */
#include "app/main.h"

#include <QLabel>
#include <QMainWindow>

namespace halvio {

int appMain(QApplication& app, const QStringList& args)
{
    Q_UNUSED(args);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halvio"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}

} // namespace halvio
