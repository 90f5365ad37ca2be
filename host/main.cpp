#include "app/home/app_main.h"
#include "app/home/single_instance.h"
#include "host/host_arguments.h"

#include <fontconfig/fontconfig.h>

#include <thread>

// The desktop host: creates the Qt application, whose event loop is the program's message
// loop, and hands the command line to the application entry. A second start hands its link
// to the running program and ends. Output goes to the terminal the program was started from.
int main(int argc, char** argv) {
    // The font configuration (the font folders' caches) is read on a thread of its own while Qt
    // starts, so the first text finds it loaded.
    std::jthread fontConfiguration([] { FcInit(); });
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
    // A first use while the thread still reads would read the whole configuration again
    // (fontconfig keeps whichever copy is made first): what is left of the read is shorter.
    fontConfiguration.join();
    return halvio::appMain(app, args);
}
