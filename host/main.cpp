#include "app/home/app_main.h"
#include "app/home/single_instance.h"

// The desktop host: creates the Qt application and hands the arguments to the application entry.
// A second start hands its link to the running program and ends.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvio"));
    QApplication::setOrganizationName(QStringLiteral("halvio"));
    QApplication::setApplicationVersion(QStringLiteral(HALVIO_VERSION));
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    if (halvio::handOverOrServe(app, args))
        return 0;
    return halvio::appMain(app, args);
}
