#include "app/home/app_main.h"
#include "app/home/single_instance.h"
#include "host/host_arguments.h"
#include "platform/ui/font_configuration.h"
#include "platform/ui/font_question_cache.h"

// The desktop host: creates the Qt application, whose event loop is the program's message
// loop, and hands the command line to the application entry. A second start hands its link
// to the running program and ends. Output goes to the terminal the program was started from.
int main(int argc, char** argv) {
    // The font configuration is read on a thread of its own while Qt and the program start.
    halvio::FontConfiguration::loadInBackground();
    // Named first: the last start's font questions are read from the program's cache folder and
    // answered while Qt starts.
    QApplication::setApplicationName(QStringLiteral("halvio"));
    QApplication::setOrganizationName(QStringLiteral("halvio"));
    halvio::prepareFontQuestions();
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options out of argv.
    const QStringList args = halvio::HostArguments::commandLineArguments(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Halvio"));
    QApplication::setApplicationVersion(QStringLiteral(HALVIO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("halvio"));
    const int code = halvio::handOverOrServe(app, args) ? 0 : halvio::appMain(app, args);
    // A start that hands over ends before the font configuration may be read: the thread that
    // waits for it to answer the font questions ends first.
    halvio::FontQuestionCache::waitFilled();
    return code;
}
