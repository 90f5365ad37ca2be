#include "app/home/app_main.h"
#include "app/home/single_instance.h"
#include "host/host_arguments.h"
#include "platform/ui/font_configuration.h"
#include "platform/ui/icons.h"

// The desktop host: creates the Qt application, whose event loop is the program's message
// loop, and hands the command line to the application entry. A second start hands its link
// to the running program and ends. Output goes to the terminal the program was started from.
int main(int argc, char** argv) {
    // The font configuration is read on a thread of its own while Qt and the program start.
    halvio::FontConfiguration::loadInBackground(halvio::Icons::fontConfigurationRules());
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options out of argv.
    const QStringList args = halvio::HostArguments::commandLineArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Halvio"));
    QApplication::setOrganizationName(QStringLiteral("halvio"));
    QApplication::setApplicationVersion(QStringLiteral(HALVIO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("halvio"));
    if (halvio::handOverOrServe(app, args))
        return 0;
    return halvio::appMain(app, args);
}
